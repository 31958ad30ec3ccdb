/*
 * TFramePlayerBar is a fixed-size child widget of the window. It paints itself through
 * PaintFramePlayerBar, turns presses into either a drag of the handle or OnStep(tag), clamps drags
 * with DraggedPlayerPos, and tracks hover for the highlight and tooltips. TFramePlayer owns the
 * bar, binding OnStep to Step and BannerHeight to the banner's visibility. Step decodes the target
 * frame into the view's TImageCC and updates the window's frame fields only when decoding
 * succeeds.
 */
#include "viewer/frames/uViewFramePlayer.h"

#include "banner/uViewBanner.h"
#include "codec/uOstraLoadImageDll.h"
#include "common/uQuellMirelLib.h"
#include "viewer/frames/FramePlayerArt.h"
#include "viewer/frames/FramePlayerRules.h"
#include "viewer/view/ImageCC.h"
#include "viewer/window/uView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace ostra {

TFramePlayerBar::TFramePlayerBar(QWidget *window) : QWidget(window)
{
    setObjectName(QStringLiteral("ImagePlayer"));
    setFixedSize(kPlayerBarWidth, kPlayerBarHeight);
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground, false);
    setToolTip(PlayerHotRectHint(kPlayerDragHandle));
    // The bar starts hidden at (8, 8). SetPlayerVisible shows it.
    move(8, 8);
    hide();
}

void TFramePlayerBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    PaintFramePlayerBar(p, hot_, dragging_);
}

void TFramePlayerBar::mousePressEvent(QMouseEvent *event)
{
    PanelPlayerMouseDown(event->button(), event->position().toPoint());
}

void TFramePlayerBar::mouseMoveEvent(QMouseEvent *event)
{
    PanelPlayerMouseMove(event->buttons(), event->modifiers(), event->position().toPoint(),
                         event->globalPosition().toPoint());
}

void TFramePlayerBar::mouseReleaseEvent(QMouseEvent *) { PanelPlayerMouseUp(); }

void TFramePlayerBar::leaveEvent(QEvent *)
{
    hot_ = -1;
    update();
}

void TFramePlayerBar::PanelPlayerMouseDown(Qt::MouseButton button, QPoint p)
{
    // A press ends any earlier drag, and downPoint_ becomes the grip point inside the bar.
    dragging_ = false;
    downPoint_ = p;
    const int hot = PlayerHotRectAt(p);
    if (hot < 0) return;
    if (hot == kPlayerDragHandle) {
        // Only the left button drags. Other buttons on the handle do nothing.
        dragging_ = button == Qt::LeftButton;
        return;
    }
    // Hot index 1..4 maps to tag 0..3.
    if (OnStep) OnStep(hot - 1);
}

void TFramePlayerBar::PanelPlayerMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, QPoint p,
                                           QPoint global)
{
    if (dragging_) {
        const QWidget *window = parentWidget();
        if (!window) return;
        const int banner = BannerHeight ? BannerHeight() : 0;
        // p is in the bar's own coordinates, and the bar moves under the pointer, so downPoint_
        // remains the grip. Example: a press at (10,5) followed by a move to (15,5) shifts the bar
        // 5 right, which puts the pointer back at (10,5).
        move(DraggedPlayerPos(pos(), p - downPoint_, window->size(), banner));
        return;
    }
    // Hover feedback is tracked only while no button or modifier is held.
    if (buttons != Qt::NoButton || mods != Qt::NoModifier) return;
    downPoint_ = p;
    const int hot = PlayerHotRectAt(p);
    // Repaints only when the hovered rectangle changes.
    if (hot != hot_) {
        hot_ = hot;
        update();
    }
    if (hot < 0) return;
    const QString hint = PlayerHotRectHint(hot);
    setToolTip(hint);
    setCursor(hot == kPlayerDragHandle ? Qt::SizeAllCursor : Qt::ArrowCursor);
    // Shows the hint at once at the pointer, rather than waiting for the tooltip delay.
    QToolTip::showText(global, hint, this);
}

void TFramePlayerBar::PanelPlayerMouseUp() { dragging_ = false; }

// ---- the player ---------------------------------------------------------------------------

TFramePlayer::TFramePlayer(TfmView &view) : view_(view), bar_(new TFramePlayerBar(&view))
{
    bar_->OnStep = [this](int tag) { Step(tag); };
    // A hidden banner counts as 0, so the bar may then be dragged to the window's bottom edge.
    bar_->BannerHeight = [this] {
        const QWidget *banner = view_.frmViewBanner;
        return banner && banner->isVisible() ? banner->height() : 0;
    };
}

// The bar is a child of the window. If the window already deleted it, the QPointer is null.
TFramePlayer::~TFramePlayer()
{
    // The bar calls back into this object; it must not outlive it.
    delete bar_.data();
}

void TFramePlayer::SetPlayerVisible(bool visible)
{
    if (!bar_) return;
    bar_->setVisible(visible);
    // Raised so it stays above the picture.
    if (visible) bar_->raise();
}

bool TFramePlayer::PlayerVisible() const { return bar_ && bar_->isVisible(); }

void TFramePlayer::Step(int tag)
{
    const std::optional<int> target = FrameStepTarget(tag, view_.FrameIndex, view_.FrameCount);
    if (!target) return;
    const QString file = view_.CurrentFile();
    // Decoded aside: a frame that cannot be read leaves the picture and the index as they were.
    Bitmap frame;
    // The locals go to the loader and are read back only on success. A frame count below 1 is
    // stored as 1.
    int frameIndex = *target, frameCount = view_.FrameCount, width = 0, height = 0;
    TImageCC *cc = view_.ImageCC1;
    // EndUpdate runs on both paths, so each BeginUpdate is always paired.
    cc->BeginUpdate();
    const bool ok = OstraLoadImgFile(frame, file, frameIndex, frameCount, width, height);
    if (ok) {
        view_.FrameIndex = *target;
        view_.FrameCount = std::max(frameCount, 1);
        view_.SourceWidth = width;
        view_.SourceHeight = height;
        view_.Reduced = false;
        cc->TakePicture(std::move(frame));
        cc->SetSrcImgWidth(width);
    }
    cc->EndUpdate(false); // the view applies its zoom to the new bitmap and repaints
    if (!ok) return;
    // Visibility is re-decided from the frame count stored after decoding.
    SetPlayerVisible(PlayerBarWanted(view_.FrameCount, GetImageFormat(file)));
    view_.UpdateTitleAndCounter();
}

void InstallFramePlayer(TfmView &view) { view.SetFramePlayer(std::make_unique<TFramePlayer>(view)); }

} // namespace ostra
