// The main window's own artwork and the small widgets that carry it: the two 77 x 77 arrows over
// the picture and the rounded counter overlay.
#pragma once
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <functional>

namespace ostra {

// An arrow drawn at `scale` (1 or 2): a dark translucent disc with a white chevron; dir -1 points
// left, 1 right. Transparent around the disc.
QImage ArrowArtwork(int dir, bool hover, qreal scale);

// ImageLeft / ImageRight: shows its arrow, clicks navigate with its tag.
class TArrowImage : public QWidget {
public:
    TArrowImage(int dir, QWidget *parent);
    int Tag = 0;
    std::function<void(TArrowImage *)> OnClick;
    std::function<void(TArrowImage *)> OnMouseLeave;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int dir_;
    bool hover_ = false;
    bool pressed_ = false;
};

// ImgInfoBg: the rounded translucent plate behind the counter.
class TInfoPlate : public QWidget {
public:
    explicit TInfoPlate(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace ostra
