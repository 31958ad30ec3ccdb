// TImageCC: the picture surface of the main window. Shows one picture under one of nine view
// styles, zooms in fixed steps, centres a small picture, scrolls a large one by dragging, shows a
// temporary 1:1 view while the button is held, and reports the margins as previous/next areas.
// It draws only through the drawing layer: the visible frame is composed into a Bitmap of ours
// and put on screen as a QImage over the same memory. Sizes are device pixels throughout, so a
// picture at 100 % maps one picture pixel to one screen pixel on a high-density screen.
#pragma once
#include "platform/Bitmap.h"
#include "platform/Resample.h"
#include "viewer/view/ImageCCGeometry.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

class QMovie;

namespace ostra {

class TImageCC : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TImageCC *sender)>;
    using TMouseEvent = std::function<void(TImageCC *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;
    using TGetCursorFunc = std::function<int(int area)>;

    explicit TImageCC(QWidget *parent = nullptr);
    ~TImageCC() override;

    // The picture. The owner decodes into PictureBitmap() under its CanvasLock and inside
    // BeginUpdate/EndUpdate; BeginUpdate may be called from the decoding thread, everything else
    // belongs to the window thread. SetMovie makes an animated picture the graphic; it is drawn
    // stretched into the display rectangle and dropped by ClearPicture, UseBitmap or
    // SetPicture.
    Bitmap &PictureBitmap() { return bitmap_; }
    const Bitmap &PictureBitmap() const { return bitmap_; }
    Bitmap &UseBitmap(); // window thread: drops an animated graphic, returns the bitmap
    void SetPicture(const Bitmap &picture); // assigning copies
    // Takes the pixels of a finished decode without a copy; `picture` is left empty.
    void TakePicture(Bitmap &&picture);
    void SetMovie(std::unique_ptr<QMovie> movie);
    QMovie *Movie() const { return movie_.get(); }
    bool HasGraphic() const;
    int PictureWidth() const;  // the graphic's size (bitmap or animated frame)
    int PictureHeight() const;
    void ClearPicture();

    QString FileName;

    TImageCCViewStyle ViewStyle() const { return viewStyle_; }
    void SetViewStyle(TImageCCViewStyle value);
    TImageCCMoveStyle MoveStyle = ccmsScroll;
    double Zoom() const;
    void SetZoom(double value);
    TViewResampleFilter ViewResampleFilter() const { return filter_; }
    void SetViewResampleFilter(TViewResampleFilter value);
    int OffsX() const { return offsX_; }
    int OffsY() const { return offsY_; }
    void SetOffsX(int value);
    void SetOffsY(int value);
    int SrcImgWidth() const { return srcImgWidth_; }
    void SetSrcImgWidth(int value);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    TImageCCMouseOperate MouseOperate() const { return mouseOperate_; }

    // The colour around a picture smaller than the control.
    QColor BackgroundColor() const { return background_; }
    void SetBackgroundColor(const QColor &color);

    // Events, called only when set.
    TNotifyEvent ReLoadPic;          // before a temporary 1:1 view: the owner may load the full picture
    TNotifyEvent OnViewStyleChanged; // whenever the view style is set
    TNotifyEvent OnMouseEnter, OnMouseLeave;
    TNotifyEvent OnClick, OnDblClick, OnResize;
    TMouseEvent OnMouseDown, OnMouseUp, OnMouseMove;
    TGetCursorFunc OnGetCursor; // hit area -> cursor id

    void BeginUpdate();
    void EndUpdate(bool reset = false);
    int UpdateLock() const { return updateLock_.load(); }
    void ShowActualSize();
    void ZoomIn();
    void ZoomOut();
    bool CanZoomIn(int width = 0);
    bool CanZoomOut(int width = 0);
    TZoomInfo GetZoomInfo();
    // x, y in widget coordinates (logical pixels).
    int HitTest(int x, int y);
    bool CanScroll();
    int CursorFor(int area) const;

    // The whole displayed picture, device pixels; clamps the offsets like a paint does.
    TRect GetDisplayRect();
    TDisplaySize CalcDisplaySize() const;
    double ScaleFactor() const { return scaleFactor_; }
    double DragFactor() const { return dragFactor_; }
    double DevicePixelRatio() const;
    int CtrlWidth() const;  // device pixels
    int CtrlHeight() const;

    // Composes the visible frame (what the next paint shows) into Frame(); false when nothing
    // was composed (updates pending). Called by the paint; tests call it directly.
    bool RenderFrame();
    const Bitmap &Frame() const { return frame_; }
    const Bitmap &CacheBitmap() const { return cache_; }
    bool CacheDirty() const { return cacheDirty_; }
    // How many times the cache was resampled; a drag never adds to it.
    int ResampleCount() const { return resampleCount_; }

    void PictureChanged(QObject *sender);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void SetViewStyleInternal(TImageCCViewStyle value, bool raiseEvent);
    void MouseDownAt(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, QPointF pos,
                     QPointF globalPos, bool doubleClick);
    void ZoomPeek(int x, int y);
    bool PaintBitmap(); // false when nothing was drawn
    void FillBackground(const TRect &keep);
    void PaintGraphic();
    void SetScreenCursor(int id);
    int ToDevice(double logical) const;

    Bitmap bitmap_;
    std::unique_ptr<QMovie> movie_;
    Bitmap frame_;
    Bitmap cache_;
    bool cacheDirty_ = false;
    int resampleCount_ = 0;

    TImageCCViewStyle viewStyle_ = ccvsFree;
    TViewResampleFilter filter_ = vrfStand;
    int offsX_ = 0, offsY_ = 0;
    int srcImgWidth_ = 0;
    bool transparent_ = false;
    TImageCCMouseOperate mouseOperate_ = ccmoNone;
    double scaleFactor_ = 1.0;
    TRect srcRect_, dstRect_;
    std::atomic<int> updateLock_{0}; // the loader may begin an update from its own thread
    bool painting_ = false;
    QPointF lastMouse_; // screen, device pixels
    double dragFactor_ = 1.0;
    QColor background_{0x1e, 0x1e, 0x1e};
    bool screenCursorSet_ = false;
    bool pressed_ = false; // a left press inside the control that may become a click
};

} // namespace ostra
