// FetchArchiveFile against a real archiver host process: pictures are asked for and arrive one
// by one; when the host is gone or a picture never comes, the not-available path stands in.
#include "viewer/window/uViewArchive.h"
#include "viewer/folderlist/BrowseList.h"

#include "StartupProcess.h"
#include "common/AppGlobals.h"

#include <QElapsedTimer>

using namespace ostra;
using namespace ostra::test;

namespace {

class ArchiveFetchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : {"a.jpg", "b.jpg", "sub/c.jpg"})
            sandbox_.Files().Write(QStringLiteral("src/") + QLatin1String(name), QByteArray("picture ") + name);
        archive_ = sandbox_.Files().File(QStringLiteral("arc")) + QStringLiteral("/");
        Startup() = StartupState{};
        Startup().ArchiveFolder = archive_;
        list_.Assign({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("sub/c.jpg")}, 0);
        AppClosing = false;
    }
    void TearDown() override
    {
        Startup() = StartupState{};
        list_.Clear();
        AppClosing = false;
    }

    // Starts the host without a viewer and takes its handle as HostWindow.
    QProcess *StartHost(const QStringList &extra)
    {
        QStringList args{"--archive", archive_, "--source", sandbox_.Files().File("src"),
                         "--files", "a.jpg|b.jpg|sub/c.jpg", "--delay", "150",
                         "--log", sandbox_.Files().File("host.log")};
        QProcess *host = sandbox_.Start(BinDir() + QStringLiteral("/archiver_host"), args + extra, "host");
        EXPECT_TRUE(WaitForLine(sandbox_.Files().File("host.log"), "handle ", 20000, true));
        for (const QString &l : ReadLines(sandbox_.Files().File("host.log")))
            if (l.startsWith("handle ")) Startup().HostWindow = l.mid(7).toUInt();
        EXPECT_NE(Startup().HostWindow, 0u);
        return host;
    }

    QString HostLog() const { return sandbox_.Files().File("host.log"); }

    ProcessSandbox sandbox_;
    QString archive_;
    TBrowseList list_;
};

} // namespace

TEST_F(ArchiveFetchTest, PicturesArriveOneByOneThenTheHostDisappears)
{
    QProcess *host = StartHost({});
    const QString notAvailable = archive_ + QStringLiteral("0");

    for (int i : {1, 2}) {
        const QString expected = archive_ + list_.At(i);
        EXPECT_FALSE(QFile::exists(expected));
        const QString path = FetchArchiveFile(list_, i, true, true);
        EXPECT_EQ(path, expected);
        EXPECT_EQ(ReadAll(path), QByteArray("picture ") + list_.At(i).toUtf8());
        EXPECT_TRUE(HasLine(HostLog(), QStringLiteral("request 1 %1 %2").arg(i).arg(expected)));
    }
    EXPECT_FALSE(Startup().HostGone);

    // Without asking and waiting: there or not there.
    EXPECT_EQ(FetchArchiveFile(list_, 1, false, false), archive_ + QStringLiteral("b.jpg"));
    EXPECT_EQ(FetchArchiveFile(list_, 0, false, false), notAvailable);
    // Indexes outside the list never reach the host.
    EXPECT_EQ(FetchArchiveFile(list_, 3, true, true), notAvailable);
    EXPECT_EQ(FetchArchiveFile(list_, -1, false, false), notAvailable);

    host->write("vanish\n");
    host->waitForBytesWritten(5000);
    ASSERT_TRUE(EndsWith(host, 0));
    EXPECT_FALSE(IsWindow(Startup().HostWindow));

    QElapsedTimer t;
    t.start();
    EXPECT_EQ(FetchArchiveFile(list_, 0, true, true), archive_ + QStringLiteral("a.jpg"));
    EXPECT_TRUE(Startup().HostGone);
    EXPECT_LT(t.elapsed(), 2000); // no waiting for a host that is gone
    EXPECT_EQ(FetchArchiveFile(list_, 0, false, false), notAvailable);
}

TEST_F(ArchiveFetchTest, HostThatAnswersButNeverUnpacksRunsOutOfRounds)
{
    StartHost({"--no-unpack"});
    const TFetchTiming quick{10, 20};
    EXPECT_EQ(FetchArchiveFile(list_, 1, true, true, quick), archive_ + QStringLiteral("0"));
    EXPECT_FALSE(Startup().HostGone);

    // Closing ends the wait at once, with the path as it was.
    AppClosing = true;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(FetchArchiveFile(list_, 2, true, true), archive_ + QStringLiteral("sub/c.jpg"));
    EXPECT_LT(t.elapsed(), 2000);
}

TEST_F(ArchiveFetchTest, RefusingHostCountsAsGone)
{
    StartHost({"--answer", "0"});
    EXPECT_EQ(SendHostRequest(1, 0, QStringLiteral("x")), -1);
    EXPECT_EQ(FetchArchiveFile(list_, 1, true, true), archive_ + QStringLiteral("b.jpg"));
    EXPECT_TRUE(Startup().HostGone);
    Startup().HostWindow = 0;
    EXPECT_EQ(SendHostRequest(1, 0, QStringLiteral("x")), 0);
}
