// The main window on real pictures: opening, browsing, the view style across pictures, the
// texts, drops, files that vanish and the save-changes prompt.
#include "ViewerFixture.h"
#include "viewer/folderlist/uQuellShellCtrlsFileList.h"
#include "viewer/window/uViewArt.h"
#include "viewer/window/uViewTitle.h"

#include <QAction>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QMovie>
#include <QTest>

namespace ostra::test {
namespace {

// Runs each test against a real window; Pictures names its files a, b, c… so tests can expect list
// index i to be the i-th file written.
class MainWindow : public ViewerTest {
protected:
    // n small pictures a.jpg, b.png, c.jpg, ... in the test folder.
    QStringList Pictures(int n, QSize size = QSize(64, 48))
    {
        QStringList files;
        for (int i = 0; i < n; ++i) {
            // Letters follow the index and extensions alternate: i = 0 gives a.jpg, i = 1 gives
            // b.png, i = 2 gives c.jpg, so one list mixes two formats.
            const QString name = QString(QChar('a' + i)) + (i % 2 ? ".png" : ".jpg");
            // The red part grows by 20 per picture (i = 3 gives 60, 100, 200), so no two files
            // have the same content.
            files << WritePicture(dir_.File(name), size.width(), size.height(), QColor(20 * i, 100, 200));
        }
        return files;
    }
};

TEST_F(MainWindow, OnePictureCannotBeLeft)
{
    const QString only = Pictures(1).at(0);
    TfmView &v = Open(only);
    EXPECT_EQ(v.CurrentFile(), only);
    EXPECT_EQ(Counter(), QStringLiteral(" 1 / 1 "));
    EXPECT_EQ(v.windowTitle(), QStringLiteral("a.jpg - Ostra看图"));
    EXPECT_TRUE(v.ImgInfo->isVisible());
    EXPECT_EQ(v.ImageCC1->PictureBitmap().Width(), 64);
    // With one picture, each direction code (first, previous, next, last) reports no move; the
    // streamed code names a failing case.
    for (int code : {1, 2, 0, 3}) EXPECT_FALSE(Go(code)) << code;
    EXPECT_EQ(v.CurrentFile(), only);
}

TEST_F(MainWindow, BrowsesInFolderOrderAndWrapsOnlyWhenCyclic)
{
    const QStringList files = Pictures(3);
    TfmView &v = Open(files.at(1));
    EXPECT_EQ(Index(), 1);
    EXPECT_EQ(Counter(), QStringLiteral(" 2 / 3 "));

    // Checking the cyclic action makes next and previous wrap at the ends; the three steps below
    // trace index 2 → 0 → 2.
    v.NCycView->setChecked(true);
    EXPECT_TRUE(Go(3));
    EXPECT_EQ(v.CurrentFile(), files.at(2));
    EXPECT_TRUE(Go(2)); // next on the last shows the first
    EXPECT_EQ(v.CurrentFile(), files.at(0));
    EXPECT_EQ(Counter(), QStringLiteral(" 1 / 3 "));
    EXPECT_TRUE(Go(1)); // previous on the first shows the last
    EXPECT_EQ(v.CurrentFile(), files.at(2));

    // With wrap off, next on the last picture is refused and the picture stays.
    v.NCycView->setChecked(false);
    EXPECT_FALSE(Go(2));
    EXPECT_EQ(v.CurrentFile(), files.at(2));
    EXPECT_TRUE(Go(7 + 0)); // a thumbnail's code: index + 7
    EXPECT_EQ(v.CurrentFile(), files.at(0));
    // Now on the first picture with wrap off, previous has nowhere to go.
    EXPECT_FALSE(Go(1));
}

TEST_F(MainWindow, PageKeysNavigate)
{
    const QStringList files = Pictures(3);
    TfmView &v = Open(files.at(0));
    v.activateWindow();
    // Each key starts from where the previous one left off: End goes to index 2, PageUp back to 1,
    // Home to 0, PageDown on to 1.
    for (const auto &[key, expected] : {std::pair{Qt::Key_End, 2}, {Qt::Key_PageUp, 1}, {Qt::Key_Home, 0},
                                        {Qt::Key_PageDown, 1}}) {
        // Waiting before and after the key lets the earlier load finish and the new one land
        // before CurrentFile is read.
        ASSERT_TRUE(WaitIdle());
        QTest::keyClick(&v, key);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(v.CurrentFile(), files.at(expected)) << key;
    }
}

TEST_F(MainWindow, KeepScaleDecidesTheNextPicturesStyle)
{
    const QStringList files = Pictures(3);
    TfmView &v = Open(files.at(0));
    // Both passes start from fit-width; only with keep-scale on does the next picture keep it,
    // otherwise it is shown in the best-fit style.
    for (const bool keep : {false, true}) {
        v.NKeepScale->setChecked(keep);
        v.NFitScreenClick(12); // 适应宽度
        EXPECT_EQ(v.ImageCC1->ViewStyle(), ccvsFitWidth);
        EXPECT_TRUE(Go(2));
        EXPECT_EQ(v.ImageCC1->ViewStyle(), keep ? ccvsFitWidth : ccvsBest) << keep;
    }
}

TEST_F(MainWindow, LongNameIsShortenedInTheTitle)
{
    // 66 letters plus ".jpg" make 70 characters; the title keeps the first 60 letters, then
    // "...jpg".
    const QString name = QString(66, QLatin1Char('x')) + QStringLiteral(".jpg");
    TfmView &v = Open(WritePicture(dir_.File(name), 20, 20));
    EXPECT_EQ(v.windowTitle(), QString(60, QLatin1Char('x')) + QStringLiteral("...jpg - Ostra看图"));
}

TEST_F(MainWindow, SizeAndDateTextsFollowTheFile)
{
    const QString file = Pictures(1).at(0);
    TfmView &v = Open(file);
    // Both texts are compared with the shared size formatter and the file's own size and
    // modification time.
    EXPECT_EQ(v.FileSizeText, ostra::FileSizeText(QFileInfo(file).size()));
    EXPECT_EQ(v.FileDateText, QFileInfo(file).lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

TEST_F(MainWindow, DropsOpenTheFirstPictureOnly)
{
    const QStringList files = Pictures(2);
    const QString text = dir_.Write(QStringLiteral("notes.txt"), "hello");
    TfmView &v = Open(files.at(0));

    // Sends a drag-enter and then a drop straight to the window; the enter must be accepted even
    // when nothing dropped is a picture.
    const auto drop = [&](const QStringList &paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &p : paths) urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&v, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&v, &event);
        EXPECT_TRUE(WaitIdle());
    };
    // A text file alone changes nothing.
    drop({text});
    EXPECT_EQ(v.CurrentFile(), files.at(0));
    // With the text file first, the picture after it opens and its folder is listed: two pictures,
    // notes.txt not counted.
    drop({text, files.at(1)});
    EXPECT_EQ(v.CurrentFile(), files.at(1));
    EXPECT_EQ(Counter(), QStringLiteral(" 2 / 2 "));
}

TEST_F(MainWindow, FileDeletedBehindTheWindowLeavesTheList)
{
    const QStringList files = Pictures(4);
    TfmView &v = Open(files.at(0));
    v.SetFolderWatch(std::make_unique<TNullFolderWatch>()); // no reports: navigation finds them gone
    ASSERT_EQ(List().size(), 4);
    QFile::remove(files.at(1));
    // From a, next finds b gone, drops it and shows c, which is now second of three.
    EXPECT_TRUE(Go(2));
    EXPECT_EQ(v.CurrentFile(), files.at(2)); // the gone one was skipped
    EXPECT_EQ(List().size(), 3);
    EXPECT_EQ(Counter(), QStringLiteral(" 2 / 3 "));

    // The last two disappear: going to the end walks back over both to the one that is left.
    QFile::remove(files.at(2));
    QFile::remove(files.at(3));
    // First still works; last then finds d and c missing and walks back to a, leaving one entry.
    EXPECT_TRUE(Go(0));
    EXPECT_EQ(v.CurrentFile(), files.at(0));
    EXPECT_TRUE(Go(3));
    EXPECT_EQ(v.CurrentFile(), files.at(0));
    EXPECT_EQ(List(), QStringList{files.at(0)});
    EXPECT_EQ(Counter(), QStringLiteral(" 1 / 1 "));
}

TEST_F(MainWindow, CurrentFileDeletedByAnotherProgramShowsTheOneInItsPlace)
{
    // current is the index opened and then deleted, shown the index expected in its place, counter
    // the text expected afterwards.
    struct Case {
        int current;
        int shown; // index into the original four
        const char *counter;
    };
    // The last one is followed by the new last one, not by the first.
    for (const Case c : {Case{1, 2, " 2 / 3 "}, Case{3, 2, " 3 / 3 "}}) {
        SCOPED_TRACE(c.current);
        // Each case starts with no window and fresh program state, and Pictures writes all four
        // files again, including the one the last case deleted.
        view_.reset(); // one window at a time
        ResetProgramState();
        const QStringList files = Pictures(4);
        TfmView &v = Open(files.at(c.current));
        ASSERT_EQ(v.CurrentFile(), files.at(c.current));
        ASSERT_TRUE(QFile::remove(files.at(c.current)));
        // The folder report is delivered by hand rather than waited for from the watch.
        v.FolderChanged(1, files.at(c.current), {});
        EXPECT_TRUE(WaitIdle());
        EXPECT_EQ(v.CurrentFile(), files.at(c.shown));
        EXPECT_EQ(List().size(), 3);
        EXPECT_EQ(Counter(), QString::fromLatin1(c.counter));
    }
}

TEST_F(MainWindow, UnreadablePictureLeavesAnEmptyViewWithTitleAndCounter)
{
    const QStringList files = Pictures(2);
    // Text saved under a .jpg name is listed as the third picture but cannot be decoded.
    const QString broken = dir_.Write(QStringLiteral("c.jpg"), QByteArray("not a picture"));
    TfmView &v = Open(files.at(0));
    EXPECT_TRUE(Go(3));
    EXPECT_EQ(v.CurrentFile(), broken);
    // The view stays empty while counter and title still name the broken file.
    EXPECT_TRUE(v.ImageCC1->PictureBitmap().Empty());
    EXPECT_EQ(Counter(), QStringLiteral(" 3 / 3 "));
    EXPECT_EQ(v.windowTitle(), QStringLiteral("c.jpg - Ostra看图"));
}

TEST_F(MainWindow, InternetCachePictureIsShownAlone)
{
    // A folder below the internet cache parent: the opened picture is listed alone, so one.jpg
    // beside it is left out.
    const QString cache = GetInternetCacheParent() + QStringLiteral("web/");
    QDir().mkpath(cache);
    WritePicture(cache + QStringLiteral("one.jpg"), 10, 10);
    const QString shown = WritePicture(cache + QStringLiteral("two.png"), 10, 10);
    TfmView &v = Open(shown);
    EXPECT_EQ(v.CurrentFile(), shown);
    EXPECT_EQ(List(), QStringList{shown});
    EXPECT_EQ(Counter(), QStringLiteral(" 1 / 1 "));
}

TEST_F(MainWindow, ReducedPictureIsDecodedFullForOtherStyles)
{
    // Larger than the offscreen screen, so the first decode is reduced.
    const QString big = WritePicture(dir_.File(QStringLiteral("big.jpg")), 3000, 2000);
    TfmView &v = Open(big);
    // The shown bitmap is narrower than 3000 pixels while both source widths keep the stored 3000.
    EXPECT_TRUE(v.Reduced);
    EXPECT_LT(v.ImageCC1->PictureBitmap().Width(), 3000);
    EXPECT_EQ(v.ImageCC1->SrcImgWidth(), 3000);
    EXPECT_EQ(v.SourceWidth, 3000);

    v.NFitScreenClick(10); // 原始大小
    EXPECT_EQ(v.ImageCC1->ViewStyle(), ccvsPicSize);
    // Original size needs every pixel, so the full 3000-pixel decode replaces the reduced one.
    EXPECT_FALSE(v.Reduced);
    EXPECT_EQ(v.ImageCC1->PictureBitmap().Width(), 3000);

    // Arrow keys scroll a picture larger than the view instead of navigating.
    v.MenuUpClick(3);
    // MenuUpClick(3) moves the horizontal offset and MenuUpClick(1) the vertical one, 10 pixels
    // each here.
    EXPECT_EQ(v.ImageCC1->OffsX(), 10);
    v.MenuUpClick(1);
    EXPECT_EQ(v.ImageCC1->OffsY(), 10);

    v.NFitScreenClick(7); // 最佳显示
    EXPECT_EQ(v.ImageCC1->ViewStyle(), ccvsBest);
    v.NFitScreenClick(8); // 放大
    // Zooming in leaves the fitted styles for the free style.
    EXPECT_EQ(v.ImageCC1->ViewStyle(), ccvsFree);
}

TEST_F(MainWindow, ZoomOnAReducedPictureKeepsTheZoomAgainstTheStoredSize)
{
    const QString big = WritePicture(dir_.File(QStringLiteral("big.jpg")), 3000, 2000);
    TfmView &v = Open(big);
    ASSERT_TRUE(v.Reduced);
    v.NFitScreenClick(9); // 缩小: a free zoom, so the full picture is decoded behind it
    EXPECT_FALSE(v.Reduced);
    EXPECT_EQ(v.ImageCC1->PictureBitmap().Width(), 3000);
    // The zoom is measured against the stored 3000 pixels: a zoom of 0.25 would show a rectangle
    // about 750 pixels wide, within 2 pixels.
    const double zoom = v.ImageCC1->Zoom();
    EXPECT_GT(zoom, 0.0);
    EXPECT_LT(zoom, 0.3);
    EXPECT_NEAR(v.ImageCC1->GetDisplayRect().Width(), 3000 * zoom, 2.0);
}

TEST_F(MainWindow, MarginClicksNavigateAndArrowKeysNavigateFittedPictures)
{
    const QStringList files = Pictures(3, QSize(40, 40));
    TfmView &v = Open(files.at(1));
    const int y = v.ImageCC1->height() / 2;
    // A click 5 pixels inside the right edge goes to the next picture; the one 5 pixels inside the
    // left edge comes back.
    QTest::mouseClick(v.ImageCC1, Qt::LeftButton, Qt::NoModifier, QPoint(v.ImageCC1->width() - 5, y));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(v.CurrentFile(), files.at(2));
    ASSERT_TRUE(WaitIdle());
    QTest::mouseClick(v.ImageCC1, Qt::LeftButton, Qt::NoModifier, QPoint(5, y));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(v.CurrentFile(), files.at(1));
    EXPECT_EQ(v.ArrowAfterLoad, 0);

    v.MenuUpClick(0); // up on a fitted picture: previous
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(v.CurrentFile(), files.at(0));
}

TEST_F(MainWindow, AnimatedGifPlaysInTheView)
{
    // Two frames of one pixel each.
    const QByteArray frame = QByteArray::fromHex("21f90404140000002c0000000001000100000202440100");
    const QByteArray gif = QByteArray::fromHex("47494638396101000100800000ffffff000000") + frame + frame + ";";
    const QString file = dir_.Write(QStringLiteral("anim.gif"), gif);
    TfmView &v = Open(file);
    // The frame count and the 1-pixel source width come from the GIF itself, and the view holds a
    // movie for it.
    EXPECT_EQ(v.FrameCount, 2);
    ASSERT_NE(v.ImageCC1->Movie(), nullptr);
    EXPECT_EQ(v.SourceWidth, 1);
    EXPECT_FALSE(v.FramePlayer().PlayerVisible()); // the bar is for other formats of several frames
}

TEST_F(MainWindow, CounterOverlayHidesAfterItsTime)
{
    TfmView &v = Open(Pictures(2).at(0));
    EXPECT_TRUE(v.ImgInfoBg->isVisible());
    // The overlay timer defaults to 4000 ms; restarting it at 10 ms lets the test see it hide
    // without the wait.
    EXPECT_EQ(v.TimerPicInfo->interval(), 4000);
    v.TimerPicInfo->setInterval(10);
    v.TimerPicInfo->start();
    EXPECT_TRUE(WaitUntil([&] { return !v.ImgInfoBg->isVisible(); }, 2000));
    EXPECT_FALSE(v.ImgInfo->isVisible());
    // Centred along the bottom of the picture area.
    const QRect plate = v.ImgInfoBg->geometry();
    EXPECT_NEAR(plate.center().x(), v.ScrollBoxView->width() / 2, 1);
    // For a box 600 pixels high the plate's bottom row is 598.
    EXPECT_EQ(plate.bottom(), v.ScrollBoxView->height() - 2);
}

TEST_F(MainWindow, SaveChangesPromptGuardsNavigation)
{
    const QStringList files = Pictures(3);
    TfmView &v = Open(files.at(0));
    // answer is captured by reference, so each step below changes what the prompt replies; asked
    // records the prompt text.
    int answer = IdCancel;
    QString asked;
    SetMessageBoxHook([&](TMsgKind, const QString &text) {
        asked = text;
        return answer;
    });

    PictureModified = true;
    // Cancel keeps the picture, the modified flag and the position.
    EXPECT_FALSE(Go(2));
    EXPECT_EQ(asked, QStringLiteral("该图像已经修改，请确定是否保存或取消当前操作？"));
    EXPECT_TRUE(PictureModified);
    EXPECT_EQ(v.CurrentFile(), files.at(0));

    // Yes with no save available: nothing is saved, so nothing may be dropped either.
    v.SaveAsHandler = nullptr; // the file commands' save-as would show its dialog
    answer = IdYes;
    EXPECT_FALSE(Go(2));
    EXPECT_TRUE(PictureModified);

    // Yes with a save: the saved name becomes current, then the navigation goes on.
    QString proposed;
    // The handler receives the current file as the proposed name and returns the name it saved
    // under.
    v.SaveAsHandler = [&](const QString &p) {
        proposed = p;
        return dir_.File(QStringLiteral("saved.jpg"));
    };
    EXPECT_TRUE(Go(2));
    EXPECT_EQ(proposed, files.at(0));
    EXPECT_FALSE(PictureModified);
    // Navigation then continues to the second picture.
    EXPECT_EQ(v.CurrentFile(), files.at(1));

    // No discards the change: the flag clears and next goes ahead to the third picture.
    answer = IdNo;
    PictureModified = true;
    EXPECT_TRUE(Go(2));
    EXPECT_FALSE(PictureModified);
    EXPECT_EQ(v.CurrentFile(), files.at(2));
}

TEST_F(MainWindow, NotAPicturePathOpensItsFolder)
{
    const QStringList files = Pictures(2);
    // readme.txt is never written; a path that is not a picture opens its folder at the first
    // picture.
    TfmView &v = Open(dir_.File(QStringLiteral("readme.txt")));
    EXPECT_EQ(v.CurrentFile(), files.at(0));
    EXPECT_EQ(Counter(), QStringLiteral(" 1 / 2 "));
}

TEST_F(MainWindow, SecondOpenWhileTheFirstIsListedShowsOnlyTheLatest)
{
    const QStringList files = Pictures(3);
    TempFolder other;
    const QString elsewhere = WritePicture(other.File(QStringLiteral("z.jpg")), 30, 30);
    TfmView &v = Open(files.at(0));
    // Two opens in a row, the second in another folder; only the latest one's list and picture end
    // up shown.
    v.OpenPath(files.at(2), false);
    v.OpenPath(elsewhere, false);
    EXPECT_TRUE(WaitIdle());
    EXPECT_EQ(v.CurrentFile(), elsewhere);
    EXPECT_EQ(List(), QStringList{elsewhere});
    EXPECT_EQ(Counter(), QStringLiteral(" 1 / 1 "));
    // The 30-pixel width shows the decoded picture is z.jpg, not c.jpg.
    EXPECT_EQ(v.ImageCC1->PictureBitmap().Width(), 30);
}

TEST_F(MainWindow, AbortedLoadWithNothingAfterItDoesNotFreezeTheView)
{
    // Large pictures keep the reload busy so that the next open arrives while it is still under
    // way.
    const QStringList files = Pictures(2, QSize(1600, 1200));
    TfmView &v = Open(files.at(0));
    view_->BrowseList().SetIndex(1);
    v.ReloadCurrent(); // under way...
    v.OpenPath(dir_.File(QStringLiteral("missing.jpg")), false); // ...aborted for nothing to show
    EXPECT_TRUE(WaitIdle());
    // A held update lock would stop the view repainting; it must be back to 0.
    EXPECT_EQ(v.ImageCC1->UpdateLock(), 0); // the view repaints again
    v.resize(700, 500);
    // A resize must reach the view: its frame comes to match the control width within three
    // seconds.
    EXPECT_TRUE(WaitUntil([&] { return v.ImageCC1->Frame().Width() == v.ImageCC1->CtrlWidth(); }, 3000));
}

} // namespace
} // namespace ostra::test
