/*
 * TPicture keeps a glyph strip twice, as loaded and as painted, and reports its size in logical
 * pixels. TBitmapButton picks a glyph by storing its left edge and its index plus one, changes
 * them on enter, leave, press, release and enable changes, and paints only that slice of the
 * strip. Mouse events are also passed to whichever handlers are set. No glyph state changes until
 * a picture with a width is set.
 */
#include "banner/BitmapButton.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <cmath>

namespace ostra {

namespace {

// Bitmap strips mark their transparent pixels with pure magenta.
QImage KeyOutMagenta(const QImage &image)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // Only the colour bits are compared, so magenta with any alpha becomes fully
            // transparent.
            if ((row[x] & 0x00FFFFFFu) == 0x00FF00FFu) row[x] = 0;
        }
    }
    return out;
}

int LogicalSize(int devicePixels, qreal dpr)
{
    // A 272-pixel strip at ratio 2 reports 136; a zero or negative ratio leaves the size as it is.
    return dpr > 0 ? static_cast<int>(std::lround(devicePixels / dpr)) : devicePixels;
}

} // namespace

TPicture TPicture::FromBitmap(const QImage &image)
{
    TPicture p;
    if (image.isNull()) return p;
    p.kind_ = Kind::Bitmap;
    // Bitmaps count as opaque, so any alpha is dropped before the magenta is keyed out.
    p.image_ = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image;
    p.image_.setDevicePixelRatio(image.devicePixelRatio());
    p.drawable_ = KeyOutMagenta(p.image_);
    p.drawable_.setDevicePixelRatio(image.devicePixelRatio());
    return p;
}

TPicture TPicture::FromPng(const QImage &image)
{
    TPicture p;
    if (image.isNull()) return p;
    p.kind_ = Kind::Png;
    p.image_ = image;
    p.drawable_ = image;
    return p;
}

int TPicture::Width() const
{
    return Empty() ? 0 : LogicalSize(image_.width(), image_.devicePixelRatio());
}

int TPicture::Height() const
{
    return Empty() ? 0 : LogicalSize(image_.height(), image_.devicePixelRatio());
}

TBitmapButton::TBitmapButton(QWidget *parent) : QWidget(parent)
{
    resize(44, 20);
}

// Integer division: a strip 136 wide with four glyphs gives 34.
int TBitmapButton::GlyphWidth() const { return picture_.Width() / glyphCount_; }

void TBitmapButton::SetAutoSize(bool on)
{
    autoSize_ = on;
    PictureChanged();
}

void TBitmapButton::SetTransparent(bool on)
{
    transparent_ = on;
    PictureChanged();
}

void TBitmapButton::SetGlyphCount(int count)
{
    glyphCount_ = count < 1 ? 1 : count;
    PictureChanged();
}

void TBitmapButton::SetPicture(const TPicture &picture)
{
    picture_ = picture;
    PictureChanged();
}

void TBitmapButton::SetShowLine(bool on)
{
    update();
    showLine_ = on;
    repaint();
}

void TBitmapButton::PictureChanged()
{
    // Auto size shrinks the button to the width of one glyph and keeps its position.
    if (autoSize_ && picture_.Width() > 0 && picture_.Height() > 0)
        setGeometry(x(), y(), picture_.Width() / glyphCount_, picture_.Height());
    update();
}

void TBitmapButton::SetGlyph(int k)
{
    // glyphEnd_ is one past the glyph index, so paintEvent's right edge is glyphEnd_ times the
    // glyph width.
    glyphLeft_ = k * GlyphWidth();
    glyphEnd_ = k + 1;
    update();
}

void TBitmapButton::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (!CanChangeState()) return;
    // Strips of one or two glyphs have no hot glyph.
    if (isEnabled() && glyphCount_ > 2) SetGlyph(bgHot);
    mouseInside_ = true;
    if (OnMouseEnter) OnMouseEnter(this);
}

void TBitmapButton::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (!CanChangeState()) return;
    if (isEnabled() && glyphCount_ > 2) SetGlyph(bgNormal);
    mouseInside_ = false;
    if (OnMouseLeave) OnMouseLeave(this);
}

void TBitmapButton::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) clicked_ = true;
    if (OnMouseDown) OnMouseDown(this, event->button(), event->modifiers(), p.x(), p.y());
    // The left-press flag is set even without a picture, so clicks still work; only the glyph
    // change needs a strip of three or more.
    if (event->button() == Qt::LeftButton && CanChangeState() && isEnabled() && glyphCount_ >= 3)
        SetGlyph(bgPressed);
}

// The second press of a double click raises OnDblClick and shows the pressed glyph, but its
// release raises no second OnClick.
void TBitmapButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    clicked_ = false;
    if (event->button() == Qt::LeftButton && OnDblClick) OnDblClick(this);
    if (OnMouseDown) OnMouseDown(this, event->button(), event->modifiers(), p.x(), p.y());
    if (event->button() == Qt::LeftButton && CanChangeState() && isEnabled() && glyphCount_ >= 3)
        SetGlyph(bgPressed);
}

void TBitmapButton::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (OnMouseMove) OnMouseMove(this, event->modifiers(), p.x(), p.y());
}

void TBitmapButton::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    const bool left = event->button() == Qt::LeftButton;
    // A click needs the press to have begun on this button and the release to land inside it;
    // releasing outside cancels it.
    const bool click = left && clicked_ && rect().contains(p);
    if (left) clicked_ = false;
    if (click && OnClick) OnClick(this);
    if (OnMouseUp) OnMouseUp(this, event->button(), event->modifiers(), p.x(), p.y());
    // The hot glyph comes back only while mouseInside_ is set.
    if (left && CanChangeState() && mouseInside_ && isEnabled() && glyphCount_ >= 3) SetGlyph(bgHot);
}

void TBitmapButton::contextMenuEvent(QContextMenuEvent *event)
{
    bool handled = false;
    if (OnContextPopup) OnContextPopup(this, event->pos(), handled);
    // An ignored event goes on to the parent widget, so an unhandled popup falls through to it.
    if (handled) event->accept();
    else event->ignore();
}

void TBitmapButton::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::EnabledChange) return;
    // Only strips of more than three glyphs react; the disabled glyph is used only when there are
    // exactly four.
    if (CanChangeState() && glyphCount_ > 3) {
        if (isEnabled()) SetGlyph(bgNormal);
        else if (glyphCount_ == 4) SetGlyph(bgDisabled);
    }
    repaint();
}

void TBitmapButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The dashed outline is drawn before the hidden and empty checks, so it shows even without a
    // picture.
    if (showLine_) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DashLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (isHidden() || picture_.Empty()) return;

    const int g = GlyphWidth();
    const int h = picture_.Height();
    if (g <= 0 || h <= 0) return;
    // A disabled button shows glyph 3 when the strip has one; a shorter strip keeps its glyph
    // rather than drawing from outside the picture.
    int srcLeft = glyphLeft_;
    int srcRight = glyphEnd_ * g;
    if (!isEnabled() && glyphCount_ >= 4) {
        srcLeft = bgDisabled * g;
        srcRight = (bgDisabled + 1) * g;
    }
    const QImage &img = picture_.Drawable();
    const qreal dpr = img.devicePixelRatio();
    // Bitmaps are cut by a source rectangle in device pixels: with glyph width 34 at ratio 2 the
    // pressed glyph reads x 136 to 204.
    if (picture_.GetKind() == TPicture::Kind::Bitmap) {
        const QRect dest(0, 0, srcRight - srcLeft, h);
        // Without Transparent the magenta pixels take the button's brush, as a brush copy does.
        if (!transparent_) painter.fillRect(dest, palette().color(backgroundRole()));
        painter.drawImage(QRectF(dest),
                          img, QRectF(srcLeft * dpr, 0, (srcRight - srcLeft) * dpr, h * dpr));
    } else {
        // PNGs are drawn whole, shifted left by the glyph's edge; the widget's own size clips off
        // the other glyphs.
        painter.drawImage(QPointF(-srcLeft, 0), img);
    }
}

} // namespace ostra
