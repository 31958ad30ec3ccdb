/*
 * Exercises BuildFileList, which turns a folder into the list of its picture paths and starts a
 * folder watch, and ApplyFolderChange, which applies one created, deleted, renamed or updated
 * report to a TBrowseList. Small recording fakes stand in for the watch and the thumbnail banner,
 * turning each call into text so that order and arguments can be compared. NetworkProbe swaps the
 * process-wide probe that decides whether a path counts as a network mount, and that answer picks
 * between the shell-list listing and a plain one. The folder-change fixture clears
 * Startup().ConfigPath before and after each test, since a non-empty one makes every report change
 * nothing.
 */
#include "viewer/folderlist/uQuellShellCtrls.h"
#include "viewer/folderlist/uQuellShellCtrlsFileList.h"
#include "viewer/folderlist/BrowseList.h"

#include "TestFiles.h"
#include "common/AppGlobals.h"
#include "platform/ShellNamespaceMounts.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <cstdlib>
#include <thread>

using namespace ostra;
using ostra::test::TempFolder;

namespace {

// Records each call in order, such as "path /tmp/x/" then "on".
struct RecordingWatch : IFolderWatch {
    QStringList calls;
    void SetPath(const QString &folder) override { calls << "path " + folder; }
    void SetActive(bool active) override { calls << (active ? "on" : "off"); }
};

// Records thumbnail requests as "thumb current index" and slot copies as "copy from>to".
struct RecordingBanner : IBannerSink {
    QStringList calls;
    void RequestThumbnail(int current, int index) override
    {
        calls << QString("thumb %1 %2").arg(current).arg(index);
    }
    void CopySlot(int from, int to) override { calls << QString("copy %1>%2").arg(from).arg(to); }
};

// Strips the folder so expectations can list bare names.
QStringList Names(const QStringList &paths)
{
    QStringList names;
    for (const QString &p : paths) names << QFileInfo(p).fileName();
    return names;
}

// A folder with pictures, a hidden picture, other files and subfolders.
void Populate(const TempFolder &dir)
{
    // Of these, notes.txt and archive.jpg.zip are never expected in a listing, while b.swf is.
    for (const char *name : {"img10.jpg", "img2.JPG", "Img1.png", ".secret.gif", "notes.txt",
                             "archive.jpg.zip", "图片.tif", "b.swf"})
        dir.Write(QString::fromUtf8(name), "x");
    // A folder whose name looks like a picture.
    QDir(dir.Path()).mkdir("folder.jpg");
    QDir(dir.Path()).mkdir("plain");
}

// Answers the same for every path while alive; the destructor installs an empty function, so it
// must outlive every build it should affect.
class NetworkProbe {
public:
    explicit NetworkProbe(bool network)
    {
        shell::SetNetworkFileSystemProbe([network](const QString &) { return network; });
    }
    ~NetworkProbe() { shell::SetNetworkFileSystemProbe({}); }
};

} // namespace

TEST(BuildFileList, LocalFolderKeepsPicturesInShellOrderAndStartsTheWatch)
{
    TempFolder dir;
    Populate(dir);
    NetworkProbe local(false);
    TMyQuellShellList shellList;
    shellList.SetObjectTypes(otNonFolders | otHidden); // as the main window sets them
    RecordingWatch watch;
    // Pre-filled to show the result replaces the list instead of adding to it.
    QStringList list{"stale entry"};
    list = BuildFileList(dir.Path() + "/", shellList, watch);
    // Hidden pictures listed; subfolders never, even with a picture extension.
    EXPECT_EQ(Names(list), (QStringList{".secret.gif", "b.swf", "Img1.png", "img2.JPG",
                                        "img10.jpg", QString::fromUtf8("图片.tif")}));
    // Entries are full paths, folder and name joined without a doubled slash.
    EXPECT_EQ(list.first(), dir.Path() + "/.secret.gif");
    // The watch is pointed at the folder, trailing slash included, before it is switched on.
    EXPECT_EQ(watch.calls, (QStringList{"path " + dir.Path() + "/", "on"}));
}

TEST(BuildFileList, ExtensionsAreClassifiedByLengthAndLetterCaseAlike)
{
    // Verdicts for extensions are remembered between entries and builds: near misses that
    // share a prefix or differ only in case must not take one another's verdict.
    TempFolder dir;
    for (const char *name : {"a.jp", "b.jpg", "c.JPG", "d.jpgx", "e.Targa", "f.targas", "g.jpe",
                             "h.JPE", "i.", "j.pNg", "k.tar.gz"})
        dir.Write(name, "x");
    NetworkProbe local(false);
    // Two passes with fresh shell lists: the second runs after the first has left its verdicts
    // behind, so a wrongly shared verdict would show there.
    for (int pass = 0; pass < 2; ++pass) {
        TMyQuellShellList shellList;
        shellList.SetObjectTypes(otNonFolders | otHidden);
        TNullFolderWatch watch;
        QStringList list;
        list = BuildFileList(dir.Path() + "/", shellList, watch);
        // Accepted: jpg, jpe, Targa and png in any case; rejected: jp, jpgx, targas, an empty
        // extension after the dot, and tar.gz, whose last extension is gz.
        EXPECT_EQ(Names(list), (QStringList{"b.jpg", "c.JPG", "e.Targa", "g.jpe", "h.JPE", "j.pNg"}))
            << pass;
    }
}

TEST(BuildFileList, NetworkMountIsListedPlainlyAndSortedIgnoringCase)
{
    TempFolder dir;
    Populate(dir);
    NetworkProbe network(true);
    TMyQuellShellList shellList;
    RecordingWatch watch;
    QStringList list;
    list = BuildFileList(dir.Path(), shellList, watch); // the "/" is added
    // Plain case-insensitive order ("img10" before "img2"); the subfolder with a picture
    // extension is listed; the shell list is not used.
    EXPECT_EQ(Names(list), (QStringList{".secret.gif", "b.swf", "folder.jpg", "Img1.png",
                                        "img10.jpg", "img2.JPG", QString::fromUtf8("图片.tif")}));
    // The path still carries the slash added by the build.
    EXPECT_EQ(list.first(), dir.Path() + "/.secret.gif");
    EXPECT_EQ(shellList.Count(), 0);
    // The watch starts in this mode too.
    EXPECT_EQ(watch.calls, (QStringList{"path " + dir.Path() + "/", "on"}));
}

TEST(BuildFileList, TheInternetCacheFolderItselfIsListedPlainly)
{
    TempFolder dir;
    Populate(dir);
    NetworkProbe local(false);
    const QByteArray old = qgetenv("XDG_CACHE_HOME");
    // The temp folder becomes the cache base that IsLocalDrivePath checks against.
    qputenv("XDG_CACHE_HOME", dir.Path().toUtf8());
    // The cache folder itself is not local, yet a folder inside it is.
    EXPECT_FALSE(IsLocalDrivePath(dir.Path() + "/"));
    EXPECT_TRUE(IsLocalDrivePath(dir.Path() + "/plain/"));
    TMyQuellShellList shellList;
    RecordingWatch watch;
    QStringList list;
    list = BuildFileList(dir.Path() + "/", shellList, watch);
    // Listed plainly, so the directory folder.jpg appears as it does on a network mount.
    EXPECT_TRUE(list.contains(dir.Path() + "/folder.jpg"));
    // Restores the variable; the checks above do not return on failure, so this is always reached.
    if (old.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", old);
}

TEST(BuildFileList, NoPicturesOrNoFolderGivesAnEmptyListAndNoWatch)
{
    // Both listing paths must agree on the empty cases.
    for (bool network : {false, true}) {
        SCOPED_TRACE(network);
        NetworkProbe probe(network);
        TempFolder dir;
        dir.Write("readme.txt", "x");
        QDir(dir.Path()).mkdir("sub");
        dir.Write("sub/deeper.jpg", "x"); // subfolders are not entered
        // A folder with no pictures of its own, then one that does not exist.
        for (const QString &folder : {dir.Path() + "/", dir.Path() + "/missing/"}) {
            TMyQuellShellList shellList;
            shellList.SetObjectTypes(otNonFolders | otHidden);
            RecordingWatch watch;
            QStringList list{"old"};
            list = BuildFileList(folder, shellList, watch);
            EXPECT_TRUE(list.isEmpty());
            // With nothing to list, the watch is not even pointed at the folder.
            EXPECT_TRUE(watch.calls.isEmpty());
        }
    }
}

TEST(BuildFileList, SecondBuildOfTheSameFolderSeesWhatArrivedMeanwhile)
{
    TempFolder dir;
    dir.Write("1.jpg", "x");
    NetworkProbe local(false);
    TMyQuellShellList shellList;
    shellList.SetObjectTypes(otNonFolders | otHidden);
    TNullFolderWatch watch;
    QStringList list;
    // The same shell list serves the second build.
    list = BuildFileList(dir.Path() + "/", shellList, watch);
    dir.Write("2.jpg", "x");
    list = BuildFileList(dir.Path() + "/", shellList, watch);
    // 2.jpg is found, so the second build enumerates again rather than reusing the first result.
    EXPECT_EQ(Names(list), (QStringList{"1.jpg", "2.jpg"}));
}

class FolderChange : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty ConfigPath is folder mode; the list-mode test below sets it.
        Startup().ConfigPath.clear();
        // Ten pictures on disk and in the list, the current one in the middle.
        QStringList entries;
        for (int i = 0; i < 10; ++i) entries << dir.Write(QString("p%1.jpg").arg(i), "x");
        // Index 5 makes p5.jpg the current picture.
        list.Assign(entries, 5);
    }
    void TearDown() override { Startup().ConfigPath.clear(); }
    QStringList List() const { return list.Entries(); }
    int Index() const { return list.Index(); }
    QString P(int i) const { return dir.File(QString("p%1.jpg").arg(i)); }
    void Apply(int kind, const QString &path, const QString &newPath = {})
    {
        // The delete callback only counts how often it runs.
        ApplyFolderChange(list, kind, path, newPath, banner, [this] { ++deleteCommands; });
    }

    TempFolder dir;
    TBrowseList list;
    RecordingBanner banner;
    int deleteCommands = 0;
};

TEST_F(FolderChange, CreatedPictureIsAppendedAndDrawn)
{
    const QString path = dir.Write("new.png", "x");
    Apply(fckCreated, path);
    // A report queued before a rebuild names a file the new list already holds: listed once.
    Apply(fckCreated, P(2));
    // Both repeats name paths already listed, so the size stays 11.
    Apply(fckCreated, path);
    EXPECT_EQ(List().size(), 11);
    EXPECT_EQ(List()[10], path);
    // One thumbnail request: current index 5, new entry at 10.
    EXPECT_EQ(banner.calls, (QStringList{"thumb 5 10"}));
    // A non-picture is not added.
    Apply(fckCreated, dir.Write("new.txt", "x"));
    EXPECT_EQ(List().size(), 11);
}

TEST_F(FolderChange, DeletedPictureNearTheCurrentOneIsDropped)
{
    struct Case {
        int deleted;
        int indexAfter;
        QStringList bannerCalls;
    };
    // With the current index at 5, a delete after it keeps the index and one before it lowers it
    // by one; only deletes near the current one shift banner slots.
    const Case cases[] = {
        {6, 5, {"copy 5>4", "copy 6>5"}},
        {8, 5, {}},                       // slot 6: nothing left to shift
        {4, 4, {"copy 1>2", "copy 0>1"}}, // before the current one: the index follows
        {2, 4, {}},                       // slot 0
    };
    for (const Case &c : cases) {
        // SetUp rewrites the ten files and reassigns the list, so each case starts afresh; the
        // banner is cleared by hand.
        SetUp();
        banner.calls.clear();
        SCOPED_TRACE(c.deleted);
        // The file is removed first, because reports of files still on disk change nothing.
        QFile::remove(P(c.deleted));
        Apply(fckDeleted, P(c.deleted));
        EXPECT_EQ(List().size(), 9);
        EXPECT_FALSE(List().contains(P(c.deleted)));
        EXPECT_EQ(Index(), c.indexAfter);
        EXPECT_EQ(banner.calls, c.bannerCalls);
    }
}

TEST_F(FolderChange, DeleteReportsThatChangeNothing)
{
    // Four places away, a file that exists again, and something never listed.
    QFile::remove(P(9));
    Apply(fckDeleted, P(9));
    Apply(fckDeleted, P(6)); // still on disk
    Apply(fckDeleted, dir.File("other.jpg"));
    // An update report for the current picture changes nothing either.
    Apply(fckUpdated, P(5));
    EXPECT_EQ(List().size(), 10);
    EXPECT_EQ(Index(), 5);
    EXPECT_TRUE(banner.calls.isEmpty());
    EXPECT_EQ(deleteCommands, 0);

    // The current picture goes through the window's delete command.
    QFile::remove(P(5));
    // The current picture is not removed here: the callback runs and the list keeps its 10
    // entries.
    Apply(fckDeleted, P(5));
    EXPECT_EQ(deleteCommands, 1);
    EXPECT_EQ(List().size(), 10);
}

TEST_F(FolderChange, RenamedPictureKeepsItsPlace)
{
    const QString moved = dir.File("moved.jpg");
    Apply(fckRenamed, P(3), moved);
    EXPECT_EQ(List()[3], moved);
    Apply(fckRenamed, P(4), dir.File("p4.txt")); // to a name that is no picture: kept
    EXPECT_EQ(List()[4], dir.File("p4.txt"));
    Apply(fckRenamed, dir.File("p4.txt"), dir.File("p4.jpg")); // from one: ignored
    EXPECT_EQ(List()[4], dir.File("p4.txt"));
    Apply(fckRenamed, P(7), QString()); // the new name could not be resolved
    // The empty name is stored in place.
    EXPECT_EQ(List()[7], "");
    EXPECT_EQ(List().size(), 10);
}

TEST_F(FolderChange, NamesAreComparedExactly)
{
    // Linux names are case-sensitive: "P6.JPG" is another file than "p6.jpg".
    EXPECT_EQ(list.IndexOf(P(3)), 3);
    // A name differing only in case finds nothing.
    EXPECT_EQ(list.IndexOf(dir.Path() + "/P3.JPG"), -1);
    QFile::remove(P(6));
    // The report names a file that was never listed, so p6 stays although it is gone from disk.
    Apply(fckDeleted, dir.Path() + "/P6.JPG");
    EXPECT_TRUE(List().contains(P(6)));
    Apply(fckDeleted, P(6));
    EXPECT_FALSE(List().contains(P(6)));
}

TEST_F(FolderChange, NothingChangesInListModeOrDuringARebuild)
{
    const QStringList before = List();
    QFile::remove(P(6));
    // A non-empty ConfigPath means list mode, and all three reports are dropped.
    Startup().ConfigPath = "/tmp/list.ini";
    Apply(fckCreated, dir.Write("a.jpg", "x"));
    Apply(fckDeleted, P(6));
    Apply(fckRenamed, P(1), dir.File("b.jpg"));
    Startup().ConfigPath.clear();
    {
        // While a TRebuild guard lives, reports are dropped too; the guard ends at the closing
        // brace.
        TBrowseList::TRebuild rebuilding(list);
        Apply(fckCreated, dir.Write("c.jpg", "x"));
        Apply(fckDeleted, P(6));
    }
    EXPECT_EQ(List(), before);
    EXPECT_TRUE(banner.calls.isEmpty());
}

TEST_F(FolderChange, ReportsDuringBuildsNeverCorruptTheList)
{
    // The builder's thread rebuilds List() while the window thread applies reports.
    NetworkProbe local(false);
    // Lets the main thread end the builder early once its own reports are done.
    std::atomic<bool> stop{false};
    std::thread builder([&] {
        TNullFolderWatch watch;
        for (int i = 0; i < 200 && !stop; ++i) {
            TMyQuellShellList shellList; // a fresh one, so every build enumerates
            // Each build holds the guard, so reports arriving during it are dropped instead of
            // touching a list being replaced.
            TBrowseList::TRebuild rebuilding(list);
            list.Assign(BuildFileList(dir.Path() + "/", shellList, watch), 5);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        Apply(fckCreated, P(i % 10));
        // Renaming a file to itself runs the rename path without changing any name.
        Apply(fckRenamed, P(i % 10), P(i % 10));
    }
    stop = true;
    builder.join();
    // Every surviving entry must still be a path in the folder, with nothing torn or foreign.
    for (const QString &entry : List()) EXPECT_TRUE(entry.startsWith(dir.Path()));
}
