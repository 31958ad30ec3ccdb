// Starting and waiting for a real main window in the tests that drive one.
#pragma once
#include "WindowTestUtil.h"
#include "banner/uViewBanner.h"
#include "common/AppGlobals.h"
#include "viewer/window/uView.h"

#include <QTimer>
#include <memory>

namespace ostra::test {

// Nothing loads, lists or draws thumbnails any more.
inline bool WindowIdle(const TfmView *view)
{
    return view && !view->Busy() && !BannerBusy() && !view->Timer1->isActive();
}

// Replaces `view` (one window at a time) by a window started on `file` (empty: no file) and
// waits until it has shown it.
inline TfmView &StartWindow(std::unique_ptr<TfmView> &view, const QString &file)
{
    view.reset();
    Startup().StartFileName = file;
    view = std::make_unique<TfmView>();
    view->resize(900, 640);
    view->show();
    EXPECT_TRUE(WaitUntil([&view] { return view->Activated(); }));
    EXPECT_TRUE(WaitUntil([&view] { return WindowIdle(view.get()); }));
    return *view;
}

} // namespace ostra::test
