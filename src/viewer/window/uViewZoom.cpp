// The zoom commands of the main window, by the tag of their menu item.
#include "banner/uViewBanner.h"
#include "viewer/view/ImageCC.h"
#include "viewer/window/uView.h"

namespace ostra {

void TfmView::NFitScreenClick(int tag)
{
    if (flash_->IsShown()) {
        // A movie on show takes the commands itself.
        switch (tag) {
        case 8: flash_->ZoomIn(); break;
        case 9: flash_->ZoomOut(); break;
        case 7:
        case 10:
        case 11:
        case 12:
        case 13: flash_->FitToWindow(); break;
        default: break;
        }
        return;
    }
    ImageCC1->BeginUpdate();
    switch (tag) {
    case 7: ImageCC1->SetViewStyle(ccvsBest); break;
    case 8: ImageCC1->ZoomIn(); break;
    case 9: ImageCC1->ZoomOut(); break;
    case 10: ImageCC1->ShowActualSize(); break;
    case 11: ImageCC1->SetViewStyle(ccvsFitScreen); break;
    case 12: ImageCC1->SetViewStyle(ccvsFitWidth); break;
    case 13: ImageCC1->SetViewStyle(ccvsFitHeight); break;
    default: break;
    }
    ApplyViewStyleToReduced();
    ImageCC1->EndUpdate(false);
    UpdateTitleAndCounter();
}

void TfmView::ViewStyleChanged()
{
    if (frmViewBanner) frmViewBanner->FollowViewStyle(ImageCC1->ViewStyle() == ccvsBest);
}

} // namespace ostra
