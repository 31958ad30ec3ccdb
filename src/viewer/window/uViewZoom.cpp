// The zoom commands of the main window, by the tag of their menu item.
#include "banner/uViewBanner.h"
#include "viewer/view/ImageCC.h"
#include "viewer/input/uViewCommandTable.h"
#include "viewer/window/uView.h"

namespace ostra {

// While a movie is shown, all five fit styles become FitToWindow and only zoom in and out keep
// their own calls; the picture view, the title and the counter are then left untouched.
void TfmView::NFitScreenClick(int tag)
{
    if (flash_->IsShown()) {
        // A movie on show takes the commands itself.
        switch (tag) {
        case ztZoomIn: flash_->ZoomIn(); break;
        case ztZoomOut: flash_->ZoomOut(); break;
        case ztBestFit:
        case ztOriginalSize:
        case ztFitScreen:
        case ztFitWidth:
        case ztFitHeight: flash_->FitToWindow(); break;
        default: break;
        }
        return;
    }
    ImageCC1->BeginUpdate();
    switch (tag) {
    case ztBestFit: ImageCC1->SetViewStyle(ccvsBest); break;
    case ztZoomIn: ImageCC1->ZoomIn(); break;
    case ztZoomOut: ImageCC1->ZoomOut(); break;
    case ztOriginalSize: ImageCC1->ShowActualSize(); break;
    case ztFitScreen: ImageCC1->SetViewStyle(ccvsFitScreen); break;
    case ztFitWidth: ImageCC1->SetViewStyle(ccvsFitWidth); break;
    case ztFitHeight: ImageCC1->SetViewStyle(ccvsFitHeight); break;
    default: break;
    }
    // Runs after the new style is set and before EndUpdate, so the reduced view follows the same
    // style; the title and counter are refreshed only once EndUpdate has run.
    ApplyViewStyleToReduced();
    ImageCC1->EndUpdate(false);
    UpdateTitleAndCounter();
}

void TfmView::ViewStyleChanged()
{
    // The banner may not exist; when it does, it only learns whether the style is best fit.
    if (frmViewBanner) frmViewBanner->FollowViewStyle(ImageCC1->ViewStyle() == ccvsBest);
}

} // namespace ostra
