#include "slideshow/uSlideShowInstall.h"

#include "common/AppGlobals.h"
#include "slideshow/uSlideShow.h"
#include "viewer/uView.h"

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
    // Until the window owns a TBrowseList the show plays a mirror of FileList(), written back
    // afterwards so that dropped pictures leave the viewer's list too.
    TBrowseList list;
    list.Assign(FileList(), FileIndex().load());
    const int before = list.Count();
    StartSlideShow(list, FileIndex().load(), mode, services);
    if (list.Count() != before) {
        FileList() = list.Entries();
        if (FileIndex() >= FileList().size()) FileIndex() = 0;
        if (FileList().isEmpty()) view.ShowEmptyState();
        else view.ReloadCurrent();
    }
}

} // namespace ostra
