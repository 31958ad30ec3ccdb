// What the banner asks of the window that holds it. The main window implements it; tests use a
// small host of their own.
#pragma once
#include <QPoint>
#include <QString>

namespace ostra {

class Bitmap;
class TBrowseList;

class IBannerHost {
public:
    virtual ~IBannerHost() = default;

    // The window's navigation with a direction code: 1 previous, 2 next, index + 7 for a
    // thumbnail. The window ignores it while BannerThreadCount is above 0.
    virtual void BannerNavigate(int code) = 0;
    // The zoom commands by their menu tag: 7 best fit, 8 zoom in, 9 zoom out, 10 original size.
    virtual void BannerZoom(int menuTag) = 0;
    // Rotation by the rotate menu's tag: 1 a quarter turn anticlockwise, 3 clockwise.
    virtual void BannerRotate(int menuTag) = 0;
    virtual void BannerRecycle() = 0;   // move the current file to the recycle bin
    virtual void BannerCopyTo() = 0;    // copy the current file to a folder
    virtual void BannerEdit() {}        // the edit command (the button is hidden)
    virtual void BannerSlideShow() = 0; // start the slideshow on the current picture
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
