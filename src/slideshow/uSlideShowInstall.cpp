#include "slideshow/uSlideShowInstall.h"

#include "common/AppGlobals.h"
#include "slideshow/uSlideShow.h"
#include "banner/uViewBanner.h"
#include "viewer/window/uView.h"

namespace ostra {

void InstallSlideShow(TfmView &view)
{
    TfmView *window = &view;
    view.OnSlideShow = [window] { BtnSlideClick(*window); };
}

void BtnSlideClick(TfmView &view)
{
    TSlideShowServices services = DefaultSlideShowServices();
    services.Owner = &view;
    const int mode = Startup().ConfigPath.isEmpty() ? 0 : 2;
    TBrowseList &list = view.BrowseList();
    const uint64_t generation = list.Generation();
    const int before = list.Count();
    const QString shown = list.Current();
    StartSlideShow(list, list.Index(), mode, services);
    // Pictures the show could not decode have left the list: show the same picture again at
    // its new position (or what took the position) so the counter and the strip follow.
    if (list.Generation() != generation || list.Count() == before) return;
    if (list.IsEmpty()) {
        view.ShowEmptyState();
        return;
    }
    const int at = list.IndexOf(shown);
    if (view.frmViewBanner) view.frmViewBanner->ResetDrawnIndex(); // its thumbnails are by position
    view.ShowEntry(at >= 0 ? at : list.LimitIndex());
}

} // namespace ostra
