#include "slideshow/uSlideShowInstall.h"

#include "common/AppGlobals.h"
#include "slideshow/uSlideShow.h"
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
    // Pictures the show could not decode have left the list; show what is current now when
    // the picture on screen was one of them.
    if (list.Generation() != generation || list.Count() == before) return;
    if (list.IsEmpty()) view.ShowEmptyState();
    else if (list.IndexOf(shown) < 0) {
        list.LimitIndex();
        view.ReloadCurrent();
    }
}

} // namespace ostra
