// What the banner asks of the main window.
#include "viewer/view/ImageCC.h"
#include "viewer/window/uView.h"
#include "viewer/window/uViewArchive.h"
#include "viewer/input/uViewInput.h"
#include "viewer/input/uViewMenus.h"

#include <QMenu>

namespace ostra {

// The banner's buttons and thumbnails take the same road as keys and menus.
void TfmView::BannerRun(const TViewCommand &command) { Input->Run(command); }

void TfmView::BannerPopupMenu(const QPoint &screenPos) { Input->Menus().PopupAll(screenPos); }

void TfmView::BannerCloseTips() { tips_->CloseTips(); }

bool TfmView::BannerViewHidden() { return ImageCC1->isHidden(); }

const Bitmap *TfmView::BannerViewPicture() { return &ImageCC1->PictureBitmap(); }

QString TfmView::BannerFetchArchiveFile(int index)
{
    // Only a picture the host has unpacked already is drawn: waiting for one that nobody asked
    // the host for would hold every navigation back while the drawing threads run.
    return FetchArchiveFile(list_, index, false, true, TFetchTiming{40, 0});
}

} // namespace ostra
