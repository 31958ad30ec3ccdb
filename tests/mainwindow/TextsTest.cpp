// The window's texts, navigation arithmetic, list decisions and drops, without a window.
#include "viewer/window/uViewDrop.h"
#include "viewer/folderlist/uViewListBuild.h"
#include "viewer/window/uViewNavigate.h"
#include "viewer/window/uViewTitle.h"
#include "viewer/input/uViewInputKeys.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace ostra {
namespace {

TEST(ViewTexts, TitleShortensLongNamesKeepingTheExtension)
{
    // 70 characters shorten to 60 letters plus "...jpg"; the 65-character name below is kept
    // whole, so the limit lies between the two.
    const QString seventy = QString(66, QLatin1Char('n')) + QStringLiteral(".jpg");
    ASSERT_EQ(seventy.size(), 70);
    EXPECT_EQ(TitleName(QStringLiteral("/pics/") + seventy), QString(60, QLatin1Char('n')) + QStringLiteral("...jpg"));
    const QString sixtyFive = QString(61, QLatin1Char('m')) + QStringLiteral(".png");
    EXPECT_EQ(TitleName(QStringLiteral("/a/") + sixtyFive), sixtyFive);
    // A caption appends the program name to the file name; with no file only the program name
    // shows.
    EXPECT_EQ(WindowCaption(QStringLiteral("/a/b.jpg")), QStringLiteral("b.jpg - Ostra看图"));
    EXPECT_EQ(WindowCaption(QString()), QStringLiteral("Ostra看图"));
}

TEST(ViewTexts, Counter)
{
    // The index is zero-based: index 41 of 100000 shows 42, and index -1 with no pictures shows 0
    // / 0.
    EXPECT_EQ(CounterText(0, 1), QStringLiteral(" 1 / 1 "));
    EXPECT_EQ(CounterText(41, 100000), QStringLiteral(" 42 / 100000 "));
    EXPECT_EQ(CounterText(-1, 0), QStringLiteral(" 0 / 0 "));
}

TEST(ViewTexts, FileSizeBoundaries)
{
    const struct {
        int64_t size;
        const char *text;
    } cases[] = {
        {0, "1 KB"},          {1023, "1 KB"},          {1024, "1.0 KB"},
        {102399, "100.0 KB"}, {102400, "100 KB"},      {1048575, "1,023 KB"},
        {1048576, "1.00 MB"}, {5368709120LL, "5120.00 MB"}, // past 4 GB the whole size counts
    };
    // Under 1024 bytes, even 0, shows 1 KB; to 102399 KB with one decimal; from 102400 whole KB
    // with a thousands comma; from 1048576 MB with two decimals, 5368709120 giving 5120.00.
    for (const auto &c : cases) EXPECT_EQ(FileSizeText(c.size), QString::fromLatin1(c.text)) << c.size;
}

TEST(ViewTexts, FileDateIsLocalTime)
{
    const QDateTime t(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::LocalTime);
    EXPECT_EQ(FileDateText(t), QStringLiteral("2021-03-04 05:06:07"));
    QString date = QStringLiteral("keep"), size = QStringLiteral("keep");
    // A missing file returns false and leaves both output strings as they were.
    EXPECT_FALSE(ReadFileDateSize(QStringLiteral("/no/such/file.jpg"), date, size));
    EXPECT_EQ(date, QStringLiteral("keep"));
    EXPECT_EQ(size, QStringLiteral("keep"));
}

TEST(ViewTexts, OverlayAndArrowPlacement)
{
    // The plate is centred, (900 − 120) / 2 = 390, and its bottom row 569 + 30 − 1 = 598; the
    // third argument raises it by that many pixels.
    const QRect plate = CounterOverlayRect(QSize(900, 600), QSize(120, 30), 0);
    EXPECT_EQ(plate, QRect(390, 569, 120, 30)); // bottom 1 pixel above the box's bottom
    EXPECT_EQ(CounterOverlayRect(QSize(900, 600), QSize(120, 30), 50).bottom(), 600 - 50 - 2);
    // The label sits 5 pixels below the plate's top here.
    EXPECT_EQ(CounterLabelRect(plate, 20).top(), plate.top() + 5);
    // Arrows are 77 pixels square and 20 pixels in from each side: the right one starts at 900 −
    // 20 − 77 = 803.
    EXPECT_EQ(LeftArrowRect(QSize(900, 600)), QRect(20, 250, 77, 77));
    EXPECT_EQ(RightArrowRect(QSize(900, 600)), QRect(803, 250, 77, 77));
    // The layout puts the arrows where the next mouse move would: no jump between the two.
    for (const QSize box : {QSize(900, 600), QSize(640, 481), QSize(1600, 1000), QSize(300, 99)}) {
        // Odd heights such as 481 and 99 are included, and both rectangles must match exactly.
        EXPECT_EQ(LeftArrowRect(box), ArrowPlacement(10, box.width(), box.height()).Left) << box.height();
        EXPECT_EQ(RightArrowRect(box), ArrowPlacement(10, box.width(), box.height()).Right) << box.height();
    }
}

TEST(ViewNavigation, TargetsByDirectionCode)
{
    const struct {
        int code, index, count;
        bool cyclic;
        int target;
    } cases[] = {
        {0, 5, 10, false, 0},  {3, 5, 10, false, 9},  {1, 5, 10, false, 4}, {2, 5, 10, false, 6},
        {2, 9, 10, false, 9},  {2, 9, 10, true, 0},   {1, 0, 10, false, 0}, {1, 0, 10, true, 9},
        {5, 3, 10, false, 0},  {5, 3, 10, true, 9},   {6, 5, 10, false, 9}, {6, 5, 10, true, 0},
        {7 + 4, 0, 10, false, 4}, {4, 5, 10, false, 0}, {7 + 20, 0, 10, true, 0}, {2, 0, 1, true, 0},
    };
    // Codes 0 and 3 reach the ends, 1 and 2 step by one and stay at an end unless cyclic; 7 + n
    // jumps to n, 27 on ten cyclic pictures gives 0, and one cyclic picture stays at 0.
    for (const auto &c : cases)
        EXPECT_EQ(NavigationTarget(c.code, c.index, c.count, c.cyclic), c.target)
            << "code " << c.code << " index " << c.index << " cyclic " << c.cyclic;
}

TEST(ViewDrop, FirstPictureAmongTheDrop)
{
    const QList<QUrl> mixed{QUrl::fromLocalFile("/a/readme.txt"), QUrl(QStringLiteral("https://x/y.jpg")),
                            QUrl::fromLocalFile("/a/photo.JPG"), QUrl::fromLocalFile("/a/other.png")};
    // The .txt and the web URL are passed over; the upper-case .JPG counts as a picture and wins
    // over the later .png.
    EXPECT_EQ(FirstPictureOfDrop(mixed), QStringLiteral("/a/photo.JPG"));
    // With no picture in the drop the result is empty.
    EXPECT_TRUE(FirstPictureOfDrop({QUrl::fromLocalFile("/a/a.txt"), QUrl::fromLocalFile("/a/b.doc")}).isEmpty());
}

// The list builder's decisions with a folder lister that records what it was asked.
class ListBuild : public ::testing::Test {
protected:
    // Clears the record, then runs the builder with a lister that logs each folder asked and
    // returns folderContents, and a cancel check that reads cancel.
    TListBuildResult Run(TListBuildInput in)
    {
        asked.clear();
        return RunListBuild(in, [this](const QString &folder) {
            asked << folder;
            return folderContents;
        }, [this] { return cancel; });
    }
    QStringList folderContents{"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"};
    QStringList asked;
    bool cancel = false;
};

TEST_F(ListBuild, FileModeListsTheFoldersPictures)
{
    TListBuildInput in;
    in.PendingPath = "/p/b.jpg";
    in.InternetCache = "/home/u/.cache/";
    const TListBuildResult r = Run(in);
    // The folder is asked for with its trailing slash, and b.jpg sits at index 1.
    EXPECT_EQ(asked, QStringList{"/p/"});
    EXPECT_EQ(r.List, folderContents);
    EXPECT_EQ(r.Index, 1);
    EXPECT_TRUE(r.Report);
    EXPECT_TRUE(r.ResetBannerIndex);
    EXPECT_EQ(r.DeleteEnabled, 1);
    EXPECT_EQ(r.StartFileName, "/p/b.jpg");
}

TEST_F(ListBuild, InternetCachePictureIsShownAlone)
{
    TListBuildInput in;
    in.PendingPath = "/home/u/.cache/web/x.jpg";
    in.InternetCache = "/home/u/.cache/";
    const TListBuildResult r = Run(in);
    EXPECT_TRUE(asked.isEmpty()); // the folder is not read
    EXPECT_EQ(r.List, QStringList{in.PendingPath});
    EXPECT_EQ(r.Index, 0);
    EXPECT_TRUE(r.Report);

    // Names are case-sensitive: another spelling is another folder, listed as usual.
    in.PendingPath = "/HOME/u/.Cache/web/x.jpg";
    Run(in);
    EXPECT_EQ(asked, QStringList{"/HOME/u/.Cache/web/"});
}

TEST_F(ListBuild, FileNotFoundPutsTheOldListBack)
{
    TListBuildInput in;
    in.PendingPath = "/p/zzz.jpg";
    in.Index = 4;
    const TListBuildResult r = Run(in);
    // A name missing from the listing gives no report, an empty list and the caller's index 4
    // back.
    EXPECT_FALSE(r.Report);
    EXPECT_TRUE(r.List.isEmpty());
    EXPECT_EQ(r.Index, 4);

    cancel = true;
    in.PendingPath = "/p/a.jpg";
    // With the cancel check set, the run reports itself cancelled.
    EXPECT_TRUE(Run(in).Cancelled);
}

TEST_F(ListBuild, ListModeFindsTheNameOrSkipsEmptyEntries)
{
    TListBuildInput in;
    in.ListMode = true;
    in.List = QStringList{"a.jpg", "", "", "d.jpg"};
    in.PendingPath = "d.jpg";
    TListBuildResult r = Run(in);
    // List mode matches the name inside the given list without reading any folder, and turns
    // deletion off.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(r.Index, 3);
    EXPECT_EQ(r.DeleteEnabled, 0);

    in.PendingPath = "gone.jpg";
    in.Index = 1; // the old position holds empty entries: they go until a name stands there
    r = Run(in);
    // Entries at 1 and 2 were empty, so both go and d.jpg moves into position 1.
    EXPECT_EQ(r.List, (QStringList{"a.jpg", "d.jpg"}));
    EXPECT_EQ(r.Index, 1);
    EXPECT_TRUE(r.Report);

    in.Index = 9; // past the end: from the start
    r = Run(in);
    EXPECT_EQ(r.Index, 0);
}

TEST_F(ListBuild, FolderModeStartsAtTheFirstPicture)
{
    TListBuildInput in;
    in.Mode = lbmFolder;
    in.PendingPath = "/p";
    in.CurrentFile = "/p/a.jpg";
    TListBuildResult r = Run(in);
    // A folder path without a slash is listed with one added, starting at index 0.
    EXPECT_EQ(asked, QStringList{"/p/"});
    EXPECT_EQ(r.Index, 0);
    EXPECT_EQ(r.StartFileName, "/p/a.jpg");
    EXPECT_FALSE(r.ResetBannerIndex); // the same picture stays on show

    folderContents.clear();
    r = Run(in);
    // An empty folder gives no report and no list.
    EXPECT_FALSE(r.Report);
    EXPECT_TRUE(r.List.isEmpty());
}

} // namespace
} // namespace ostra
