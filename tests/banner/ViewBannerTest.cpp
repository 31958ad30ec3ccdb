/*
 * Runs a real TfrmViewBanner against a fake host and a fake thumbnail decoder, with the browsing
 * list in the global gList that the host hands out. Each test builds a list of numbered paths,
 * moves the current index the way the window does with Show, and waits for the drawing threads
 * through WaitIdle. It then checks which paths were decoded and what each of the seven strip slots
 * holds. Every index has its own colour, so a slot can be matched to the index it shows.
 */
#include "banner/BannerSinkAdapter.h"
#include "banner/uViewBanner.h"
#include "viewer/folderlist/BrowseList.h"
#include "common/AppGlobals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace ostra;

namespace {

// Index i of the list is drawn in a colour of its own.
uint32_t ColourOf(int i) { return (128u << 16) | ((255u - 10u * i) << 8) | (10u * i); }

Bitmap Solid(int w, int h, uint32_t c)
{
    Bitmap b(w, h);
    // Fill takes blue, green, red, matching the byte order PixelAt reads.
    b.Fill(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return b;
}

// "/pics/p12.jpg" -> 12; -1 when the name has no number.
int IndexOfName(const QString &path)
{
    // The last "/p" is searched for because the folder "/pics" starts with one too.
    // "/pics/p12.jpg" gives p 5 and the digits "12"; "/pics/broken.jpg" only finds the folder's,
    // so toInt fails and -1 results.
    const int p = path.lastIndexOf("/p");
    const int dot = path.lastIndexOf('.');
    bool ok = false;
    const int i = p < 0 ? -1 : path.mid(p + 2, dot - p - 2).toInt(&ok);
    return ok ? i : -1;
}

// Records every decode; a closed gate holds the decodes until it opens.
struct FakeDecoder {
    std::mutex lock;
    QStringList decoded;
    std::atomic<bool> gateOpen{true};

    TThumbnailDecoder Fn()
    {
        return [this](Bitmap &out, const QString &path, int w, int h) {
            while (!gateOpen.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The banner must ask for the 28 x 28 size of the small slots.
            EXPECT_EQ(w, 28);
            EXPECT_EQ(h, 28);
            {
                // Decodes can run off the test thread, so the record is kept under the lock.
                std::lock_guard<std::mutex> g(lock);
                decoded << path;
            }
            const int i = IndexOfName(path);
            // Failing here makes the banner draw its placeholder for that slot.
            if (i < 0 || path.contains("broken")) return false;
            out = Solid(28, 21, ColourOf(i)); // a reduced landscape picture
            return true;
        };
    }
    QStringList Take()
    {
        std::lock_guard<std::mutex> g(lock);
        QStringList out = decoded;
        decoded.clear();
        // Sorted, so the comparison does not depend on the order in which the decodes ran.
        out.sort();
        return out;
    }
};

// The window's browsing list, as the banner reads it through its host.
TBrowseList gList;
struct ListAppender {
    TBrowseList &list;
    ListAppender &operator<<(const QString &path)
    {
        list.Append(path);
        return *this;
    }
};

struct TestHost : IBannerHost {
    QStringList calls;
    bool viewHidden = false;
    Bitmap view;
    QString archiveFolder = "/archive/";

    // Each command becomes one string of handler and tag, so a test can compare the whole sequence
    // of calls.
    void BannerRun(const TViewCommand &c) override
    {
        switch (c.Handler) {
        case vhNavigate: calls << QString("nav:%1").arg(c.Tag); break;
        case vhZoom: calls << QString("zoom:%1").arg(c.Tag); break;
        case vhRotate: calls << QString("rotate:%1").arg(c.Tag); break;
        case vhDelete: calls << QString("delete:%1").arg(c.Tag); break;
        case vhCopyTo: calls << QString("copyto:%1").arg(c.Tag); break;
        case vhEdit: calls << "edit"; break;
        case vhSlideShow: calls << "slide"; break;
        default: calls << QString("other:%1:%2").arg(c.Handler).arg(c.Tag); break;
        }
    }
    void BannerPopupMenu(const QPoint &) override { calls << "menu"; }
    void BannerCloseTips() override { calls << "tips"; }
    bool BannerViewHidden() override { return viewHidden; }
    // The middle slot is taken from this bitmap, which Show fills with the current index's colour.
    const Bitmap *BannerViewPicture() override { return &view; }
    const TBrowseList &BannerList() override { return gList; }
    QString BannerFetchArchiveFile(int index) override
    {
        // Used in list mode: entry 3 becomes "/archive/p3.jpg", which IndexOfName still parses.
        return archiveFolder + QString("p%1.jpg").arg(index);
    }
};

// What the platform delivers for a double click: press, release, double-click press, release.
void DoubleClick(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(5, 5));
}

uint32_t PixelAt(const Bitmap &b, int x, int y)
{
    const uint8_t *p = b.ScanLine(y) + x * 3;
    return p[0] | (p[1] << 8) | (p[2] << 16);
}

class BannerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The global list and start-up state outlive each test, so they are reset before the
        // banner is built; the decoder is installed after show.
        gList.Clear();
        gList.SetIndex(0);
        Startup() = StartupState();
        AppClosing = false;
        banner = std::make_unique<TfrmViewBanner>(&host);
        banner->show();
        banner->SetThumbnailDecoder(decoder.Fn());
    }
    void TearDown() override
    {
        // The gate opens first: a decode still held by a closed gate would keep the banner busy,
        // and WaitIdle would fail after 10 s.
        decoder.gateOpen = true;
        WaitIdle();
        banner.reset();
        gList.Clear();
        Startup() = StartupState();
    }

    static void WaitIdle()
    {
        QElapsedTimer t;
        t.start();
        // Polls for at most 10 s, handling events between 2 ms sleeps.
        while (BannerBusy() && t.elapsed() < 10000) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_FALSE(BannerBusy());
        QCoreApplication::processEvents();
    }

    void MakeList(int count, const QString &ext = ".jpg")
    {
        for (int i = 0; i < count; ++i) ListAppender{gList} << QString("/pics/p%1%2").arg(i).arg(ext);
    }

    // Loads index a the way the window does: the view shows it, then the banner is told.
    void Show(int a)
    {
        gList.SetIndex(a);
        // The view gets the picture before the banner is told of the index, because the middle
        // slot is copied from it.
        host.view = Solid(64, 48, ColourOf(a));
        banner->BannerShowIndex(a);
        WaitIdle();
    }

    const Bitmap &Strip() { return banner->ImageBanner->Picture; }

    // The slot is one colour all over.
    bool SlotIs(int slot, uint32_t colour)
    {
        const QRect r = BannerSlotRect(slot);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (PixelAt(Strip(), x, y) != colour) return false;
        return true;
    }

    // The slot holds exactly this 28 x 28 picture (placeholders are drawn at their size).
    bool SlotShows(int slot, const Bitmap &img)
    {
        // Compares from the slot's top-left corner against the image's own pixels, so the image
        // must be at least as large as the slot.
        const QRect r = BannerSlotRect(slot);
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x)
                if (PixelAt(Strip(), r.left() + x, r.top() + y) != PixelAt(img, x, y)) return false;
        return true;
    }

    // Slot k shows index a - 3 + k (slot 3 from the view, which shows it in the same colour).
    void ExpectStripAround(int a)
    {
        for (int k = 0; k < BannerSlotCount; ++k) {
            // Indexes before 0 or past the end show the Image1 placeholder.
            const int i = a - 3 + k;
            if (i < 0 || i >= gList.Count())
                EXPECT_TRUE(SlotShows(k, banner->Image1.Picture)) << "slot " << k;
            else
                EXPECT_TRUE(SlotIs(k, ColourOf(i))) << "slot " << k << " index " << i;
        }
    }

    static QStringList Names(std::initializer_list<int> indexes)
    {
        QStringList out;
        for (int i : indexes) out << QString("/pics/p%1.jpg").arg(i);
        out.sort();
        return out;
    }

    TestHost host;
    FakeDecoder decoder;
    std::unique_ptr<TfrmViewBanner> banner;
};

} // namespace

TEST_F(BannerTest, FirstAndLastPicturesShowPlaceholders)
{
    MakeList(5);
    Show(0);
    ExpectStripAround(0);
    // At index 0 slots 0 to 2 fall before the list; only 1 to 3 are decoded, never the current
    // index, which comes from the view.
    EXPECT_EQ(decoder.Take(), Names({1, 2, 3}));
    Show(4);
    ExpectStripAround(4);
    EXPECT_EQ(banner->DrawnIndex(), 4);
}

TEST_F(BannerTest, MovingByOneDecodesOnlyTheNewNeighbour)
{
    MakeList(20);
    Show(10);
    EXPECT_EQ(decoder.Take(), Names({7, 8, 9, 11, 12, 13}));
    Show(11);
    // Moving by one copies six slots and decodes only the index that enters the strip: 14 going to
    // 11, 7 coming back to 10.
    EXPECT_EQ(decoder.Take(), Names({14}));
    ExpectStripAround(11);
    Show(10);
    EXPECT_EQ(decoder.Take(), Names({7}));
    ExpectStripAround(10);
    Show(13); // by three: the six reused, three decoded
    EXPECT_EQ(decoder.Take(), Names({14, 15, 16}));
    ExpectStripAround(13);
}

TEST_F(BannerTest, JumpOfMoreThanSixRedrawsAll)
{
    MakeList(30);
    Show(10);
    decoder.Take();
    Show(17);
    // A move of seven leaves no slot to reuse, so all six neighbours are decoded; after
    // ResetDrawnIndex the same index counts as a fresh round.
    EXPECT_EQ(decoder.Take(), Names({14, 15, 16, 18, 19, 20}));
    ExpectStripAround(17);
    banner->ResetDrawnIndex();
    Show(17);
    EXPECT_EQ(decoder.Take(), Names({14, 15, 16, 18, 19, 20})) << "a reset index reuses nothing";
}

TEST_F(BannerTest, UndecodableNeighbourShowsPlaceholder)
{
    MakeList(5);
    // Entry 2 has no number and is named broken, so the decoder fails on it; at index 1 it lands
    // in slot 4.
    gList.Replace(2, "/pics/broken.jpg");
    Show(1);
    EXPECT_TRUE(SlotShows(4, banner->Image1.Picture));
    EXPECT_TRUE(SlotIs(5, ColourOf(3)));
}

TEST_F(BannerTest, FlashNeighbourShowsImage2WithoutAThread)
{
    ListAppender{gList} << "/pics/p0.jpg" << "/pics/p1.swf";
    gList.SetIndex(0);
    host.view = Solid(10, 10, ColourOf(0));
    banner->BannerShowIndex(0);
    // The .swf neighbour is drawn from Image2 at once, so BannerBusy is already false and the
    // decoder is never called.
    EXPECT_FALSE(BannerBusy()) << "no drawing thread for a Flash movie";
    EXPECT_TRUE(SlotShows(4, banner->Image2.Picture));
    EXPECT_TRUE(SlotIs(3, ColourOf(0)));
    WaitIdle();
    EXPECT_TRUE(decoder.Take().isEmpty());

    // A Flash movie as the current picture: the view is hidden, the middle slot shows Image2.
    host.viewHidden = true;
    BannerRedrawPending = true;
    // With the view hidden the middle slot is redrawn from Image2 instead of the view, and the
    // pending flag is cleared.
    banner->RedrawCurrentSlot();
    EXPECT_FALSE(BannerRedrawPending.load());
    const QRect mid = BannerSlotRect(3);
    EXPECT_NE(PixelAt(Strip(), mid.center().x(), mid.center().y()), ColourOf(0));
    EXPECT_EQ(PixelAt(Strip(), mid.left(), mid.top()), PixelAt(banner->Image2.Picture, 0, 0));
}

TEST_F(BannerTest, ThreadsBlockTheNextRoundAndNavigation)
{
    MakeList(20);
    Show(10);
    decoder.Take();
    // The closed gate holds round 11's decode of index 14, so the banner stays busy.
    decoder.gateOpen = false;
    gList.SetIndex(11);
    host.view = Solid(64, 48, ColourOf(11));
    banner->BannerShowIndex(11);
    EXPECT_TRUE(BannerBusy()) << "the window's previous and next commands wait for this";

    // A new round started meanwhile waits for the running one, handling events as it waits.
    bool opened = false;
    // The gate opens after 100 ms, while BannerShowIndex(12) is still waiting and handling events,
    // so opened is true on return; round 11 then decodes 14 and round 12 only 15.
    QTimer::singleShot(100, [&] {
        opened = true;
        decoder.gateOpen = true;
    });
    gList.SetIndex(12);
    host.view = Solid(64, 48, ColourOf(12));
    banner->BannerShowIndex(12);
    EXPECT_TRUE(opened);
    WaitIdle();
    EXPECT_EQ(decoder.Take(), Names({14, 15}));
    ExpectStripAround(12);
}

TEST_F(BannerTest, StripClicksAndFilmDrag)
{
    MakeList(20);
    // At width 931 the panel sits at x 102. Release x values are panel coordinates: 250 lies in
    // slot 0, 390 in slot 4, 350 in slot 3, 470 in slot 6, 276 in the gap after slot 0, and 100
    // left of the strip.
    banner->resize(931, 50);
    struct Row {
        const char *name;
        int index;    // FileIndex
        int pressed;  // slot pressed
        int releaseX; // panel x of the release
        int releaseY; // y in the pressed label
        QStringList expected;
    };
    // A release on the pressed slot is a click, which also closes the tips; a release on another
    // slot is a drag, which only navigates. A click on the current slot does nothing, and a target
    // outside the list sends no navigation.
    const Row rows[] = {
        {"click on the first slot", 10, 0, 250, 5, {"tips", "nav:14"}},
        {"click on the next slot", 10, 4, 390, 5, {"tips", "nav:18"}},
        {"click on the current picture", 10, 3, 350, 5, {}},
        {"drag from 后三张 to 前三张", 10, 6, 250, 5, {"nav:23"}},
        {"drag from 前三张 to 后三张", 10, 0, 470, 5, {"nav:11"}},
        {"drag from the current to the next slot", 10, 3, 390, 5, {"nav:16"}},
        {"drag released between labels", 10, 6, 276, 5, {}},
        {"drag released outside the strip", 10, 6, 100, 5, {}},
        {"drag released below the label", 10, 6, 250, 40, {}},
        {"target past the end of the list", 17, 6, 250, 5, {}},
        {"target before the start", 1, 0, 250, 5, {"tips"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        host.calls.clear();
        gList.SetIndex(row.index);
        TBannerLabel *label = banner->lblPic[row.pressed];
        const QPoint down = QRect(QPoint(0, 0), label->size()).center();
        // The label's x is taken off releaseX to give the point in the pressed label's own
        // coordinates.
        const QPoint up(row.releaseX - label->x(), row.releaseY);
        // Qt delivers the release to the pressed label, in its coordinates.
        QTest::mousePress(label, Qt::LeftButton, {}, down);
        QTest::mouseMove(label, up);
        QTest::mouseRelease(label, Qt::LeftButton, {}, up);
        EXPECT_EQ(host.calls, row.expected);
        // Every release puts the pressed tag back to -100, and Image2.Tag keeps the tag of the
        // last navigation.
        EXPECT_EQ(BannerPressTag.load(), -100);
        if (!row.expected.isEmpty() && row.expected.back().startsWith("nav:")) {
            EXPECT_EQ(banner->Image2.Tag, row.expected.back().mid(4).toInt());
        }
    }
    // A release on a label that was not pressed does nothing.
    host.calls.clear();
    QTest::mouseRelease(banner->lblPic[1], Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(BannerTest, ButtonsRunTheirCommandsThenCloseTips)
{
    const std::pair<TBitmapButton *, QString> rows[] = {
        {banner->BtnCopyTo, "copyto:0"},     {banner->btnDel, "delete:0"},
        {banner->btnRotateLeft, "rotate:1"}, {banner->btnRotateRight, "rotate:3"},
        {banner->BtnEdit, "edit"},         {banner->btnPrev, "nav:1"},
        {banner->btnNext, "nav:2"},        {banner->btnZoomIn, "zoom:8"},
        {banner->btnZoomOut, "zoom:9"},    {banner->btnFitSize, "zoom:7"},
        {banner->btnOriSize, "zoom:10"},   {banner->btnSlide, "slide"},
        {banner->btnMenu, "menu"},
    };
    for (const auto &[button, call] : rows) {
        host.calls.clear();
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(host.calls, QStringList({call, "tips"})) << button->Hint().toStdString();
    }
    // Previous and next also act on the second click of a double click; the others do not.
    host.calls.clear();
    DoubleClick(banner->btnNext);
    // Previous and next act on both clicks of a double click; zoom in only on the first.
    EXPECT_EQ(host.calls, QStringList({"nav:2", "tips", "nav:2", "tips"}));
    host.calls.clear();
    DoubleClick(banner->btnZoomIn);
    EXPECT_EQ(host.calls, QStringList({"zoom:8", "tips"}));
}

TEST_F(BannerTest, HostDrivenStates)
{
    // Delete button: disabled in list mode, shown with its disabled glyph.
    banner->SetDeleteEnabled(false);
    EXPECT_FALSE(banner->DeleteEnabled());
    EXPECT_EQ(banner->btnDel->CurrentGlyph(), TBitmapButton::bgDisabled);
    banner->SetDeleteEnabled(true);
    EXPECT_EQ(banner->btnDel->CurrentGlyph(), TBitmapButton::bgNormal);

    // The original-size button only in the best-fit style, the best-fit button otherwise.
    EXPECT_FALSE(banner->btnOriSize->isHidden());
    EXPECT_TRUE(banner->btnFitSize->isHidden());
    banner->FollowViewStyle(false);
    EXPECT_TRUE(banner->btnOriSize->isHidden());
    EXPECT_FALSE(banner->btnFitSize->isHidden());
    banner->FollowViewStyle(true);
    EXPECT_FALSE(banner->btnOriSize->isHidden());

    // The panel stays centred.
    banner->resize(931, 50);
    // (931 - 726) / 2 = 102; at 600 wide (600 - 726) / 2 = -63, so the panel overhangs both sides.
    EXPECT_EQ(banner->PanelImage->geometry(), QRect(102, 0, 726, 50));
    banner->resize(600, 50);
    EXPECT_EQ(banner->PanelImage->x(), -63);
}

TEST_F(BannerTest, NewEntryIsDrawnOnlyInsideTheStrip)
{
    MakeList(12);
    Show(10);
    decoder.Take();
    // At index 10 the strip covers 7 to 13, so index 12 falls in slot 5, while index 14 would need
    // slot 7, which does not exist.
    ListAppender{gList} << "/pics/p12.jpg"; // created in the folder: appended, index 12 = current + 2
    banner->DrawNewEntry(12);
    WaitIdle();
    EXPECT_EQ(decoder.Take(), Names({12}));
    EXPECT_TRUE(SlotIs(5, ColourOf(12)));
    ListAppender{gList} << "/pics/p13.jpg" << "/pics/p14.jpg";
    banner->DrawNewEntry(14); // current + 4: no slot
    WaitIdle();
    EXPECT_TRUE(decoder.Take().isEmpty());
}

TEST_F(BannerTest, FolderChangesDrawThroughTheSink)
{
    MakeList(20);
    Show(10);
    decoder.Take();
    TBannerSinkAdapter sink(*banner);
    // Entry 12 deleted: the later slots move one to the left, the freed last slot is drawn.
    gList.RemoveAt(12);
    // After the removal the new index 12 is p13, already in slot 6, so it is copied into slot 5;
    // the new index 13, p14, is requested for slot 6. Slot colours follow the file names, not the
    // new indexes.
    sink.CopySlot(6, 5);
    sink.RequestThumbnail(10, 13); // now "p14"

    WaitIdle();
    EXPECT_EQ(decoder.Take(), QStringList({"/pics/p14.jpg"}));
    EXPECT_TRUE(SlotIs(5, ColourOf(13)));
    EXPECT_TRUE(SlotIs(6, ColourOf(14)));
    EXPECT_TRUE(SlotIs(4, ColourOf(11)));
}

TEST_F(BannerTest, ListModeFetchesFromTheHost)
{
    // A config path makes entries bare names, so each neighbour is fetched through
    // BannerFetchArchiveFile; the expected archive paths are already in sorted order.
    Startup().ConfigPath = "/tmp/list.txt";
    for (int i = 0; i < 5; ++i) ListAppender{gList} << QString("name%1.jpg").arg(i);
    Show(2);
    QStringList expected;
    for (int i : {0, 1, 3, 4}) expected << QString("/archive/p%1.jpg").arg(i);
    EXPECT_EQ(decoder.Take(), expected);
    ExpectStripAround(2);
}

TEST_F(BannerTest, NothingDrawnOnceTheHostIsGone)
{
    MakeList(5);
    Startup().HostGone = true;
    Show(2);
    // With the host gone no round is drawn: DrawnIndex stays -1 and nothing is decoded.
    EXPECT_EQ(banner->DrawnIndex(), -1);
    EXPECT_TRUE(decoder.Take().isEmpty());
}

TEST_F(BannerTest, ClosingAppDrawsNothing)
{
    MakeList(5);
    AppClosing = true;
    Show(2);
    AppClosing = false;
    // The flag is set only around Show, and slot 4 must not have received index 3's colour.
    EXPECT_FALSE(SlotIs(4, ColourOf(3)));
}
