// The main window follows its folder while other programs (cp, mv, rm run as real processes)
// change it: the browsing list, the position, the picture on show and the counter.
#include "../mainwindow/ViewerFixture.h"
#include "shell/uOstraShellNotify.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace ostra::test {

namespace {

// Fixture for tests that watch the folder "shown" while shell commands change it, with "other" and
// "card" as its siblings.
class FolderWatchWindow : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        // The watched folder. The scripts reach "../card" and "../other" from it, so all three
        // folders must share one parent.
        folder_ = dir_.File(QStringLiteral("shown"));
        QDir().mkpath(folder_);
        QDir().mkpath(dir_.File(QStringLiteral("other")));
        QDir().mkpath(dir_.File(QStringLiteral("card")));
    }
    QString In(const QString &name) const { return folder_ + QLatin1Char('/') + name; }
    // Writes each name in the watched folder and returns the full paths in the given order. The
    // red part of each colour grows by 30 per file, so no two pictures are alike.
    QStringList Pictures(const QStringList &names)
    {
        QStringList files;
        int i = 0;
        for (const QString &name : names) files << WritePicture(In(name), 64, 48, QColor(30 * i++, 120, 200));
        return files;
    }
    void Shell(const QString &script)
    {
        QProcess p;
        p.setWorkingDirectory(folder_);
        // The script runs under /bin/sh -c with the watched folder as its working directory, so
        // plain names in it refer to that folder.
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
        ASSERT_TRUE(p.waitForFinished(60000));
        // A non-zero exit fails the test and shows what the script wrote to stderr.
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    // Waits until the list is `expected` and the window has settled.
    void ExpectList(const QStringList &expected)
    {
        // Waits up to 15 s for the browsing list. On a timeout the message shows the list as it
        // stands, joined with '|'.
        EXPECT_TRUE(WaitUntil([&] { return List() == expected; }, 15000)) << List().join(QLatin1Char('|')).toStdString();
        // Checks of the position and the counter must only come after the window has settled, not
        // just once the list matches.
        EXPECT_TRUE(WaitIdle());
    }

    QString folder_;
};

} // namespace

TEST_F(FolderWatchWindow, ACameraCopyAppearsOnceEachInNameOrderAndTheCounterFollows)
{
    const QStringList start = Pictures({QStringLiteral("a.jpg")});
    TfmView &v = Open(start.at(0));
    ASSERT_EQ(Counter(), QStringLiteral(" 1 / 1 "));
    QStringList expected = start;
    QString names;
    // The names IMG_200.JPG to IMG_209.JPG all have the same width, so their text order matches
    // their number order. Each one follows a.jpg in the expected list.
    for (int i = 0; i < 10; ++i) {
        const QString name = QStringLiteral("IMG_%1.JPG").arg(200 + i);
        WritePicture(dir_.File(QStringLiteral("card/") + name), 640, 480, QColor(20 * i, 80, 40));
        names += QLatin1Char(' ') + name;
        expected << In(name);
    }
    // Each name in `names` starts with a space, so the script reads "for f in IMG_200.JPG …
    // IMG_209.JPG; do cp ../card/$f .; done". Each copy is a separate change.
    Shell(QStringLiteral("for f in%1; do cp ../card/$f .; done").arg(names));
    ExpectList(expected);
    // The new files must not move the view: it stays on a.jpg, and only the total in the counter
    // grows.
    EXPECT_EQ(v.CurrentFile(), start.at(0));
    EXPECT_EQ(Counter(), QStringLiteral(" 1 / 11 "));
    EXPECT_TRUE(Go(2)); // next
    EXPECT_EQ(v.CurrentFile(), In(QStringLiteral("IMG_200.JPG")));
    EXPECT_EQ(Counter(), QStringLiteral(" 2 / 11 "));
}

TEST_F(FolderWatchWindow, RenamingTheShownPictureKeepsItsPlaceUnderTheNewName)
{
    const QStringList files = Pictures({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
    TfmView &v = Open(files.at(1));
    Shell(QStringLiteral("mv b.jpg b2.jpg"));
    // The renamed file keeps its place between a.jpg and c.jpg, so the zero-based index stays 1.
    ExpectList({files.at(0), In(QStringLiteral("b2.jpg")), files.at(2)});
    EXPECT_EQ(Index(), 1);
    EXPECT_EQ(v.CurrentFile(), In(QStringLiteral("b2.jpg")));
    EXPECT_EQ(v.windowTitle(), QStringLiteral("b2.jpg - Ostra看图"));
    EXPECT_EQ(Counter(), QStringLiteral(" 2 / 3 "));
}

TEST_F(FolderWatchWindow, DeletingTheShownPictureAndANeighbour)
{
    const QStringList files = Pictures({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg"),
                                        QStringLiteral("d.jpg")});
    TfmView &v = Open(files.at(1));
    Shell(QStringLiteral("rm c.jpg"));
    // Deleting the neighbour after the shown picture leaves the view on b.jpg at the same place.
    ExpectList({files.at(0), files.at(1), files.at(3)});
    EXPECT_EQ(v.CurrentFile(), files.at(1));
    EXPECT_EQ(Counter(), QStringLiteral(" 2 / 3 "));

    Shell(QStringLiteral("rm b.jpg"));
    ExpectList({files.at(0), files.at(3)});
    // The window moves to d.jpg, which now holds the deleted picture's place. It can get there
    // after the list has changed, so this waits on its own.
    EXPECT_TRUE(WaitUntil([&] { return v.CurrentFile() == files.at(3); }));
    EXPECT_TRUE(WaitIdle());
    EXPECT_EQ(Counter(), QStringLiteral(" 2 / 2 "));
}

TEST_F(FolderWatchWindow, MovesOutAndInAndADownloadFinishedByRename)
{
    const QStringList files = Pictures({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    WritePicture(dir_.File(QStringLiteral("other/in.jpg")), 64, 48);
    TfmView &v = Open(files.at(0));
    // The steps are joined with &&, so a failing step stops the script and Shell fails on the exit
    // code. The .part file only lasts as long as the copy, and the list must end without it.
    Shell(QStringLiteral("mv b.jpg ../other/ && mv ../other/in.jpg . && cp ../other/b.jpg x.jpg.part && "
                         "mv x.jpg.part x.jpg"));
    ExpectList({files.at(0), In(QStringLiteral("in.jpg")), In(QStringLiteral("x.jpg"))});
    EXPECT_EQ(v.CurrentFile(), files.at(0));
    EXPECT_EQ(Counter(), QStringLiteral(" 1 / 3 "));
}

TEST_F(FolderWatchWindow, AnotherSpellingOfTheFolderWatchesItOnce)
{
    const QStringList files = Pictures({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    // "link" is a second spelling of the watched folder.
    ASSERT_TRUE(QFile::link(folder_, dir_.File(QStringLiteral("link"))));
    Open(files.at(0));
    // The same pictures reached through the link: the list is made again from that spelling.
    const QString viaLink = dir_.File(QStringLiteral("link/b.jpg"));
    view_->OpenFile(viaLink, false);
    EXPECT_TRUE(WaitUntil([&] { return view_->CurrentFile() == viaLink; }));
    EXPECT_TRUE(WaitIdle());
    ASSERT_EQ(List(), (QStringList{dir_.File(QStringLiteral("link/a.jpg")), viaLink}));
    // The copy is made in the real folder, yet it must appear once, under the link's spelling.
    Shell(QStringLiteral("cp a.jpg c.jpg"));
    ExpectList({dir_.File(QStringLiteral("link/a.jpg")), viaLink, dir_.File(QStringLiteral("link/c.jpg"))});
    EXPECT_EQ(Counter(), QStringLiteral(" 2 / 3 "));
}

TEST_F(FolderWatchWindow, LostReportsListTheFolderAgain)
{
    const QStringList files = Pictures({QStringLiteral("a.jpg"), QStringLiteral("c.jpg")});
    TfmView &v = Open(files.at(1));
    ASSERT_NE(ShellNotify(), nullptr);
    // Files that came while nobody listened, then the kernel's word that reports were lost.
    WritePicture(In(QStringLiteral("b.jpg")), 64, 48);
    // Fakes the report that reports were lost: a kNotifyUpdateDir entry for the folder's path with
    // a trailing slash.
    ShellNotify()->Enqueue({folder_ + QLatin1Char('/'), {}, kNotifyUpdateDir});
    ExpectList({files.at(0), In(QStringLiteral("b.jpg")), files.at(1)});
    EXPECT_EQ(v.CurrentFile(), files.at(1));
    // b.jpg sorts before c.jpg, so the shown picture moves from second to third place.
    EXPECT_EQ(Counter(), QStringLiteral(" 3 / 3 "));
}

} // namespace ostra::test
