// Lets the folder list's change bookkeeping draw on the banner: a created file's thumbnail and
// the slot copies after a deletion. Header only, so the banner library needs no viewer code; the
// main window holds one of these beside its banner.
#pragma once
#include "banner/uViewBanner.h"
#include "viewer/folderlist/uQuellShellCtrlsFileList.h"

namespace ostra {

class TBannerSinkAdapter final : public IBannerSink {
public:
    explicit TBannerSinkAdapter(TfrmViewBanner &banner) : banner_(banner) {}

    void RequestThumbnail(int current, int index) override
    {
        // Done at once (nothing to draw, or a Flash placeholder): show it now; otherwise the
        // drawing thread repaints the strip when it ends.
        if (banner_.RequestThumbnail(current, index)) banner_.RepaintBanner();
    }
    void CopySlot(int from, int to) override { banner_.CopySlot(from, to); }

private:
    TfrmViewBanner &banner_;
};

} // namespace ostra
