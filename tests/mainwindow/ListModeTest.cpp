// List mode against the test archiver host: pictures come one by one as the host unpacks them,
// and the window falls back to an ordinary list when the host disappears.
#include "ViewerFixture.h"

#include <QFile>
#include <QProcess>

namespace ostra::test {
namespace {

class ListMode : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        source_ = dir_.File(QStringLiteral("source/"));
        archive_ = dir_.File(QStringLiteral("archive/"));
        QDir().mkpath(source_);
        QDir().mkpath(archive_);
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg"}) WritePicture(source_ + name, 32, 24);
    }

    void TearDown() override
    {
        ViewerTest::TearDown();
        if (host_.state() != QProcess::NotRunning) {
            host_.write("quit\n");
            if (!host_.waitForFinished(3000)) host_.kill();
        }
    }

    // Starts the host and returns its window handle.
    uint32_t StartHost()
    {
        log_ = dir_.File(QStringLiteral("host.log"));
        host_.start(BinDir() + QStringLiteral("/archiver_host"),
                    {"--archive", archive_, "--source", source_, "--files", "a.jpg|b.jpg|c.jpg", "--delay", "50",
                     "--log", log_});
        EXPECT_TRUE(host_.waitForStarted(10000));
        uint32_t handle = 0;
        WaitUntil([&] {
            for (const QByteArray &line : ReadAll(log_).split('\n'))
                if (line.startsWith("handle ")) handle = line.mid(7).toUInt();
            return handle != 0;
        }, 10000);
        return handle;
    }

    QString WriteListFile(uint32_t handle, int current)
    {
        return dir_.Write(QStringLiteral("list.txt"),
                          "[archive]\r\nname=t\r\n[files]\r\na.jpg\r\nb.jpg\r\nc.jpg\r\n[param]\r\ncurrent="
                              + QByteArray::number(current) + "\r\nhandle=" + QByteArray::number(handle) + "\r\n");
    }

    QString source_, archive_, log_;
    QProcess host_;
};

TEST_F(ListMode, PicturesComeFromTheHostAndItsDisappearanceEndsListMode)
{
    const uint32_t handle = StartHost();
    ASSERT_NE(handle, 0u);
    // The host unpacked the start picture before it started the viewer.
    ASSERT_TRUE(QFile::copy(source_ + "b.jpg", archive_ + "b.jpg"));
    Startup().ConfigPath = WriteListFile(handle, 1);
    Startup().FromArchiver = 1;

    TfmView &v = Open(archive_ + "b.jpg");
    EXPECT_EQ(List(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(Index(), 1);
    EXPECT_EQ(v.CurrentFile(), archive_ + "b.jpg");
    EXPECT_EQ(Counter(), QStringLiteral(" 2 / 3 "));
    EXPECT_FALSE(v.frmViewBanner->DeleteEnabled());

    // The next picture is asked for and waited for until the host has unpacked it.
    EXPECT_TRUE(Go(2));
    EXPECT_EQ(v.CurrentFile(), archive_ + "c.jpg");
    EXPECT_EQ(v.ImageCC1->PictureBitmap().Width(), 32);
    EXPECT_TRUE(ReadAll(log_).contains(("request 1 2 " + archive_ + "c.jpg").toUtf8()));

    // The host disappears: the next request fails, and the entries it had unpacked become an
    // ordinary list of full paths ("a.jpg" was never unpacked and leaves it).
    host_.write("vanish\n");
    ASSERT_TRUE(host_.waitForFinished(5000));
    EXPECT_TRUE(Go(1));
    EXPECT_TRUE(WaitIdle());
    EXPECT_TRUE(Startup().ConfigPath.isEmpty());
    EXPECT_FALSE(Startup().HostGone);
    EXPECT_EQ(List(), (QStringList{archive_ + "b.jpg", archive_ + "c.jpg"}));
    EXPECT_EQ(v.CurrentFile(), archive_ + "b.jpg");
    EXPECT_EQ(Counter(), QStringLiteral(" 1 / 2 "));

    // From now on it browses like any list.
    EXPECT_TRUE(Go(2));
    EXPECT_EQ(v.CurrentFile(), archive_ + "c.jpg");
}

TEST_F(ListMode, OpeningAFileOutsideTheListEndsListMode)
{
    const uint32_t handle = StartHost();
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(QFile::copy(source_ + "a.jpg", archive_ + "a.jpg"));
    Startup().ConfigPath = WriteListFile(handle, 0);
    Startup().FromArchiver = 1;
    TfmView &v = Open(archive_ + "a.jpg");
    ASSERT_EQ(Counter(), QStringLiteral(" 1 / 3 "));

    v.OpenPath(source_ + "c.jpg", false);
    EXPECT_TRUE(WaitIdle());
    EXPECT_TRUE(Startup().ConfigPath.isEmpty());
    EXPECT_EQ(v.CurrentFile(), source_ + "c.jpg");
    EXPECT_EQ(List().size(), 3);
    EXPECT_EQ(Counter(), QStringLiteral(" 3 / 3 "));
    EXPECT_TRUE(v.frmViewBanner->DeleteEnabled());
}

TEST_F(ListMode, InvalidListFileOpensTheStartPictureByItsPath)
{
    ASSERT_TRUE(QFile::copy(source_ + "b.jpg", archive_ + "b.jpg"));
    Startup().ConfigPath = dir_.Write(QStringLiteral("list.txt"), "a.jpg\r\nb.jpg\r\n"); // no [files]
    TfmView &v = Open(archive_ + "b.jpg");
    EXPECT_TRUE(Startup().ConfigPath.isEmpty());
    EXPECT_EQ(v.CurrentFile(), archive_ + "b.jpg");
    EXPECT_EQ(Counter(), QStringLiteral(" 1 / 1 "));
}

} // namespace
} // namespace ostra::test
