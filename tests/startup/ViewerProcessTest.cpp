// Real viewer processes: the hand-off of a second start, the 800 ms guard, "/uninstall",
// names too long for the record, the archiver host's list mode and close command, and closing
// by signal with the window settings saved.
#include "StartupProcess.h"

#include <QUrl>
#include "platform/WindowEndpoint.h"
#include "viewer/window/uViewHandOff.h"

#include <QDir>
#include <QStringDecoder>

#include <csignal>

using namespace ostra;
using namespace ostra::test;

namespace {

// Class name the viewer window is looked up by.
const QString kClass = QStringLiteral("OstraMirelCorvoYS.UnicodeClass");

class ViewerProcessTest : public ::testing::Test {
protected:
    // A first viewer, running and reachable.
    QProcess *StartFirst(const QStringList &args = {})
    {
        QProcess *p = sandbox_.StartViewer(args, "first");
        // Waiting for the "created" trace line first keeps FindWindowByClass from looking before
        // the window exists.
        EXPECT_TRUE(WaitForLine(sandbox_.Trace("first"), "created ", 20000, true));
        EXPECT_NE(FindWindowByClass(kClass), 0u);
        // With a file argument, also wait until that file was opened, so each test starts from a
        // window already showing its own file.
        if (!args.isEmpty()) {
            EXPECT_TRUE(WaitForLine(sandbox_.Trace("first"), "open-path " + args.first()));
        }
        return p;
    }

    // Builds a record with only the file name set and resizes it to size, which cuts it or pads it
    // with zeros to make wrong-sized records; the viewer's own handle goes as the sender argument,
    // and the viewer's reply is returned.
    std::optional<int32_t> SendHandOff(const QString &file, int size = kHandOffRecordSize)
    {
        THandOffRecord r;
        r.FileName = file;
        QByteArray bytes = EncodeHandOffRecord(r);
        bytes.resize(size, '\0');
        const WindowHandle w = FindWindowByClass(kClass);
        return SendWindowMessage(w, WM_COPYDATA, w, kCopyDataHandOff, bytes, 5000);
    }

    QString Picture(const QString &name) { return sandbox_.Files().Write(name, TinyPng()); }

    // The settings are expected as UTF-16LE behind an FF FE mark with CRLF line ends; without the
    // mark an empty list comes back, which callers treat as a failure, and the empty piece after
    // the final CRLF is dropped.
    QStringList SettingsLines()
    {
        const QByteArray bytes = ReadAll(sandbox_.SettingsFile());
        if (!bytes.startsWith("\xFF\xFE")) return {};
        QStringDecoder utf16(QStringDecoder::Utf16LE);
        QString text = utf16(bytes.mid(2));
        QStringList lines = text.split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }

    // Sets the runtime and configuration folders for every process the test starts, and kills
    // those still running when the test ends.
    ProcessSandbox sandbox_;
};

} // namespace

TEST_F(ViewerProcessTest, SecondStartHandsOffItsFileAndEnds)
{
    const QString one = Picture("one.png"), two = Picture("two 图.png");
    QProcess *first = StartFirst({one});

    QProcess *second = sandbox_.StartViewer({two}, "second");
    EXPECT_TRUE(EndsWith(second, 0, 10000));
    EXPECT_TRUE(HasLine(sandbox_.Trace("second"), "handoff-sent 1"));
    // A timeout of 0 still reads the trace once, because WaitForLine loops with do-while, so this
    // checks that the second start never created a window.
    EXPECT_FALSE(WaitForLine(sandbox_.Trace("second"), "created", 0, true));
    EXPECT_TRUE(WaitForLine(sandbox_.Trace("first"), "open-path " + two, 5000));
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(ViewerProcessTest, AFileUriIsOpenedAndHandedOffAsItsPath)
{
    // What a file manager passes for "open with": the first start opens the file itself, a
    // second start hands the path (not the URI) to it.
    const QString one = Picture("one.png"), two = Picture("two 图.png");
    // QUrl::fromLocalFile percent-escapes the space and the non-ASCII character, so the argument
    // is pure ASCII and the viewer has to turn it back into the path it logs.
    const auto uri = [](const QString &path) { return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()); };
    QProcess *first = sandbox_.StartViewer({uri(one)}, "first");
    ASSERT_TRUE(WaitForLine(sandbox_.Trace("first"), "open-path " + one, 20000));
    QProcess *second = sandbox_.StartViewer({uri(two)}, "second");
    EXPECT_TRUE(EndsWith(second, 0, 10000));
    EXPECT_TRUE(WaitForLine(sandbox_.Trace("first"), "open-path " + two, 5000));
    // The "loaded" line shows the handed-off path was read as a picture, not only logged.
    EXPECT_TRUE(WaitForLine(sandbox_.Trace("first"), "loaded " + two, 10000, true));
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(ViewerProcessTest, HandOffWithin800msIsAcknowledgedAndDropped)
{
    QString p[5];
    for (int i = 0; i < 5; ++i) p[i] = Picture(QStringLiteral("p/%1.png").arg(i));
    StartFirst({p[0]});

    // Two hand-offs back to back: both are answered 1, but the second arrives within 800 ms of the
    // first and is not opened.
    EXPECT_EQ(SendHandOff(p[1]), 1);
    EXPECT_EQ(SendHandOff(p[2]), 1); // acknowledged...
    // Waits past the 800 ms guard before reading the trace.
    QThread::msleep(1000);
    const QStringList lines = ReadLines(sandbox_.Trace("first"));
    EXPECT_TRUE(lines.contains("open-path " + p[1]));
    EXPECT_TRUE(lines.contains("handoff-dropped"));
    EXPECT_FALSE(lines.contains("open-path " + p[2])); // ...and dropped

    // A refused record (wrong size) answers 0, and the guard still runs out after it.
    EXPECT_EQ(SendHandOff(p[3], kHandOffRecordSize - 1), 0);
    QThread::msleep(1000);
    EXPECT_EQ(SendHandOff(p[4]), 1);
    EXPECT_TRUE(WaitForLine(sandbox_.Trace("first"), "open-path " + p[4], 5000));
}

TEST_F(ViewerProcessTest, TwoStartsTogetherBothEndAndOneIsShown)
{
    StartFirst({Picture("first.png")});
    const QString a = Picture("a.png"), b = Picture("b.png");
    // Both starts run at once, so whichever reaches the first window later may land inside its 800
    // ms guard.
    QProcess *pa = sandbox_.StartViewer({a}, "a");
    QProcess *pb = sandbox_.StartViewer({b}, "b");
    EXPECT_TRUE(EndsWith(pa, 0, 10000));
    EXPECT_TRUE(EndsWith(pb, 0, 10000));
    // Gives the first viewer time to log what it did with both records before the trace is read.
    QThread::msleep(300);
    const QStringList lines = ReadLines(sandbox_.Trace("first"));
    const bool openedA = lines.contains("open-path " + a), openedB = lines.contains("open-path " + b);
    // Both starts were acknowledged. When they arrived within 800 ms, only the first was shown.
    EXPECT_TRUE(openedA || openedB);
    if (lines.contains("handoff-dropped")) {
        // A dropped record means exactly one of the two pictures was opened, never both and never
        // neither.
        EXPECT_NE(openedA, openedB);
    }
}

TEST_F(ViewerProcessTest, WhileTheOpenDialogShowsASecondStartOpensItsOwnWindow)
{
    StartFirst(); // no file: the open dialog comes up at first activation
    ASSERT_TRUE(WaitForLine(sandbox_.Trace("first"), "open-dialog"));
    QThread::msleep(300);
    const QString pic = Picture("late.png");
    // While the dialog is up the first viewer answers 0 and logs "handoff-refused", so the second
    // start shows the picture itself and keeps running.
    QProcess *second = sandbox_.StartViewer({pic}, "second");
    EXPECT_TRUE(WaitForLine(sandbox_.Trace("second"), "open-path " + pic));
    EXPECT_TRUE(HasLine(sandbox_.Trace("second"), "handoff-sent 0"));
    EXPECT_TRUE(HasLine(sandbox_.Trace("first"), "handoff-refused"));
    EXPECT_EQ(second->state(), QProcess::Running);
}

TEST_F(ViewerProcessTest, UninstallAloneShowsNoWindow)
{
    StartFirst({Picture("first.png")}); // it must not be handed anything
    // "/UnInstall" shows the switch is matched without regard to case; alone it makes the process
    // log only "uninstall" and exit 0, and nothing reaches the first viewer.
    QProcess *p = sandbox_.StartViewer({"/UnInstall"}, "uninstall");
    EXPECT_TRUE(EndsWith(p, 0, 10000));
    EXPECT_EQ(ReadLines(sandbox_.Trace("uninstall")), QStringList{"uninstall"});
    QThread::msleep(200);
    EXPECT_EQ(ReadLines(sandbox_.Trace("first")).filter("open-path").size(), 1);
}

TEST_F(ViewerProcessTest, NameLongerThanTheRecordOpensItsOwnWindow)
{
    StartFirst({Picture("first.png")});
    QString rel;
    while (rel.size() < 300) rel += QString(60, QLatin1Char('d')) + QStringLiteral("/");
    // The loop adds 61-character folder names until the relative path reaches 300 characters, five
    // of them or 305 in all, so the full name is well over the 260 units of a record slot.
    const QString longName = Picture(rel + QStringLiteral("picture.png"));
    ASSERT_GT(longName.size(), 260);

    QProcess *second = sandbox_.StartViewer({longName}, "second");
    EXPECT_TRUE(WaitForLine(sandbox_.Trace("second"), "open-path " + longName));
    // A name over 260 units does not fit the record, so the second start logs that it skipped the
    // hand-off and shows the picture itself.
    EXPECT_TRUE(HasLine(sandbox_.Trace("second"), "handoff-skipped-long-name"));
    QThread::msleep(300);
    EXPECT_EQ(ReadLines(sandbox_.Trace("first")).filter("open-path").size(), 1);
    EXPECT_EQ(second->state(), QProcess::Running);
    ::kill(static_cast<pid_t>(second->processId()), SIGTERM);
    // SIGTERM is handled as a normal close, with exit code 0.
    EXPECT_TRUE(EndsWith(second, 0));
}

TEST_F(ViewerProcessTest, SignalClosesNormallyAndSavesTheWindowSettings)
{
    // Foreign lines survive; keys come back in lower case and in the written order.
    sandbox_.Files().Write("seed", "");
    // The settings folder does not exist yet in the fresh configuration folder, so it is made
    // before seeding.
    QDir().mkpath(QFileInfo(sandbox_.SettingsFile()).absolutePath());
    QFile seed(sandbox_.SettingsFile());
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    // Seeded as 8-bit text without a mark; the checks below expect the viewer to rewrite it as
    // UTF-16LE while keeping the comment, the foreign section and the existing keys.
    seed.write("; kept\r\n[Mirel]\r\nWidth=700\r\nHeight=500\r\nViewExif=1\r\n[Other]\r\nx=y\r\n");
    seed.close();

    QProcess *p = StartFirst({Picture("first.png")});
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    EXPECT_TRUE(EndsWith(p, 0));
    const QStringList trace = ReadLines(sandbox_.Trace("first"));
    EXPECT_TRUE(trace.contains("closed"));
    EXPECT_TRUE(trace.contains("saved"));

    const QStringList lines = SettingsLines();
    ASSERT_FALSE(lines.isEmpty()) << "settings file is not UTF-16LE";
    EXPECT_EQ(lines.first(), "; kept");
    EXPECT_TRUE(lines.contains("x=y"));
    const qsizetype mirel = lines.indexOf("[Mirel]");
    ASSERT_GE(mirel, 0);
    EXPECT_EQ(lines.at(mirel + 1), "width=700");
    EXPECT_EQ(lines.at(mirel + 2), "height=500");
    EXPECT_EQ(lines.at(mirel + 3), "viewexif=1");
    // After the three seeded keys come four written by the viewer, in this order: maxed, left,
    // top, quality.
    const QStringList rest = lines.mid(mirel + 4, 4);
    ASSERT_EQ(rest.size(), 4);
    EXPECT_EQ(rest.at(0), "maxed=0");
    EXPECT_TRUE(rest.at(1).startsWith("left="));
    EXPECT_TRUE(rest.at(2).startsWith("top="));
    EXPECT_EQ(rest.at(3), "quality=3");
}

TEST_F(ViewerProcessTest, CloseMessageClosesTheWindow)
{
    QProcess *p = StartFirst({Picture("first.png")});
    // The close message is answered 0, and the viewer still saves its settings on the way out.
    EXPECT_EQ(SendWindowMessage(FindWindowByClass(kClass), WM_OSTRA_CLOSE, 0, 0, {}, 5000), 0);
    EXPECT_TRUE(EndsWith(p, 0));
    EXPECT_TRUE(HasLine(sandbox_.Trace("first"), "saved"));
}

namespace {

class HostedViewerTest : public ViewerProcessTest {
protected:
    void SetUp() override
    {
        // shade += 60 gives the three pictures red values 60, 120 and 180, so no two are alike.
        int shade = 0;
        for (const char *name : {"a.png", "b.png", "c.png"})
            sandbox_.Files().Write(QStringLiteral("src/") + QLatin1String(name), TinyPng(qRgb(shade += 60, 90, 90)));
        archive_ = sandbox_.Files().File("arc") + QStringLiteral("/");
    }

    QProcess *StartHost(const QStringList &extra)
    {
        // The host gets the three names with current index 1, so the viewer's start picture is
        // b.png.
        QStringList args{"--archive", archive_, "--source", sandbox_.Files().File("src"),
                         "--files", "a.png|b.png|c.png", "--current", "1",
                         "--viewer", BinDir() + "/ostraview", "--log", HostLog()};
        // The viewer inherits the host's environment, and so its event log "first".
        return sandbox_.Start(BinDir() + QStringLiteral("/archiver_host"), args + extra, "first");
    }

    // Reads the host's handle from its "handle N" log line; 0 while that line has not been written
    // yet.
    WindowHandle HostHandle()
    {
        for (const QString &l : ReadLines(HostLog()))
            if (l.startsWith("handle ")) return l.mid(7).toUInt();
        return 0;
    }

    QString HostLog() const { return sandbox_.Files().File("host.log"); }
    QString archive_;
};

} // namespace

TEST_F(HostedViewerTest, ListModeStartReadsTheListAndTheHostClosesIt)
{
    QProcess *host = StartHost({"--split-from"});
    ASSERT_TRUE(WaitForLine(sandbox_.Trace("first"), "open-name b.png"));
    // The expected numbers match the host's three names, its current index 1 and its handle.
    EXPECT_TRUE(HasLine(sandbox_.Trace("first"), QStringLiteral("list 3 1 %1").arg(HostHandle())));
    EXPECT_TRUE(QFile::exists(archive_ + "b.png")); // the host unpacked the start picture
    // Showing the start picture asks the host for it by its index in the list.
    EXPECT_TRUE(WaitForLine(HostLog(), "request 1 1 " + archive_ + "b.png"));

    // A close command from anyone but the host is ignored.
    const WindowHandle viewer = FindWindowByClass(kClass);
    // Sent with 12345 as the sender instead of the host's handle: the message is still answered 1,
    // yet no "host-close" may follow.
    EXPECT_EQ(SendWindowMessage(viewer, WM_COPYDATA, 12345, kCopyDataHostClose, EncodeHostCloseCommand(), 5000), 1);
    QThread::msleep(900); // past the hand-off guard
    EXPECT_FALSE(HasLine(sandbox_.Trace("first"), "host-close"));

    host->write("close\n");
    host->waitForBytesWritten(5000);
    EXPECT_TRUE(WaitForLine(HostLog(), QStringLiteral("close-sent %1 1").arg(viewer)));
    EXPECT_TRUE(WaitForLine(HostLog(), "viewer-exit 0 normal"));
    EXPECT_TRUE(EndsWith(host, 0));
    EXPECT_TRUE(HasLine(sandbox_.Trace("first"), "saved"));
}

TEST_F(HostedViewerTest, SinglePictureStartTellsTheHostAndHandsOffReportBack)
{
    QProcess *host = StartHost({"--mode", "handle"});
    const QString start = archive_ + "b.png";
    // At creation the viewer sends the host a kind-1 request for its start file.
    ASSERT_TRUE(WaitForLine(HostLog(), "request 1 0 " + start));
    EXPECT_TRUE(WaitForLine(sandbox_.Trace("first"), "open-path " + start));

    // A second start from the same host: the running window opens it and reports kind 2.
    const QString other = sandbox_.Files().Write("arc/c.png", TinyPng());
    // The same switches a second start from the archiver carries: the file, "/h" with the host's
    // handle, and "/fromCorvozip".
    QProcess *second = sandbox_.StartViewer({other, "/h", QString::number(HostHandle()), "/fromCorvozip"}, "second");
    EXPECT_TRUE(EndsWith(second, 0, 10000));
    EXPECT_TRUE(WaitForLine(sandbox_.Trace("first"), "open-path " + other));
    EXPECT_TRUE(WaitForLine(HostLog(), "request 2 0 " + other));

    // Within 800 ms of the hand-off the close command would be acknowledged and dropped.
    QThread::msleep(900);
    host->write("close\n");
    host->waitForBytesWritten(5000);
    EXPECT_TRUE(WaitForLine(HostLog(), "viewer-exit 0 normal"));
    EXPECT_TRUE(EndsWith(host, 0));
}

TEST_F(ViewerProcessTest, WithoutTheCodecLibraryNoWindowOpensAndSettingsAreStillSaved)
{
    // A copy of the program in a folder without OstraImage.so beside it.
    const QString lonely = sandbox_.Files().File("lonely/ostraview");
    QDir().mkpath(QFileInfo(lonely).absolutePath());
    ASSERT_TRUE(QFile::copy(BinDir() + "/ostraview", lonely));
    QProcess *p = sandbox_.Start(lonely, {Picture("a.png")}, "first");
    ASSERT_TRUE(WaitForLine(sandbox_.Trace("first"), "codec-failed", 20000, true));
    QThread::msleep(300);
    EXPECT_EQ(p->state(), QProcess::Running); // the message is showing
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    EXPECT_TRUE(EndsWith(p, 0));
    const QStringList trace = ReadLines(sandbox_.Trace("first"));
    EXPECT_TRUE(trace.contains("saved"));
    EXPECT_TRUE(trace.filter("open-path").isEmpty()); // never shown, never activated
    // quality=3 is written here too, although no window was ever shown.
    EXPECT_TRUE(SettingsLines().contains("quality=3"));
}

TEST(ViewerVersion, VersionAnswersWithoutADisplayAndNamesADevelopmentBuild)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // All three variables are removed so that "--version" has to answer with no display platform
    // at all.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(test::BinDir() + QStringLiteral("/ostraview"), {QStringLiteral("--version")});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.startsWith(QStringLiteral("ostraview "))) << out.toStdString();
    // Tests are built with the repository's key.
    EXPECT_TRUE(out.contains(QStringLiteral("(development build)"))) << out.toStdString();
}
