// What the banner asks of the window that holds it. The main window implements it; tests use a
// small host of their own.
#pragma once
#include "viewer/input/uViewCommandTable.h"

#include <QPoint>
#include <QString>

namespace ostra {

class Bitmap;
class TBrowseList;

class IBannerHost {
public:
    virtual ~IBannerHost() = default;

    // A button's or a thumbnail's command, run the way a key or a menu item runs it. A
    // thumbnail navigates with its list index + ncThumbnailBase; the window ignores navigation
    // while BannerThreadCount is above 0.
    virtual void BannerRun(const TViewCommand &command) = 0;
    // Pops up the main menu with its top left corner at this screen point.
    virtual void BannerPopupMenu(const QPoint &screenPos) = 0;
    // Closes the tips window when it is open.
    virtual void BannerCloseTips() = 0;

    // The current slot: when the view control is hidden a Flash movie is shown; otherwise the
    // view's picture as a 24-bit bitmap (may be null or empty), read under its canvas lock.
    virtual bool BannerViewHidden() = 0;
    virtual const Bitmap *BannerViewPicture() = 0;

    // The window's browsing list, read on the window thread.
    virtual const TBrowseList &BannerList() = 0;

    // List mode: the unpacked file of entry `index` (FetchArchiveFile with ask unset and wait
    // set). Called on the thumbnail worker's thread.
    virtual QString BannerFetchArchiveFile(int index) = 0;
};

} // namespace ostra
