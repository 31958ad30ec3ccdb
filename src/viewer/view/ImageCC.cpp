/*
 * Composes the visible part of the picture into frame_, a bitmap in device pixels, and the paint
 * event only copies that frame to the screen. Every property setter ends in PictureChanged. With a
 * non-null sender it marks the scaled cache stale. Unless an update or a composition is already
 * running, it then composes again and repaints. BeginUpdate and EndUpdate nest, and the call that
 * closes the last level triggers a single PictureChanged. RenderFrame draws either the current
 * movie frame, stretched, or the bitmap through PaintBitmap, which copies 1:1, replicates pixels
 * at double size or more, or reads from a resampled copy of the whole picture. A left drag moves
 * the offsets directly, and a left press may start a 1:1 peek whose earlier state is kept in
 * g_peek until release.
 */
#include "viewer/view/ImageCC.h"

#include "platform/BitBlt.h"
#include "platform/Rounding.h"
#include "platform/StretchBlt.h"
#include "viewer/view/ImageCCCursors.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace ostra {

namespace {

// The temporary 1:1 view is one at a time for the whole program, like the mouse button.
struct TZoomPeekState {
    // Set by ZoomPeek. Cleared by the release that restores the fields below, or by any new press,
    // which drops them unrestored.
    bool Active = false;
    // The scale, offsets and view style in force before the peek; mouseReleaseEvent puts them
    // back.
    double ScaleFactor = 1.0;
    int OffsX = 0, OffsY = 0;
    TImageCCViewStyle ViewStyle = ccvsBest;
    // The picture size before ReLoadPic, used to map the pressed point onto a reloaded picture of
    // another size.
    int BmpW = 0, BmpH = 0;
};
// One instance shared by every TImageCC in the program.
TZoomPeekState g_peek;

// The move styles under which a left press may start a drag; the two ZoomInView styles may also
// start the peek.
bool DragsWithLeft(TImageCCMoveStyle s) { return s == ccmsScroll || s == ccmsZoomInView || s == ccmsZoomInViewCtrl; }

// Masks everything but Shift, Ctrl, Alt and Meta, so flags such as the keypad one don't make a
// plain press look modified.
Qt::KeyboardModifiers ShiftKeys(Qt::KeyboardModifiers m)
{
    return m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

// Sets the flag for the guard's lifetime and then restores the earlier value, not false, so a
// nested guard leaves an outer one set.
struct PaintingGuard {
    bool &flag;
    bool old;
    explicit PaintingGuard(bool &f) : flag(f), old(f) { flag = true; }
    ~PaintingGuard() { flag = old; }
};

} // namespace

TImageCC::TImageCC(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImageCC"));
    setMouseTracking(true);
    // Every pixel comes from the composed frame, so nothing behind needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(105, 105);
    // Goes through the internal setter so that PictureChanged runs. viewStyle_ starts as ccvsFree,
    // so switching to ccvsBest counts as a change and composes the first frame; the widget isn't
    // visible yet, so there is no repaint.
    SetViewStyleInternal(ccvsBest, true);
}

TImageCC::~TImageCC()
{
    // The override cursor is application-wide and would otherwise stay after the widget is gone.
    if (screenCursorSet_) QGuiApplication::restoreOverrideCursor();
}

// ---- picture ----------------------------------------------------------------------------

Bitmap &TImageCC::UseBitmap()
{
    // Only a switch from movie to bitmap composes here. Otherwise the bitmap is returned with no
    // redraw, which is left to the caller.
    if (movie_) {
        movie_.reset();
        PictureChanged(this);
    }
    return bitmap_;
}

void TImageCC::SetPicture(const Bitmap &picture)
{
    movie_.reset();
    {
        // Taken so that the assignment can't overlap a decoder writing under the same lock.
        // PictureChanged runs after the lock is released because RenderFrame locks it again.
        std::lock_guard lock(bitmap_.CanvasLock());
        bitmap_ = picture;
    }
    PictureChanged(this);
}

void TImageCC::TakePicture(Bitmap &&picture)
{
    movie_.reset();
    {
        std::lock_guard lock(bitmap_.CanvasLock());
        bitmap_ = std::move(picture);
    }
    PictureChanged(this);
}

void TImageCC::SetMovie(std::unique_ptr<QMovie> movie)
{
    movie_ = std::move(movie);
    if (movie_) {
        // Each new movie frame is composed and a paint is scheduled. Frames arriving during a
        // composition or an open update are skipped, and the next composition shows whatever frame
        // is current then.
        connect(movie_.get(), &QMovie::frameChanged, this, [this] {
            if (painting_ || updateLock_ > 0) return;
            RenderFrame();
            update();
        });
        // A movie the caller hasn't started is started here; a running or paused one is left as it
        // is.
        if (movie_->state() == QMovie::NotRunning) movie_->start();
    }
    PictureChanged(this);
}

bool TImageCC::HasGraphic() const { return movie_ != nullptr || !bitmap_.Empty(); }

int TImageCC::PictureWidth() const
{
    // For a movie this is the size of the current frame, so it can change as the animation runs.
    if (movie_) return movie_->currentImage().width();
    return bitmap_.Width();
}

int TImageCC::PictureHeight() const
{
    if (movie_) return movie_->currentImage().height();
    return bitmap_.Height();
}

void TImageCC::ClearPicture()
{
    movie_.reset();
    {
        std::lock_guard lock(bitmap_.CanvasLock());
        bitmap_.Clear();
    }
    PictureChanged(this);
    // Cleared after composing: with the bitmap empty, RenderFrame only filled the background and
    // didn't touch the cache. This frees the cache's memory, and PaintBitmap rebuilds an empty
    // cache anyway.
    cache_.Clear();
    cacheDirty_ = false;
}

// ---- properties -------------------------------------------------------------------------

void TImageCC::SetViewStyleInternal(TImageCCViewStyle value, bool raiseEvent)
{
    // changed is taken before the assignment. OnViewStyleChanged fires on every call with
    // raiseEvent, even with the same value, but only a real change composes.
    const bool changed = value != viewStyle_;
    viewStyle_ = value;
    // The handler sees the new style.
    if (raiseEvent && OnViewStyleChanged) OnViewStyleChanged(this);
    if (changed) PictureChanged(this);
}

void TImageCC::SetViewStyle(TImageCCViewStyle value) { SetViewStyleInternal(value, true); }

// With SrcImgWidth set, the zoom is relative to the full source. A 1000-pixel bitmap of a
// 4000-pixel source at scale 2 reads as 0.5.
double TImageCC::Zoom() const { return ZoomFromScale(scaleFactor_, PictureWidth(), srcImgWidth_); }

void TImageCC::SetZoom(double value)
{
    if (value == scaleFactor_) return;
    // Inverse of Zoom(): zoom 0.5 for a 4000-pixel source shown from a 1000-pixel bitmap gives
    // scale 2. The view style is left alone, and outside ccvsFree the next paint overwrites
    // scaleFactor_ with the fitted scale.
    scaleFactor_ = ScaleFromZoom(value, PictureWidth(), srcImgWidth_);
    PictureChanged(this);
}

void TImageCC::SetViewResampleFilter(TViewResampleFilter value)
{
    if (value == filter_) return;
    filter_ = value;
    PictureChanged(this);
}

// The cache holds the whole picture at the display scale, so scrolling (the arrow keys go
// through these) repaints from it instead of resampling the picture again.
void TImageCC::SetOffsX(int value)
{
    if (value == offsX_) return;
    // Stored as given. The next composition clamps it to the scroll range, or replaces it with
    // minus the margin when the picture is centred.
    offsX_ = value;
    PictureChanged(nullptr);
}

void TImageCC::SetOffsY(int value)
{
    if (value == offsY_) return;
    offsY_ = value;
    PictureChanged(nullptr);
}

void TImageCC::SetSrcImgWidth(int value)
{
    if (value == srcImgWidth_) return;
    srcImgWidth_ = value;
    PictureChanged(this);
}

void TImageCC::SetTransparent(bool value)
{
    if (value == transparent_) return;
    transparent_ = value;
    PictureChanged(this);
}

void TImageCC::SetBackgroundColor(const QColor &color)
{
    if (color == background_) return;
    background_ = color;
    // A null sender, because only the margins change colour and the cache stays usable.
    PictureChanged(nullptr);
}

// ---- updates ----------------------------------------------------------------------------

void TImageCC::BeginUpdate() { ++updateLock_; }

// A reset closes every open level at once; a plain call closes one. A call with no update open
// does nothing. Only the call that brings the count to zero composes, and it marks the cache stale
// because the picture may have been replaced meanwhile.
void TImageCC::EndUpdate(bool reset)
{
    int now;
    if (reset) {
        // exchange returns the old count; zero or below means nothing was open.
        if (updateLock_.exchange(0) <= 0) return;
        // Also clears painting_, so a reset leaves PictureChanged free to compose.
        painting_ = false;
        now = 0;
    } else {
        int cur = updateLock_.load();
        // compare_exchange_weak reloads cur when it fails, so the zero check repeats on each retry
        // and a BeginUpdate from the decoding thread in between isn't lost.
        do {
            if (cur <= 0) return;
        } while (!updateLock_.compare_exchange_weak(cur, cur - 1));
        now = cur - 1;
    }
    if (now == 0) PictureChanged(this);
}

// A non-null sender means the scaled content changed and the cache must be resampled. A null
// sender is for moves and recolouring, which reuse the cache. During an update nothing is
// recorded, not even the stale flag, which is why EndUpdate passes this.
void TImageCC::PictureChanged(QObject *sender)
{
    if (updateLock_ > 0) return;
    if (sender) cacheDirty_ = true;
    // Inside a composition the stale flag is kept for the next one, but RenderFrame isn't entered
    // again.
    if (painting_) return;
    // Compose now, so that the state the frame implies (the scale, clamped offsets) is current
    // even before the window system asks for a paint.
    RenderFrame();
    // repaint paints at once rather than scheduling.
    if (isVisible()) repaint();
}

void TImageCC::ShowActualSize()
{
    // The bracket merges the style change and EndUpdate into one composition.
    if (viewStyle_ == ccvsPicSize) return;
    BeginUpdate();
    SetViewStyleInternal(ccvsPicSize, true);
    EndUpdate(false);
}

// ---- geometry ---------------------------------------------------------------------------

double TImageCC::DevicePixelRatio() const { return devicePixelRatioF(); }

// Logical to device pixels, rounded to nearest: 105 logical at ratio 1.5 gives 157.5, which
// becomes 158.
int TImageCC::ToDevice(double logical) const { return static_cast<int>(std::lround(logical * DevicePixelRatio())); }

int TImageCC::CtrlWidth() const { return ToDevice(width()); }
int TImageCC::CtrlHeight() const { return ToDevice(height()); }

TDisplaySize TImageCC::CalcDisplaySize() const
{
    return ostra::CalcDisplaySize(PictureWidth(), PictureHeight(), CtrlWidth(), CtrlHeight(), viewStyle_, scaleFactor_);
}

TRect TImageCC::GetDisplayRect()
{
    return ostra::GetDisplayRect(CalcDisplaySize(), PictureWidth(), PictureHeight(), offsX_, offsY_);
}

// Only x matters, because the hit areas are the left margin, the right margin and the picture
// between them.
int TImageCC::HitTest(int x, int /*y*/) { return HitTestArea(CalcDisplaySize(), ToDevice(x)); }

bool TImageCC::CanScroll() { return CanScrollSize(CalcDisplaySize()); }

// Without OnGetCursor, only the drag area has a cursor of its own, the pointing hand; every other
// area gets crDefault.
int TImageCC::CursorFor(int area) const
{
    if (OnGetCursor) return OnGetCursor(area);
    return area == ccHitDrag ? crHandPoint : crDefault;
}

TZoomInfo TImageCC::GetZoomInfo()
{
    // GetDisplayRect takes the width actually shown under the current style. It also clamps the
    // offsets in passing.
    const int displayWidth = GetDisplayRect().Width();
    return CalcZoomInfo(PictureWidth(), PictureHeight(), CtrlWidth(), CtrlHeight(), srcImgWidth_, displayWidth);
}

void TImageCC::ZoomIn()
{
    // The step is taken from the width the current style shows, before switching to ccvsFree; from
    // then on CalcDisplaySize uses scaleFactor_, which SetZoom replaces.
    const double z = NextZoomIn(GetZoomInfo(), scaleFactor_);
    if (viewStyle_ != ccvsFree) SetViewStyleInternal(ccvsFree, true);
    SetZoom(z);
}

void TImageCC::ZoomOut()
{
    const double z = NextZoomOut(GetZoomInfo(), scaleFactor_);
    if (viewStyle_ != ccvsFree) SetViewStyleInternal(ccvsFree, true);
    SetZoom(z);
}

// width 0 means the picture's own width.
bool TImageCC::CanZoomIn(int width) { return CanZoomInWidth(GetDisplayRect().Width(), PictureWidth(), width); }

bool TImageCC::CanZoomOut(int width) { return CanZoomOutWidth(GetDisplayRect().Width(), PictureWidth(), width); }

// ---- drawing ----------------------------------------------------------------------------

bool TImageCC::RenderFrame()
{
    // False only while an update is open. Every other path returns true, even when only background
    // was drawn.
    if (updateLock_ >= 1) return false;
    // Keeps PictureChanged and the movie's frame handler from re-entering while the frame is
    // composed.
    PaintingGuard guard(painting_);
    const int cw = CtrlWidth(), ch = CtrlHeight();
    // frame_ follows the control's device size here, so the paint event only has to copy it.
    if (frame_.Width() != cw || frame_.Height() != ch) frame_.SetSize(cw, ch);
    // A control with a zero size has nothing to compose.
    if (frame_.Empty()) return true;
    if (movie_) {
        // The whole frame gets the background first, because PaintGraphic covers only the display
        // rectangle and may return without drawing.
        FillBackground({});
        PaintGraphic();
        return true;
    }
    // Held through the whole paint so the bitmap can't change while it is read.
    std::lock_guard lock(bitmap_.CanvasLock());
    // An empty bitmap, or a PaintBitmap that drew nothing, leaves a frame of background only.
    if (bitmap_.Width() == 0 || !PaintBitmap()) FillBackground({});
    return true;
}

// Writes the background into frame_ everywhere except inside keep, clipped to the frame. Each
// pixel is three bytes, blue first.
void TImageCC::FillBackground(const TRect &keep)
{
    const uint8_t b = static_cast<uint8_t>(background_.blue()), g = static_cast<uint8_t>(background_.green()),
                  r = static_cast<uint8_t>(background_.red());
    const TRect k = keep.Intersected({0, 0, frame_.Width(), frame_.Height()});
    for (int y = 0; y < frame_.Height(); ++y) {
        uint8_t *p = frame_.ScanLine(y);
        const bool inside = y >= k.Top && y < k.Bottom;
        for (int x = 0; x < frame_.Width(); ++x, p += 3) {
            // On rows inside keep, the jump lands on k.Right - 1 and the loop's increment
            // continues at k.Right. A keep of 10 to 50 skips columns 10 through 49.
            if (inside && x == k.Left) {
                // The picture covers this span; skip it.
                x = k.Right - 1;
                p += static_cast<size_t>(k.Width() - 1) * 3;
                continue;
            }
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    }
}

void TImageCC::PaintGraphic()
{
    // The current movie frame is flattened onto the background and stretched into the display
    // rectangle on every composition, with no cache.
    const QImage image = movie_->currentImage();
    if (image.isNull()) return;
    const TRect r = GetDisplayRect();
    if (r.IsEmpty()) return;
    // Outside ccvsFree the scale is read back from the width drawn, as in PaintBitmap, so Zoom()
    // reports the fitted size.
    if (viewStyle_ != ccvsFree) scaleFactor_ = double(r.Width()) / image.width();
    // Transparent parts of the frame show the background, as on the control's parent.
    QImage flat(image.size(), QImage::Format_BGR888);
    flat.fill(background_);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, image);
    }
    const Bitmap frame = Bitmap::FromQImage(flat);
    StretchBlt(frame_, r, frame, {0, 0, frame.Width(), frame.Height()});
}

// Composes the visible part of bitmap_ into frame_. Returns false when the display size or the
// source rectangle is empty, and the caller then fills the background.
bool TImageCC::PaintBitmap()
{
    const int bmpW = bitmap_.Width(), bmpH = bitmap_.Height();
    const TDisplaySize ds = CalcDisplaySize();
    if (!ds.Ok) return false;
    // Clamps or centres offsX_ and offsY_ in place, and sets the rectangles for the visible part
    // only.
    CalcPaintRects(ds, bmpW, bmpH, offsX_, offsY_, srcRect_, dstRect_);
    const int sw = srcRect_.Width(), sh = srcRect_.Height();
    if (sw <= 0 || sh <= 0) return false;
    const int dw = dstRect_.Width(), dh = dstRect_.Height();
    // Every pixel of the destination rectangle is written below; only the margins need the
    // background, which keeps a drag repaint to one pass over the frame.
    FillBackground(dstRect_);
    // The scale this paint draws at. The styles that compute their size take it as their zoom;
    // under ccvsFree the zoom in force stays as set: the ratio carries the truncation of the
    // visible source width and would make a set zoom read back wrong and creep.
    const double sx = double(dw) / sw, sy = double(dh) / sh;
    if (viewStyle_ != ccvsFree) scaleFactor_ = sx;

    if (dw >= 2 * sw || dh >= 2 * sh) {
        // Double size and more: pixels replicated straight from the bitmap, no cache.
        StretchBlt(frame_, dstRect_, bitmap_, srcRect_);
        return true;
    }
    if (sw == dw && sh == dh) {
        BitBlt(frame_, dstRect_.Left, dstRect_.Top, dw, dh, bitmap_, srcRect_.Left, srcRect_.Top);
        return true;
    }
    // The cache is the whole picture at the display scale: a 4000x3000 bitmap at sx 0.25 gives
    // 1000x750. It is rebuilt only when marked stale or when it is empty.
    if (cacheDirty_ || cache_.Empty()) {
        const int cacheW = RoundToInt(bmpW * sx), cacheH = RoundToInt(bmpH * sy);
        // Enlarging below double size always uses vrfSharp; reducing uses the chosen filter.
        const TViewResampleFilter filter = (sw < dw || sh < dh) ? vrfSharp : filter_;
        ResampleBitmap(cache_, bitmap_, cacheW, filter, cacheH);
        ++resampleCount_;
        cacheDirty_ = false;
    }
    if (cache_.Empty()) {
        // No memory for the cache: show the picture unsmoothed rather than not at all.
        StretchBlt(frame_, dstRect_, bitmap_, srcRect_);
        return true;
    }
    // The visible source rectangle, scaled into cache coordinates.
    TRect c{RoundToInt(srcRect_.Left * sx), RoundToInt(srcRect_.Top * sy), RoundToInt(srcRect_.Right * sx),
            RoundToInt(srcRect_.Bottom * sy)};
    // Each edge is then scaled by the ratio of that rounded width to dw, and of the height to dh.
    // The ratio is 1 when rounding kept the width equal to dw. A rounded width of 334 for a dw of
    // 333 scales the edges by 334/333.
    const double fx = double(c.Width()) / dw, fy = double(c.Height()) / dh;
    c = {RoundToInt(c.Left * fx), RoundToInt(c.Top * fy), RoundToInt(c.Right * fx), RoundToInt(c.Bottom * fy)};
    // The rounding may push the rectangle past the cache's edge by a pixel or two; shift it back
    // rather than read outside the cache.
    auto keepInside = [](int &lo, int &hi, int limit) {
        // With a 1000-wide cache, Left 998 and Right 1002 become 996 and 1000. A negative Left is
        // moved to 0 and Right moves right by the same amount, capped at the limit.
        if (hi > limit) { lo -= hi - limit; hi = limit; }
        if (lo < 0) { hi = std::min(hi - lo, limit); lo = 0; }
    };
    keepInside(c.Left, c.Right, cache_.Width());
    keepInside(c.Top, c.Bottom, cache_.Height());
    // Clipped so the stretch never writes outside the frame.
    const TRect dst = dstRect_.Intersected({0, 0, frame_.Width(), frame_.Height()});
    StretchBlt(frame_, dst, cache_, c);
    return true;
}

void TImageCC::paintEvent(QPaintEvent *)
{
    const int cw = CtrlWidth(), ch = CtrlHeight();
    // A resize can be painted before a composition at the new size. It is composed here unless an
    // update or a composition is running; otherwise the old frame is shown.
    if ((frame_.Width() != cw || frame_.Height() != ch) && updateLock_ == 0 && !painting_) RenderFrame();
    QPainter p(this);
    const double dpr = DevicePixelRatio();
    // The frame is in device pixels; dividing by the ratio spreads it over the logical area, so
    // 158 device pixels at 1.5 cover about 105.3 logical ones.
    const QRectF target(0, 0, frame_.Width() / dpr, frame_.Height() / dpr);
    // With WA_OpaquePaintEvent nothing paints behind the frame, so a frame smaller than the
    // widget, from an old size or empty, gets the background around it.
    if (target.width() < width() || target.height() < height()) p.fillRect(rect(), background_);
    if (!frame_.Empty()) p.drawImage(target, frame_.AsQImage(), QRectF(0, 0, frame_.Width(), frame_.Height()));
}

void TImageCC::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Sender this, because under the fitting styles the display scale follows the control size, so
    // the cache must be resampled.
    PictureChanged(this);
    if (OnResize) OnResize(this);
}

// ---- mouse ------------------------------------------------------------------------------

void TImageCC::SetScreenCursor(int id)
{
    if (id == crDefault) {
        if (screenCursorSet_) QGuiApplication::restoreOverrideCursor();
        screenCursorSet_ = false;
        return;
    }
    if (screenCursorSet_) QGuiApplication::changeOverrideCursor(CursorById(id));
    else QGuiApplication::setOverrideCursor(CursorById(id));
    screenCursorSet_ = true;
}

void TImageCC::mousePressEvent(QMouseEvent *e)
{
    // Only a left press can become a click on release.
    pressed_ = e->button() == Qt::LeftButton;
    MouseDownAt(e->button(), e->buttons(), e->modifiers(), e->position(), e->globalPosition(), false);
}

void TImageCC::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The second press of a double-click never yields a click on release.
    pressed_ = false;
    if (e->button() == Qt::LeftButton && OnDblClick) OnDblClick(this);
    MouseDownAt(e->button(), e->buttons(), e->modifiers(), e->position(), e->globalPosition(), true);
}

void TImageCC::MouseDownAt(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, QPointF pos,
                           QPointF globalPos, bool doubleClick)
{
    if (OnMouseDown) OnMouseDown(this, button, mods, qRound(pos.x()), qRound(pos.y()));
    mouseOperate_ = ccmoNone;
    // A double-click only reports the press; it starts neither a drag nor a peek.
    if (doubleClick) return;
    // A new press forgets an earlier peek, so a later release won't restore it.
    g_peek.Active = false;
    if (button != Qt::LeftButton || !DragsWithLeft(MoveStyle)) return;
    const Qt::KeyboardModifiers keys = ShiftKeys(mods);
    const bool onlyLeft = buttons == Qt::LeftButton;
    // ccmsZoomInViewCtrl needs Ctrl alone and ccmsZoomInView no modifier, each with only the left
    // button down; ccmsScroll never peeks.
    if ((MoveStyle == ccmsZoomInViewCtrl && onlyLeft && keys == Qt::ControlModifier) ||
        (MoveStyle == ccmsZoomInView && onlyLeft && keys == Qt::NoModifier))
        ZoomPeek(ToDevice(pos.x()), ToDevice(pos.y()));
    // Tested after the peek, so a picture that overflows at 1:1 can be dragged while the button is
    // held.
    if (CanScroll()) {
        SetScreenCursor(CursorFor(ccHitDrag));
        // Device pixels, the unit the drag arithmetic works in.
        lastMouse_ = globalPos * DevicePixelRatio();
        mouseOperate_ = ccmoMoving;
        const int shown = GetDisplayRect().Width();
        // Converts screen movement to bitmap pixels. A 4000-pixel picture shown 2000 wide moves 2
        // bitmap pixels per device pixel; when the picture is shown at its own width or larger,
        // the factor stays 1.
        dragFactor_ = shown > 0 ? std::max(1.0, double(PictureWidth()) / shown) : 1.0;
    }
}

void TImageCC::mouseMoveEvent(QMouseEvent *e)
{
    const QPointF pos = e->position();
    // OnMouseMove always gets NoButton; the held buttons aren't passed on.
    if (OnMouseMove) OnMouseMove(this, Qt::NoButton, e->modifiers(), qRound(pos.x()), qRound(pos.y()));
    // Any move without a left drag under a dragging style ends the operation. With no button and
    // no modifier held, the cursor follows the hit area under the pointer.
    if (!(DragsWithLeft(MoveStyle) && (e->buttons() & Qt::LeftButton))) {
        mouseOperate_ = ccmoNone;
        if (e->buttons() == Qt::NoButton && ShiftKeys(e->modifiers()) == Qt::NoModifier)
            setCursor(CursorById(CursorFor(HitTest(qRound(pos.x()), qRound(pos.y())))));
    }
    if (mouseOperate_ == ccmoMoving) {
        // A pointer moving right by 10 with factor 2 lowers offsX_ by 20, so the picture follows
        // the pointer. The next composition clamps the result.
        const QPointF now = e->globalPosition() * DevicePixelRatio();
        // Offsets change directly, not through the setters: the cache stays valid while dragging.
        offsX_ += RoundToInt((lastMouse_.x() - now.x()) * dragFactor_);
        offsY_ += RoundToInt((lastMouse_.y() - now.y()) * dragFactor_);
        lastMouse_ = now;
        if (!painting_) {
            RenderFrame();
            if (isVisible()) repaint();
        }
    }
}

void TImageCC::mouseReleaseEvent(QMouseEvent *e)
{
    // Writes the saved scale, style and offsets straight into the fields, so no setter and no
    // OnViewStyleChanged runs, then composes once.
    if ((MoveStyle == ccmsZoomInView || MoveStyle == ccmsZoomInViewCtrl) && g_peek.Active) {
        g_peek.Active = false;
        scaleFactor_ = g_peek.ScaleFactor;
        viewStyle_ = g_peek.ViewStyle;
        offsX_ = g_peek.OffsX;
        offsY_ = g_peek.OffsY;
        cacheDirty_ = false; // the cache made before the peek still fits
        PictureChanged(nullptr);
    }
    mouseOperate_ = ccmoNone;
    // Without OnGetCursor this is crDefault, which pops the drag cursor set on press.
    SetScreenCursor(CursorFor(ccHitPicture));
    const QPointF pos = e->position();
    if (OnMouseUp) OnMouseUp(this, e->button(), e->modifiers(), qRound(pos.x()), qRound(pos.y()));
    // A click needs a left press and a left release with the pointer still inside the widget.
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(pos.toPoint());
    pressed_ = false;
    if (click && OnClick) OnClick(this);
}

// Switches to 1:1 so that the picture point under the pointer stays under it.
void TImageCC::ZoomPeek(int x, int y)
{
    // Only from a reduced view, scale below 1, and only when the press lands on the picture.
    if (!(scaleFactor_ > 0 && scaleFactor_ < 1)) return;
    if (!GetDisplayRect().Contains(x, y)) return;
    if (viewStyle_ == ccvsFree) {
        const TDisplaySize ds = CalcDisplaySize();
        // In ccvsFree, a picture that already overflows the control is dragged instead.
        if (ds.PicW > ds.CtrlW || ds.PicH > ds.CtrlH) return;
    }
    const double oldScale = scaleFactor_;
    // Saved before ReLoadPic can replace the bitmap.
    g_peek = {true, scaleFactor_, offsX_, offsY_, viewStyle_, PictureWidth(), PictureHeight()};
    // The pressed point measured from the picture's left edge: offsX_ is minus the margin when the
    // picture is centred.
    const double px = x + offsX_;
    const int64_t sy = RoundHalfEven((y + offsY_) / oldScale);
    // ReLoadPic and the changes below compose only once, at EndUpdate, which also marks the cache
    // stale.
    BeginUpdate();
    if (ReLoadPic) ReLoadPic(this);
    const int newW = PictureWidth(), newH = PictureHeight();
    // Control 1000, a 1000-pixel bitmap shown 500 wide (margin 250, offsX_ -250), pressed at x
    // 400: px 150 maps to bitmap pixel 300. After a reload to 2000 wide that is pixel 600, so
    // offsX_ becomes 600 - 400 = 200.
    offsX_ = RoundToInt(double(RoundHalfEven(px / oldScale)) * newW / g_peek.BmpW) - x;
    offsY_ = RoundToInt(double(newH) * sy / g_peek.BmpH) - y;
    scaleFactor_ = 1.0;
    // ccvsFree, so the next composition keeps the scale of 1 instead of fitting again.
    viewStyle_ = ccvsFree;
    EndUpdate(false);
}

void TImageCC::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (OnMouseEnter) OnMouseEnter(this);
}

void TImageCC::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (OnMouseLeave) OnMouseLeave(this);
}

} // namespace ostra
