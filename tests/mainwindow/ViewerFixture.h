// A real main window on the offscreen platform, fed with small pictures written by the tests.
#pragma once
#include "TestFiles.h"
#include "ViewerWindow.h"
#include "banner/uViewBanner.h"
#include "codec/uOstraLoadImageDll.h"
#include "common/AppGlobals.h"
#include "common/uQuellMirelLib.h"
#include "viewer/view/ImageCC.h"
#include "viewer/window/uView.h"

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']'; }

namespace ostra::test {

class ViewerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (OstraImageDllLoaded()) return;
        ASSERT_TRUE(LoadOstraImageDllFrom(BinDir() + QStringLiteral("/OstraImage.so"), nullptr))
            << OstraImageDllError().toStdString();
    }

    void SetUp() override { ResetProgramState(); }

    void TearDown() override
    {
        view_.reset();
        SetMessageBoxHook(nullptr);
        ResetProgramState();
    }

    static void ResetProgramState()
    {
        Startup() = StartupState{};
        PictureModified = false;
        AppClosing = false;
        DecodeAbort = false;
    }

    // Starts the window on `file` (empty: no file) and waits until it has shown it.
    TfmView &Open(const QString &file) { return StartWindow(view_, file); }

    bool WaitIdle(int ms = 20000)
    {
        return WaitUntil([this] { return WindowIdle(view_.get()); }, ms);
    }

    // Runs a navigation once the banner lets it through, then waits for the load.
    bool Go(int code)
    {
        EXPECT_TRUE(WaitIdle());
        const bool started = view_->Navigate(code);
        EXPECT_TRUE(WaitIdle());
        return started;
    }

    QString Counter() const { return view_->ImgInfo->text(); }
    int Index() const { return view_ ? view_->BrowseList().Index() : -1; }
    QStringList List() const { return view_ ? view_->BrowseList().Entries() : QStringList(); }

    TempFolder dir_;
    std::unique_ptr<TfmView> view_;
};

} // namespace ostra::test
