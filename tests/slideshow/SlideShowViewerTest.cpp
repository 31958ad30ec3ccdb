// F12 in a real main window: the show plays the window's own list with the real codec, and a
// picture it cannot decode leaves the window's list too.
#include "TestFiles.h"
#include "ViewerWindow.h"
#include "codec/uOstraLoadImageDll.h"
#include "slideshow/uSlideShow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace ostra;
using namespace ostra::test;

namespace {

TfmSlideShow *RunningShow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<TfmSlideShow *>(w); s && s->isVisible()) return s;
    return nullptr;
}

bool ShowSettled(TfmSlideShow *&show, int frames)
{
    return WaitUntil([&] {
        show = RunningShow();
        return show && show->FramesDrawn >= frames && !show->FBusy && !show->TransitionRunning();
    }, 60000);
}

TEST(SlideShowFromTheViewer, F12PlaysTheWindowsOwnListAndDropsWhatFails)
{
    if (!OstraImageDllLoaded())
        ASSERT_TRUE(LoadOstraImageDllFrom(BinDir() + QStringLiteral("/OstraImage.so"), nullptr))
            << OstraImageDllError().toStdString();
    const QString dir = SandboxFolder() + QStringLiteral("/f12/");
    QDir().mkpath(dir);
    WritePicture(dir + "a.png", 64, 48, QColor(10, 200, 30));
    QFile broken(dir + "b.png");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    WritePicture(dir + "c.png", 48, 64, QColor(200, 20, 30));

    Startup() = StartupState{};
    std::unique_ptr<TfmView> owner;
    TfmView &view = StartWindow(owner, dir + "c.png");
    ASSERT_EQ(view.BrowseList().Count(), 3);

    QStringList seen;
    QTimer::singleShot(0, [&] {
        TfmSlideShow *show = nullptr;
        if (!ShowSettled(show, 1)) return;
        seen << QString::number(show->FSlideIndex);
        QTest::keyClick(show, Qt::Key_Left); // b.png fails: dropped, c.png moves up and is shown
        if (!ShowSettled(show, 1)) return;
        seen << QString::number(show->FSlideIndex);
        QTest::keyClick(show, Qt::Key_Escape);
    });
    QTest::keyClick(&view, Qt::Key_F12); // returns when the show has closed
    if (RunningShow()) { // keys did not reach it: leave it for the next test
        RunningShow()->MenuExitClick();
        FAIL() << "the slideshow did not close";
    }
    EXPECT_EQ(seen, QStringList({"2", "1"}));
    EXPECT_EQ(view.BrowseList().Entries(), QStringList({dir + "a.png", dir + "c.png"}));
    EXPECT_TRUE(WaitUntil([&] { return WindowIdle(&view); }));
    EXPECT_EQ(view.BrowseList().Current(), dir + "c.png");
    EXPECT_EQ(view.CurrentFile(), dir + "c.png");
}

} // namespace
