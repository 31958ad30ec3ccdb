// A host that ignores every command and shows one fixed picture: the banner drawn away from the
// main window (benchmarks, artwork previews).
#pragma once
#include "banner/BannerHost.h"
#include "platform/Bitmap.h"
#include "viewer/folderlist/BrowseList.h"

namespace ostra {

struct TStillBannerHost : IBannerHost {
    Bitmap view;
    TBrowseList list;
    void BannerRun(const TViewCommand &) override {}
    void BannerPopupMenu(const QPoint &) override {}
    void BannerCloseTips() override {}
    bool BannerViewHidden() override { return false; }
    const Bitmap *BannerViewPicture() override { return &view; }
    QString BannerFetchArchiveFile(int) override { return {}; }
    const TBrowseList &BannerList() override { return list; }
};

} // namespace ostra
