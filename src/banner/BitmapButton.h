// A windowless-style button that draws one glyph out of a horizontal strip of equally wide
// glyphs (normal, hot, pressed, disabled) and raises the usual click events.
#pragma once
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>

namespace ostra {

// The glyph strip: a bitmap (opaque; magenta marks the transparent pixels) or a PNG picture
// that carries its own alpha. Sizes are logical pixels, so a 2x picture of a 136 x 30 strip
// reports 136 x 30.
class TPicture {
public:
    enum class Kind { None, Bitmap, Png };

    TPicture() = default;
    static TPicture FromBitmap(const QImage &image);
    static TPicture FromPng(const QImage &image);

    Kind GetKind() const { return kind_; }
    int Width() const;
    int Height() const;
    bool Empty() const { return kind_ == Kind::None || image_.isNull(); }
    const QImage &Image() const { return image_; }
    // What is painted: bitmaps with their magenta pixels made transparent, PNGs as they are.
    const QImage &Drawable() const { return drawable_; }

private:
    Kind kind_ = Kind::None;
    QImage image_;
    QImage drawable_;
};

class TBitmapButton : public QWidget {
    Q_OBJECT
public:
    explicit TBitmapButton(QWidget *parent = nullptr);

    enum Glyph { bgNormal = 0, bgHot = 1, bgPressed = 2, bgDisabled = 3 };

    QString Hint() const { return toolTip(); }
    void SetHint(const QString &hint) { setToolTip(hint); }
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);
    int GlyphCount() const { return glyphCount_; }
    void SetGlyphCount(int count);
    const TPicture &Picture() const { return picture_; }
    void SetPicture(const TPicture &picture);
    bool ShowLine() const { return showLine_; }
    void SetShowLine(bool on);

    int GlyphLeft() const { return glyphLeft_; }
    int GlyphEnd() const { return glyphEnd_; }
    int CurrentGlyph() const { return glyphEnd_ - 1; }
    bool MouseInside() const { return mouseInside_; }
    // The glyph width: picture width div GlyphCount.
    int GlyphWidth() const;

    int Tag = 0;

    // Method pointers: called only when set.
    std::function<void(TBitmapButton *)> OnClick;
    std::function<void(TBitmapButton *)> OnDblClick;
    std::function<void(TBitmapButton *, const QPoint &, bool &handled)> OnContextPopup;
    std::function<void(TBitmapButton *, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseDown;
    std::function<void(TBitmapButton *, Qt::KeyboardModifiers, int x, int y)> OnMouseMove;
    std::function<void(TBitmapButton *, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseUp;
    std::function<void(TBitmapButton *)> OnMouseEnter;
    std::function<void(TBitmapButton *)> OnMouseLeave;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void PictureChanged();
    void SetGlyph(int k);
    bool CanChangeState() const { return picture_.Width() > 0; }

    TPicture picture_;
    int glyphCount_ = 4;
    bool autoSize_ = false;
    bool transparent_ = false;
    bool showLine_ = false;
    int glyphLeft_ = 0;
    int glyphEnd_ = 1;
    bool mouseInside_ = false;
    bool clicked_ = false; // a left press began here; its release inside raises OnClick
};

} // namespace ostra
