/*
 * Moves the main window through its list of pictures. NavigationTarget turns a direction code into
 * a bounded index, Navigate guards it and shows that entry, and the click, arrow-key and mouse
 * handlers feed it codes while showing or hiding the side arrows.
 */
#include "viewer/window/uViewNavigate.h"

#include "banner/uViewBanner.h"
#include "common/AppGlobals.h"
#include "common/BackgroundWorker.h"
#include "viewer/view/ImageCC.h"
#include "viewer/view/ImageCCCursors.h"
#include "viewer/input/uViewCommandTable.h"
#include "viewer/window/uView.h"
#include "viewer/window/uViewArt.h"

#include <QAction>
#include <QCursor>

namespace ostra {

int NavigationTarget(int code, int index, int count, bool cyclic)
{
    int target;
    switch (code) {
    case ncFirst: target = 0; break;
    case ncPrevious: target = index - 1; break;
    case ncNext: target = index + 1; break;
    case ncLast: target = count - 1; break;
    case ncPageBack: target = index - 7; break;
    case ncPageForward: target = index + 7; break;
    // Any other code is a banner thumbnail, sent as its index plus ncThumbnailBase.
    default: target = code - ncThumbnailBase; break;
    }
    // Example with index 2 and count 5: ncPageBack gives -5, which becomes 4 when cyclic and 0
    // otherwise; ncPageForward gives 9, which becomes 0 when cyclic and 4 otherwise.
    if (target < 0) target = cyclic ? count - 1 : 0;
    else if (target > count - 1) target = cyclic ? 0 : count - 1;
    return target;
}

bool TfmView::Navigate(int direction)
{
    // The banner's thumbnails are still being drawn: the command is dropped.
    if (BannerBusy()) return false;
    // A Cancel at the save prompt stops here, before the tips are closed or the background load is
    // waited for.
    if (AskSaveChanges() == kIdCancel) return false;
    tips_->CloseTips();
    // The list of a file that is being opened is waited for.
    if (bgShowImage->IsWorking()) bgShowImage->WaitFor(false);
    const int count = ListCount();
    // With fewer than two entries there is nowhere to go, and this also guarantees the count of at
    // least 1 that NavigationTarget needs.
    if (count < 2) return false;
    const int target = NavigationTarget(direction, list_.Index(), count, NCycView->isChecked());
    // Also returns false for Next on the last entry without cyclic browsing, because the target is
    // clamped back to the current index.
    if (target == list_.Index()) return false;
    ShowEntry(target);
    return true;
}

void TfmView::ImageCC1Click()
{
    const int area = ImageCC1->HitTest(lastMouseUp_.x(), lastMouseUp_.y());
    if (area == ccHitNext) {
        // Next sets 2 and previous sets 1 before navigating; the value is cleared to 0 when no
        // navigation happened, so it does not linger.
        ArrowAfterLoad = 2;
        if (!Navigate(ncNext)) ArrowAfterLoad = 0;
    } else if (area == ccHitPrev) {
        ArrowAfterLoad = 1;
        if (!Navigate(ncPrevious)) ArrowAfterLoad = 0;
    }
}

void TfmView::MenuUpClick(int tag)
{
    const TImageCCViewStyle style = ImageCC1->ViewStyle();
    // Arrow commands scroll by 10 pixels only when the picture overflows the control in a style
    // other than best fit or fit screen. Otherwise up and left go to the previous entry, and down
    // and right go to the next.
    if (style != ccvsBest && style != ccvsFitScreen && !ImageCC1->isHidden()) {
        const TDisplaySize ds = ImageCC1->CalcDisplaySize();
        if (ds.Ok && (ds.PicW > ds.CtrlW || ds.PicH > ds.CtrlH)) {
            switch (tag) {
            case atUp: ImageCC1->SetOffsY(ImageCC1->OffsY() - 10); break;
            case atDown: ImageCC1->SetOffsY(ImageCC1->OffsY() + 10); break;
            case atLeft: ImageCC1->SetOffsX(ImageCC1->OffsX() - 10); break;
            case atRight: ImageCC1->SetOffsX(ImageCC1->OffsX() + 10); break;
            default: break;
            }
            return;
        }
    }
    Navigate(tag == atUp || tag == atLeft ? ncPrevious : ncNext);
}

int TfmView::ImageCC1GetCursor(int area) const
{
    switch (area) {
    case ccHitDrag: return crHandMove;
    case ccHitNext: return crNext;
    case ccHitPrev: return crPrev;
    default: return crDefault;
    }
}

void TfmView::ImageCC1MouseMove(int x, int /*y*/)
{
    if (currentFile_.isEmpty()) return;
    // Near either side the arrow of that side shows.
    if (x < 170) {
        ImageRight->hide();
        ImageLeft->show();
        ImageLeft->raise();
    } else if (x > ScrollBoxView->width() - 170) {
        ImageLeft->hide();
        ImageRight->show();
        ImageRight->raise();
    } else {
        HideArrows();
    }
}

void TfmView::ImageCC1MouseLeave()
{
    // Moving onto an arrow leaves the view control but not the picture area.
    const QPoint global = QCursor::pos();
    // Each visible arrow tests the cursor in its own coordinates; a hit leaves both arrows as they
    // are.
    for (TArrowImage *arrow : {ImageLeft, ImageRight})
        if (arrow->isVisible() && arrow->rect().contains(arrow->mapFromGlobal(global))) return;
    HideArrows();
}

void TfmView::HideArrows()
{
    ImageLeft->hide();
    ImageRight->hide();
}

} // namespace ostra
