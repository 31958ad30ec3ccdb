#include "slideshow/BrowseListStub.h"

#include "common/AppGlobals.h"
#include "viewer/uViewArchive.h"

namespace ostra {

QString FetchArchiveFile(const TBrowseList &list, int index, bool ask, bool wait)
{
    (void)list; // the stand-in list mirrors FileList() while a show runs
    return FetchArchiveFile(index, ask, wait);
}

} // namespace ostra
