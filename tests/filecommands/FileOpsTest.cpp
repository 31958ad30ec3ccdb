// Delete, copy and move, wallpaper, about and the product page on a real window.
#include "CommandsFixture.h"
#include "banner/BannerSlots.h"
#include "viewer/input/uViewInput.h"
#include "codec/uQuellMirelLibBitmap.h"
#include "common/BuildKind.h"
#include "common/uQuellFileLib.h"
#include "settings/rkQuickIni.h"
#include "viewer/commands/uViewCommandsRules.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QScreen>
#include <QTest>

namespace ostra::test {
namespace {

class FileOps : public CommandsTest {
protected:
    // a.jpg, b.png, c.jpg, ... in the test folder.
    QStringList Pictures(int n)
    {
        // Names run a, b, c and so on; odd positions get .png and even ones .jpg, widths are 24 +
        // i and the red part is 40 * i, so i = 2 gives c.jpg at 26 x 16 in (80, 100, 200).
        QStringList files;
        for (int i = 0; i < n; ++i) {
            const QString name = QString(QChar('a' + i)) + (i % 2 ? ".png" : ".jpg");
            files << WritePicture(dir_.File(name), 24 + i, 16, QColor(40 * i, 100, 200));
        }
        return files;
    }

    bool Exists(const QString &path) const { return QFileInfo::exists(path); }

    // Pixels of the strip's middle slot close to a colour.
    int MiddleSlotPixelsLike(TfmView &v, QColor colour)
    {
        // The bitmap's canvas lock is held for the whole scan of the banner strip.
        const Bitmap &strip = v.frmViewBanner->ImageBanner->Picture;
        std::lock_guard lock(strip.CanvasLock());
        // The slot rectangle is clipped to the bitmap's bounds, so the loops never read outside
        // it.
        const QRect slot = BannerSlotRect(BannerCurrentSlot) & QRect(0, 0, strip.Width(), strip.Height());
        int n = 0;
        for (int y = slot.top(); y <= slot.bottom(); ++y)
            for (int x = slot.left(); x <= slot.right(); ++x) {
                // Each pixel is three bytes stored blue, green, red, which is why p[2] is compared
                // with red.
                const uint8_t *p = strip.ScanLine(y) + x * 3;
                // A pixel counts when the sum of its three channel differences is under 30; the
                // comparison adds as 0 or 1.
                n += std::abs(p[2] - colour.red()) + std::abs(p[1] - colour.green()) + std::abs(p[0] - colour.blue()) < 30;
            }
        return n;
    }
};

TEST_F(FileOps, DeletingTheLastPictureToTheTrashLeavesAnEmptyView)
{
    const QString file = Pictures(1).at(0);
    TfmView &v = Open(file);
    // (0, 100, 200) is the colour Pictures gives the first file, i = 0.
    const QColor colour(0, 100, 200);
    ASSERT_GT(MiddleSlotPixelsLike(v, colour), 20);
    // A second argument of 0 sends the file to the trash; the tests below pass 1 to delete it for
    // good.
    Commands().MenuFileDelDirectClick(true, 0);
    ASSERT_TRUE(WaitIdle());
    // The only box is the confirmation naming the file, which TBoxes answers with IdOk.
    EXPECT_EQ(boxes_.Texts, QStringList{QStringLiteral("即将删除图片到回收站：") + file +
                                        QStringLiteral("\r\n\r\n请确定是否继续？")});
    EXPECT_FALSE(Exists(file));
    // The freedesktop trash of $XDG_DATA_HOME, with the note of where the file came from.
    const QString trash = SandboxFolder() + QStringLiteral("/data/Trash/");
    EXPECT_TRUE(Exists(trash + QStringLiteral("files/a.jpg")));
    const QByteArray info = ReadAll(trash + QStringLiteral("info/a.jpg.trashinfo"));
    EXPECT_TRUE(info.contains("[Trash Info]"));
    // The Path line is accepted either as raw file-name bytes or percent-encoded with '/' kept.
    EXPECT_TRUE(info.contains("Path=" + QFile::encodeName(file)) || info.contains("Path=" + QUrl::toPercentEncoding(file, "/")))
        << info.toStdString();

    // With the list empty, the counter reads " 0 / 0 ", nothing is shown, and the title falls back
    // to the bare program name.
    EXPECT_TRUE(List().isEmpty());
    EXPECT_EQ(Counter(), QStringLiteral(" 0 / 0 "));
    EXPECT_TRUE(v.CurrentFile().isEmpty());
    EXPECT_TRUE(Shown().Empty());
    EXPECT_EQ(v.windowTitle(), QStringLiteral("Ostra看图"));
    EXPECT_EQ(MiddleSlotPixelsLike(v, colour), 0); // the strip forgets it too
}

TEST_F(FileOps, TrashThatIsNoFolderRefusesTheDeleteAndLeavesThePicture)
{
    const QString file = Pictures(1).at(0);
    TfmView &v = Open(file);
    const QString trash = SandboxFolder() + QStringLiteral("/data/Trash");
    // The trash folder is replaced by an ordinary file, so no trash folder can be made there.
    QDir(trash).removeRecursively();
    QFile::remove(trash);
    {
        QFile blocker(trash);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    Commands().MenuFileDelDirectClick(true, 0);
    ASSERT_TRUE(WaitIdle());
    QFile::remove(trash);

    // Two boxes appear: the confirmation, then the refusal, which starts with kMsgTrashUnusable
    // and names the trash path.
    ASSERT_EQ(boxes_.Texts.size(), 2);
    EXPECT_TRUE(boxes_.Texts.at(1).startsWith(kMsgTrashUnusable)) << boxes_.Texts.at(1).toStdString();
    EXPECT_TRUE(boxes_.Texts.at(1).contains(trash)) << boxes_.Texts.at(1).toStdString();
    EXPECT_TRUE(Exists(file));
    // This checks that no files folder was made under the working directory as a fallback.
    EXPECT_FALSE(Exists(QDir::current().filePath(QStringLiteral("files/a.jpg"))));
    EXPECT_EQ(List(), QStringList{file});
    EXPECT_EQ(v.CurrentFile(), file);

    // The library call on its own refuses too, and a usable trash is made again from nothing.
    EXPECT_FALSE(Exists(trash));
    {
        // The trash folder is rebuilt with "files" as a plain file, renamed from the "-x" file, so
        // the library call fails; once the folder is removed entirely, the same call makes a
        // working trash again.
        QFile blocker(trash + QStringLiteral("-x"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir().mkpath(trash));
    ASSERT_TRUE(QFile::rename(trash + QStringLiteral("-x"), trash + QStringLiteral("/files")));
    EXPECT_FALSE(DeleteToRecycleBin(file, true));
    EXPECT_TRUE(Exists(file));
    QDir(trash).removeRecursively();
    EXPECT_TRUE(DeleteToRecycleBin(file, true));
    EXPECT_FALSE(Exists(file));
    EXPECT_TRUE(Exists(trash + QStringLiteral("/files/a.jpg")));
}

TEST_F(FileOps, DeletingForGoodShowsTheNextOrTheNewLastPicture)
{
    const QStringList files = Pictures(3);
    // The third file is opened, so the deletion below removes the last one in the list.
    TfmView &v = Open(files.at(2));
    ASSERT_EQ(Index(), 2);

    // The last one: the new last is shown (no wrap to the first).
    Commands().MenuFileDelDirectClick(true, 1);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(boxes_.Texts.value(0).startsWith(QStringLiteral("即将彻底删除图片：") + files.at(2)));
    EXPECT_FALSE(Exists(files.at(2)));
    EXPECT_FALSE(Exists(SandboxFolder() + QStringLiteral("/data/Trash/files/c.jpg")));
    EXPECT_EQ(v.CurrentFile(), files.at(1));
    EXPECT_EQ(Counter(), QStringLiteral(" 2 / 2 "));

    // Cancelled: nothing happens.
    boxes_.Answer = IdCancel;
    Commands().MenuFileDelDirectClick(true, 1);
    EXPECT_TRUE(Exists(files.at(1)));
    EXPECT_EQ(List().size(), 2);

    // The first one: the next moves up into its place.
    boxes_.Answer = IdOk;
    // SetIndex(0) followed by ReloadCurrent shows the first file; deleting it moves files[1] into
    // its place, counted as 1 of 1.
    view_->BrowseList().SetIndex(0);
    v.ReloadCurrent();
    ASSERT_TRUE(WaitIdle());
    Commands().MenuFileDelDirectClick(true, 1);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(v.CurrentFile(), files.at(1));
    EXPECT_EQ(Counter(), QStringLiteral(" 1 / 1 "));

    // In list mode nothing is deleted.
    Startup().ConfigPath = dir_.File(QStringLiteral("list.txt"));
    boxes_.Texts.clear();
    Commands().MenuFileDelDirectClick(true, 1);
    EXPECT_TRUE(boxes_.Texts.isEmpty());
    EXPECT_TRUE(Exists(files.at(1)));
}

TEST_F(FileOps, LockedFileIsTriedFiveTimesThenNamed)
{
    const QStringList files = Pictures(2);
    TfmView &v = Open(files.at(1));
    // The immutable attribute makes the unlink fail even for root; where the file system has
    // none, the file layer itself refuses.
    TImmutable locked(files.at(1));
    int tries = 0;
    // DeleteOperation is replaced so the tries can be counted; when the attribute could not be
    // set, it returns false to stand in for the refused unlink.
    Commands().DeleteOperation = [&](const QString &file, bool forGood) {
        ++tries;
        EXPECT_TRUE(forGood);
        return locked.Ok() ? DeleteFileNow(file) : false;
    };
    QElapsedTimer timer;
    timer.start();
    Commands().MenuFileDelDirectClick(true, 1);
    EXPECT_EQ(tries, 5);
    // Five tries with 100 ms between them make four waits, so at least 400 ms pass, with 10 ms
    // allowed for timer granularity.
    EXPECT_GE(timer.elapsed(), 4 * 100 - 10);
    // Two boxes appear: the confirmation, then the failure message naming the file, which stays in
    // place and in the list.
    ASSERT_EQ(boxes_.Texts.size(), 2);
    EXPECT_EQ(boxes_.Texts.at(1), QStringLiteral("无法删除图片，请检查该文件是否被占用！\r\n\r\n") + files.at(1));
    EXPECT_TRUE(Exists(files.at(1)));
    EXPECT_EQ(List().size(), 2);
    EXPECT_EQ(v.CurrentFile(), files.at(1));
}

TEST_F(FileOps, MoveTakesThePictureOutOfTheListAndRemembersTheFolder)
{
    const QStringList files = Pictures(3);
    TempFolder other;
    TfmView &v = Open(files.at(1));
    QString text, start;
    // The hook records the picker's text and starting folder and answers with the other folder.
    TBrowseFolderDlg::SetExecHook([&](TBrowseFolderDlg &d) {
        text = d.DialogText;
        start = d.FolderName;
        d.FolderName = other.Path();
        return true;
    });
    // An argument of 1 moves the file and 0 copies it.
    Commands().MenuCopyToClick(1);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(text, QStringLiteral("选择移动到："));
    EXPECT_FALSE(Exists(files.at(1)));
    EXPECT_TRUE(Exists(other.File(QStringLiteral("b.png"))));
    EXPECT_EQ(List(), (QStringList{files.at(0), files.at(2)}));
    // Moving index 1 of three shows the next file, files[2], counted as 2 of 2.
    EXPECT_EQ(v.CurrentFile(), files.at(2));
    EXPECT_EQ(Counter(), QStringLiteral(" 2 / 2 "));
    {
        // The chosen folder is stored under SelPath/LastSel with a trailing '/', and the next
        // picker starts from it.
        TrkQuickIni ini(GetSettingsFileName(), true);
        EXPECT_EQ(QString::fromStdString(ini.ReadString("SelPath", "LastSel", "")), other.Path() + "/");
    }

    // A copy starts at the folder chosen last and keeps the list.
    Commands().MenuCopyToClick(0);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(text, QStringLiteral("选择复制到："));
    EXPECT_EQ(start, other.Path() + "/");
    EXPECT_TRUE(Exists(files.at(2)));
    EXPECT_TRUE(Exists(other.File(QStringLiteral("c.jpg"))));
    EXPECT_EQ(List().size(), 2);
}

TEST_F(FileOps, CopyOntoAnExistingFileAsksFirst)
{
    const QString file = Pictures(1).at(0);
    TempFolder other;
    const QByteArray theirs("not a picture");
    const QString existing = other.Write(QStringLiteral("a.jpg"), theirs);
    Open(file);
    TBrowseFolderDlg::SetExecHook([&](TBrowseFolderDlg &d) {
        d.FolderName = other.Path();
        return true;
    });
    int asked = 0;
    // The first Yes/No question is answered No and any later one Yes; every other kind of box gets
    // IdOk.
    boxes_.AnswerFor = [&](TMsgKind kind, const QString &) {
        if (kind == TMsgKind::mkYesNo) return ++asked == 1 ? IdNo : IdYes;
        return IdOk;
    };
    Commands().MenuCopyToClick(0);
    EXPECT_EQ(asked, 1);
    // The declined first copy leaves the other file's bytes as they were; the accepted second copy
    // replaces them with ours.
    EXPECT_EQ(ReadAll(existing), theirs);
    Commands().MenuCopyToClick(0);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(ReadAll(existing), ReadAll(file));
}

TEST_F(FileOps, ChangedPictureMustBeSavedBeforeCopyOrMove)
{
    const QString file = Pictures(1).at(0);
    Open(file);
    bool picked = false;
    TBrowseFolderDlg::SetExecHook([&](TBrowseFolderDlg &) { return picked = true; });
    // With PictureModified set, copy and move each show a message and never open the picker.
    PictureModified = true;
    Commands().MenuCopyToClick(0);
    Commands().MenuCopyToClick(1);
    EXPECT_EQ(boxes_.Texts, (QStringList{QStringLiteral("请保存图片后再复制！"), QStringLiteral("请保存图片后再移动！")}));
    EXPECT_FALSE(picked);
    // Cancelling the picker does nothing either.
    PictureModified = false;
    // When the picker is cancelled, the move does nothing.
    TBrowseFolderDlg::SetExecHook([&](TBrowseFolderDlg &) { return false; });
    Commands().MenuCopyToClick(1);
    EXPECT_TRUE(Exists(file));
}

TEST_F(FileOps, WallpaperBitmapInTheCacheFolder)
{
    const QString file = WritePicture(dir_.File(QStringLiteral("wide.png")), 400, 100);
    TfmView &v = Open(file);
    const QScreen *screen = v.screen();
    ASSERT_NE(screen, nullptr);
    // The screen size is taken in device pixels: the logical size times the device pixel ratio.
    const QSize size = screen->size() * screen->devicePixelRatio();
    const QString wallpaper = GetCacheFolder() + QStringLiteral("OstraWallPaper.bmp");
    EXPECT_EQ(TViewCommands::WallpaperFileName(), wallpaper);
    // Tags 2 and 5 (tag % 3 == 2) are sized through WallpaperSize for the screen; tags 0 and 1
    // keep the picture at 400 x 100.
    for (int tag : {0, 1, 2, 5}) {
        QFile::remove(wallpaper);
        Commands().MenuClickSetWallPaper(tag);
        QImageReader reader(wallpaper);
        EXPECT_EQ(reader.format(), QByteArray("bmp")) << tag;
        const QSize expected = tag % 3 == 2 ? WallpaperSize(size, QSize(400, 100), 2) : QSize(400, 100);
        EXPECT_EQ(reader.size(), expected) << tag;
    }
    EXPECT_TRUE(boxes_.Texts.isEmpty());

    // The size rules on a real bitmap: 4000 x 3000 on a 1920 x 1080 screen.
    Bitmap big(4000, 3000);
    big.Fill(10, 20, 30);
    // For 4000 x 3000 on 1920 x 1080, tag 0 fits the height (1080 * 4 / 3 = 1440 wide), and tag 2
    // fits the width (1920 * 3 / 4 = 1440 high), so the screen is fully covered.
    const Bitmap centred = TViewCommands::WallpaperBitmap(big, QSize(1920, 1080), 0);
    EXPECT_EQ(QSize(centred.Width(), centred.Height()), QSize(1440, 1080));
    const Bitmap stretched = TViewCommands::WallpaperBitmap(big, QSize(1920, 1080), 2);
    EXPECT_EQ(QSize(stretched.Width(), stretched.Height()), QSize(1920, 1440));
}

TEST_F(FileOps, AboutBoxAndProductPage)
{
    const QString file = Pictures(1).at(0);
    TfmView &v = Open(file);
    Commands().MenuAboutClick();
    ASSERT_EQ(boxes_.Texts.size(), 1);
    const QStringList lines = boxes_.Texts.at(0).split(QStringLiteral("\r\n"));
    // A build signed with the repository's key says so on a line of its own.
    ASSERT_EQ(lines.size(), IsDevelopmentBuild() ? 5 : 4);
    EXPECT_EQ(lines.at(0), QStringLiteral("       Ostra看图"));
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("版本: V")));
    EXPECT_EQ(lines.at(3), kRightsHolder);
    if (IsDevelopmentBuild()) EXPECT_EQ(lines.at(4), BuildKindText());

    // The page opens from the deferred-action timer, not at once.
    int opened = 0;
    // Ostra1Click only records deferred action 6 and returns; the replaced handler is run later
    // from the timer, so nothing actually opens.
    v.Input->Handlers.Ostra1Click = [&] { ++opened; };
    Commands().Ostra1Click();
    EXPECT_EQ(v.DeferredAction(), 6);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(WaitUntil([&] { return opened == 1; }, 2000));
}

TEST_F(FileOps, KeysReachTheCommands)
{
    const QString file = Pictures(1).at(0);
    TfmView &v = Open(file);
    QString picker;
    TBrowseFolderDlg::SetExecHook([&](TBrowseFolderDlg &d) {
        picker = d.DialogText;
        return false;
    });
    v.activateWindow();
    // F1 reaches the about box, and Ctrl+Alt+M opens the move picker, whose hook returns false so
    // that nothing is moved.
    QTest::keyClick(&v, Qt::Key_F1);
    EXPECT_TRUE(WaitUntil([&] { return !boxes_.Texts.isEmpty(); }, 3000));
    EXPECT_TRUE(boxes_.Texts.value(0).startsWith(QStringLiteral("       Ostra看图")));
    QTest::keyClick(&v, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(WaitUntil([&] { return !picker.isEmpty(); }, 3000));
    EXPECT_EQ(picker, QStringLiteral("选择移动到："));
}

} // namespace
} // namespace ostra::test
