// Copy, move, trash and delete.
#include "common/uQuellFileLib.h"
#include "common/uQuellMirelLib.h"
#include "platform/FileOperation.h"

#include "ChildProcess.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

using namespace ostra;
using ostra::test::ReadAll;
using ostra::test::TempFolder;

namespace {

// Mode keeps only the permission bits, including setuid, setgid and sticky, so file-type bits
// never enter a comparison. MTime is in whole seconds.
struct TStat {
    mode_t Mode;
    time_t MTime;
};

// The result of stat is not checked, so a missing path reads as the zeroed struct: mode 0 and time
// 0.
TStat StatOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return {st.st_mode & 07777, st.st_mtime};
}

// A source file with an old time and unusual permissions, to see both carried over.
QString MakeSource(const TempFolder &dir, const QString &name, const QByteArray &bytes)
{
    // Mode 0640 and time 1000000000 are the values that later checks expect to find on copies and
    // moves.
    const QString path = dir.Write(name, bytes);
    ::chmod(QFile::encodeName(path).constData(), 0640);
    struct utimbuf times {1000000000, 1000000000};
    ::utime(QFile::encodeName(path).constData(), &times);
    return path;
}

// Records the message boxes and answers questions with a fixed button.
struct TBoxes {
    // Holds each box's kind and text, in the order the boxes were asked for.
    QList<std::pair<TMsgKind, QString>> Seen;
    int Answer = IdYes;
    // Holds the hook that was installed before; the destructor puts it back. Declaring a TBoxes
    // inside a block limits the interception to that block.
    TMessageBoxHook Previous;
    TBoxes()
    {
        // The lambda captures this, so boxes are recorded only while this object is alive, which
        // the destructor's restore ensures.
        Previous = SetMessageBoxHook([this](TMsgKind k, const QString &t) {
            Seen.append({k, t});
            return Answer;
        });
    }
    ~TBoxes() { SetMessageBoxHook(Previous); }
};

// Returns "/dev/shm" when it lies on a different device from the temporary folder, and otherwise
// an empty string. A failed stat of either path also gives an empty string, and the caller then
// skips the test.
QString OtherFileSystemFolder()
{
    struct stat a {}, b {};
    if (::stat("/dev/shm", &b) != 0 || ::stat(QFile::encodeName(QDir::tempPath()).constData(), &a) != 0)
        return {};
    return a.st_dev != b.st_dev ? QStringLiteral("/dev/shm") : QString();
}

} // namespace

TEST(CopyOrMove, QuietCopyIntoFolderOrToNameKeepsDataModeAndTime)
{
    TempFolder dir;
    // The data is 3 MiB of filler plus three marker bytes, 3145731 bytes in all. A truncated copy
    // therefore shows up as a mismatch at the tail.
    const QByteArray data = QByteArray(3 << 20, 'p') + "end";
    const QString src = MakeSource(dir, "照片 1.jpg", data);
    // The third argument selects a move rather than a copy; the fourth selects quiet mode, in
    // which no box is shown.
    EXPECT_TRUE(CopyOrMoveFile(src, dir.Path() + "/out", false, true)); // not a folder: the new name
    EXPECT_EQ(ReadAll(dir.Path() + "/out"), data);

    QDir().mkdir(dir.Path() + "/into");
    // When the target is an existing folder, the copy takes the source's own file name inside it.
    EXPECT_TRUE(CopyOrMoveFile(src, dir.Path() + "/into", false, true));
    const QString copied = dir.Path() + "/into/照片 1.jpg";
    EXPECT_EQ(ReadAll(copied), data);
    // Mode and modification time must match what MakeSource set.
    EXPECT_EQ(StatOf(copied).Mode, 0640u);
    EXPECT_EQ(StatOf(copied).MTime, 1000000000);
    // A copy leaves the source in place.
    EXPECT_TRUE(QFileInfo::exists(src));

    EXPECT_TRUE(CopyOrMoveFile(src, dir.Path() + "/new/deeper/", false, true)); // trailing "/": a folder
    EXPECT_EQ(ReadAll(dir.Path() + "/new/deeper/照片 1.jpg"), data);
    // Only the files we asked for: no temporary leftovers.
    EXPECT_EQ(QDir(dir.Path() + "/into").entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(CopyOrMove, QuietReplacesAndRefusesNonsense)
{
    TBoxes boxes;
    TempFolder dir;
    const QString src = MakeSource(dir, "a.png", "new");
    const QString dst = dir.Write("b.png", "old");
    EXPECT_TRUE(CopyOrMoveFile(src, dst, false, true));
    EXPECT_EQ(ReadAll(dst), "new");

    // Each of these must fail in quiet mode without any box: an empty source, a missing source, a
    // target that is the source itself, a source that is a folder, and a target path occupied by a
    // folder.
    EXPECT_FALSE(CopyOrMoveFile("", dst, false, true));
    EXPECT_FALSE(CopyOrMoveFile(dir.File("missing.png"), dst, false, true));
    EXPECT_FALSE(CopyOrMoveFile(src, src, false, true));        // onto itself
    // Moving into its own folder would land on the source's own path.
    EXPECT_FALSE(CopyOrMoveFile(src, dir.Path(), true, true));  // moving into its own folder
    EXPECT_FALSE(CopyOrMoveFile(dir.Path(), dir.File("x"), false, true)); // a folder
    // mkpath creates a folder named a.png inside t. The would-be target is then a folder, and the
    // copy must refuse instead of replacing it.
    QDir().mkpath(dir.Path() + "/t/a.png");
    EXPECT_FALSE(CopyOrMoveFile(src, dir.Path() + "/t", false, true)); // a folder of that name
    // After all the refusals, the source's content is untouched.
    EXPECT_EQ(ReadAll(src), "new");
    EXPECT_TRUE(boxes.Seen.isEmpty()); // quiet shows nothing
}

TEST(CopyOrMove, NotQuietAsksBeforeReplacingAndReportsFailures)
{
    TempFolder dir;
    const QString src = MakeSource(dir, "a.png", "new");
    const QString dst = dir.Write("b.png", "old");
    {
        TBoxes boxes;
        // Answering No to the one Yes/No question cancels the move. The destination keeps "old"
        // and the source stays.
        boxes.Answer = IdNo;
        EXPECT_FALSE(CopyOrMoveFile(src, dst, true, false));
        ASSERT_EQ(boxes.Seen.size(), 1);
        EXPECT_EQ(boxes.Seen[0].first, TMsgKind::mkYesNo);
        EXPECT_TRUE(boxes.Seen[0].second.contains(QStringLiteral("已存在，是否覆盖？")));
        EXPECT_EQ(ReadAll(dst), "old");
        EXPECT_TRUE(QFileInfo::exists(src));
    }
    {
        TBoxes boxes;
        boxes.Answer = IdYes;
        // With Yes, the move replaces dst and removes the source.
        EXPECT_TRUE(CopyOrMoveFile(src, dst, true, false));
        EXPECT_EQ(ReadAll(dst), "new");
        EXPECT_FALSE(QFileInfo::exists(src));
    }
    {
        TBoxes boxes;
        EXPECT_FALSE(CopyOrMoveFile(src, dst, false, false)); // the source is gone now
        // When not quiet, the failure is reported by exactly one error box, whose text starts with
        // the copy-failed wording.
        ASSERT_EQ(boxes.Seen.size(), 1);
        EXPECT_EQ(boxes.Seen[0].first, TMsgKind::mkError);
        EXPECT_TRUE(boxes.Seen[0].second.startsWith(QStringLiteral("无法复制文件")));
    }
}

TEST(CopyOrMove, MoveAcrossFileSystemsCopiesThenDeletes)
{
    const QString other = OtherFileSystemFolder();
    // GTEST_SKIP returns from the test at once.
    if (other.isEmpty()) GTEST_SKIP() << "no second file system";
    TempFolder dir;
    // The XXXXXX part is filled in to make a unique folder, which is removed when target goes out
    // of scope.
    QTemporaryDir target(other + "/ostratest-XXXXXX");
    ASSERT_TRUE(target.isValid());
    const QByteArray data(1 << 20, 'm');
    const QString src = MakeSource(dir, "m.tif", data);
    // Across devices the file cannot simply be renamed. The expected result is the data at the
    // target, the source gone, and the old modification time carried over.
    EXPECT_TRUE(CopyOrMoveFile(src, target.path(), true, true));
    EXPECT_FALSE(QFileInfo::exists(src));
    EXPECT_EQ(ReadAll(target.path() + "/m.tif"), data);
    EXPECT_EQ(StatOf(target.path() + "/m.tif").MTime, 1000000000);

    // When the source cannot be removed, the copy stays and the move reports failure: no loss.
    const QString src2 = MakeSource(dir, "keep.tif", data);
    ::chmod(QFile::encodeName(dir.Path()).constData(), 0555);
    ::chmod(QFile::encodeName(target.path()).constData(), 0777);
    ::chmod(QFile::encodeName(src2).constData(), 0644);
    // The child runs as an ordinary user. With the source folder at 0555, src2 cannot be unlinked,
    // while the 0777 target lets the copy be written and 0644 lets src2 be read. The body returns
    // 1 on success, so r == 0 means the move reported failure.
    const int r = ostra::test::RunInChild([&] { return CopyOrMoveFile(src2, target.path(), true, true) ? 1 : 0; }, true);
    ::chmod(QFile::encodeName(dir.Path()).constData(), 0700);
    EXPECT_EQ(r, 0);
    // The source and the copy both hold the full data, so the failed move lost nothing.
    EXPECT_EQ(ReadAll(src2), data);
    EXPECT_EQ(ReadAll(target.path() + "/keep.tif"), data);
}

TEST(Trash, MovesReadOnlyFileToTheUsersTrash)
{
    TempFolder dir;
    // HOME and XDG_DATA_HOME point into the temporary folder, so the trash lands in data/Trash
    // there. Both are restored straight after the call, before any expectation.
    const QByteArray oldHome = qgetenv("HOME"), oldData = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", QFile::encodeName(dir.Path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.Path() + "/data"));
    // The file is then made read-only (0444), and it must still be trashed.
    const QString file = dir.Write("pics/垃圾.jpg", "bytes");
    ::chmod(QFile::encodeName(file).constData(), 0444);

    const bool ok = DeleteToRecycleBin(file, true);
    qputenv("HOME", oldHome);
    // isNull tells an unset variable from an empty one, so a variable that was unset is unset
    // again rather than left set to empty.
    if (oldData.isNull()) qunsetenv("XDG_DATA_HOME");
    else qputenv("XDG_DATA_HOME", oldData);

    EXPECT_TRUE(ok);
    EXPECT_FALSE(QFileInfo::exists(file));
    // The expected layout: the file under Trash/files with its own name, and a matching .trashinfo
    // record under Trash/info.
    EXPECT_EQ(ReadAll(dir.Path() + "/data/Trash/files/垃圾.jpg"), "bytes");
    EXPECT_TRUE(QFileInfo::exists(dir.Path() + "/data/Trash/info/垃圾.jpg.trashinfo"));
    // A second call fails because the file is already gone.
    EXPECT_FALSE(DeleteToRecycleBin(file, true)); // gone already
    EXPECT_FALSE(DeleteToRecycleBin("", true));
}

TEST(Trash, NotQuietAsksFirst)
{
    TempFolder dir;
    const QString file = dir.Write("keep.jpg", "x");
    TBoxes boxes;
    // Cancel on the single OK/Cancel confirmation keeps the file and makes the call return false.
    boxes.Answer = IdCancel;
    EXPECT_FALSE(DeleteToRecycleBin(file, false));
    ASSERT_EQ(boxes.Seen.size(), 1);
    EXPECT_EQ(boxes.Seen[0].first, TMsgKind::mkOkCancel);
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST(DeleteNow, RemovesReadOnlyFilesButNotFolders)
{
    TempFolder dir;
    const QString file = dir.Write("ro.jpg", "x");
    ::chmod(QFile::encodeName(file).constData(), 0444);
    // A 0444 file must still be deleted. Deleting it a second time fails, a folder is refused and
    // left in place, and an empty path fails.
    EXPECT_TRUE(DeleteFileNow(file));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(DeleteFileNow(file));
    EXPECT_FALSE(DeleteFileNow(dir.Path()));
    EXPECT_TRUE(QFileInfo(dir.Path()).isDir());
    EXPECT_FALSE(DeleteFileNow(""));
}

TEST(CopyOrMove, CancelledCopyLeavesTargetAndFolderAsTheyWere)
{
    TempFolder dir;
    // A 5 MiB source and an existing "old" target; together they show whether a cancelled copy
    // touched the target.
    const QString src = MakeSource(dir, "big.jpg", QByteArray(5 << 20, 'b'));
    const QString dst = dir.Write("out/big.jpg", "old");
    int calls = 0;
    // fileop::CopyFile reports progress through the callback, and a false return stops the copy.
    // The first call gives ++calls = 1 < 2, which is true; the second gives 2 < 2, which is false,
    // so the copy is cancelled after the second report.
    const auto outcome = fileop::CopyFile(src, dst, [&](qint64 done, qint64 total) {
        EXPECT_LE(done, total);
        return ++calls < 2;
    });
    EXPECT_EQ(outcome.Result, fileop::TResult::frCancelled);
    EXPECT_EQ(calls, 2);
    // After the cancel, the target still reads "old" and out holds a single file, so no partial
    // temporary file is left.
    EXPECT_EQ(ReadAll(dst), "old");
    EXPECT_EQ(QDir(dir.Path() + "/out").entryList(QDir::Files | QDir::Hidden).size(), 1);

    // The same copy not quiet runs with its progress dialog and asks before replacing.
    TBoxes boxes;
    // The default Yes from TBoxes answers the one overwrite question, and the full 5 MiB arrives.
    EXPECT_TRUE(CopyOrMoveFile(src, dst, false, false));
    EXPECT_EQ(ReadAll(dst).size(), 5 << 20);
    EXPECT_EQ(boxes.Seen.size(), 1);
}

TEST(CopyOrMove, FailureIsExplainedInChinese)
{
    TempFolder dir;
    const QString src = MakeSource(dir, "a.jpg", "x");
    // locked is set to 0555 so that an unprivileged child can enter it but not create files in it.
    // The parent is 0755 so it can be reached, and the source is 0644 so it can be read.
    QDir().mkdir(dir.Path() + "/locked");
    ::chmod(QFile::encodeName(dir.Path()).constData(), 0755);
    ::chmod(QFile::encodeName(dir.Path() + "/locked").constData(), 0555);
    ::chmod(QFile::encodeName(src).constData(), 0644);
    // Dropping root makes the permission check hold even when tests run as root. Return 1 means
    // the copy succeeded or the box count was wrong, 2 means the wording was wrong, and 0 means
    // everything matched.
    const int r = ostra::test::RunInChild([&] {
        TBoxes boxes;
        const bool ok = CopyOrMoveFile(src, dir.Path() + "/locked", false, false);
        if (ok || boxes.Seen.size() != 1) return 1;
        // The one error box must end with the no-access-permission wording.
        return boxes.Seen[0].second.endsWith(QStringLiteral("没有访问权限。")) ? 0 : 2;
    }, true);
    EXPECT_EQ(r, 0);
}
