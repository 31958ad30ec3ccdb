// Closing the window while a folder listing hangs (a dead network mount): the process ends after
// three seconds instead of waiting for ever.
#include "ViewerFixture.h"
#include "viewer/folderlist/uQuellShellCtrlsFileList.h"

#include <QApplication>
#include <QDir>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace ostra::test {
namespace {

// Hangs the list builder's thread the way a dead mount does (up to a minute, so that a test
// that fails ends); the window thread passes.
class THangingWatch final : public IFolderWatch {
public:
    void SetPath(const QString &) override { Hang(); }
    void SetActive(bool) override { Hang(); }

private:
    static void Hang()
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) return;
        QThread::sleep(60);
    }
};

using ClosingDeathTest = ViewerTest;

TEST_F(ClosingDeathTest, ListingStuckOnADeadMountEndsTheProcessThreeSecondsAfterClosing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString first = WritePicture(dir_.File("a.jpg"), 32, 24);
    QDir(dir_.Path()).mkdir("other");
    const QString elsewhere = WritePicture(dir_.File("other/b.jpg"), 32, 24);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EXIT(
        {
            TfmView &v = Open(first);
            v.SetFolderWatch(std::make_unique<THangingWatch>());
            v.OpenPath(elsewhere, false); // a new folder: its listing starts and hangs
            QThread::msleep(200);
            v.close();
            view_.reset();
            std::fprintf(stderr, "the window waited for the listing\n");
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
    const auto elapsed = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(elapsed, std::chrono::milliseconds(3000));
    EXPECT_LT(elapsed, std::chrono::milliseconds(30000));
}

} // namespace
} // namespace ostra::test
