// The frame player: a small bar over the picture with a drag handle and four buttons (first,
// previous, next, last frame) that decode another frame of the current file into the view.
// Window thread only.
#pragma once
#include "viewer/window/uViewParts.h"

#include <QPointer>
#include <QWidget>
#include <functional>

namespace ostra {

class TfmView;

// ImagePlayer: the 99 x 22 bar. It draws its own artwork and turns mouse input into drags and
// steps; what a step does is the owner's.
class TFramePlayerBar final : public QWidget {
    Q_OBJECT
public:
    explicit TFramePlayerBar(QWidget *window);

    std::function<void(int tag)> OnStep;
    // The banner's height at the bottom of the window; the bar is not dragged over it.
    std::function<int()> BannerHeight;

    bool PlayerDragging() const { return dragging_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void PanelPlayerMouseDown(Qt::MouseButton button, QPoint p);
    void PanelPlayerMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, QPoint p, QPoint global);
    void PanelPlayerMouseUp();

    bool dragging_ = false;
    QPoint downPoint_;
    int hot_ = -1; // the hot rectangle under the mouse, for the highlight
};

class TFramePlayer final : public IFramePlayer {
public:
    explicit TFramePlayer(TfmView &view);
    ~TFramePlayer() override;

    void SetPlayerVisible(bool visible) override;
    bool PlayerVisible() const override;

    // tBtnFrmFirstClick: steps to the frame named by the tag (TFrameStepTag).
    void Step(int tag);
    TFramePlayerBar *Bar() const { return bar_; }

private:
    TfmView &view_;
    QPointer<TFramePlayerBar> bar_;
};

// Puts the frame player into the window (SetFramePlayer).
void InstallFramePlayer(TfmView &view);

} // namespace ostra
