// The frame player: its rules as a table, then the bar in a real window on pictures of several
// frames.
#include "TestFiles.h"
#include "ViewerWindow.h"
#include "WindowTestUtil.h"
#include "banner/uViewBanner.h"
#include "codec/uOstraLoadImageDll.h"
#include "common/AppGlobals.h"
#include "viewer/frames/FramePlayerRules.h"
#include "viewer/frames/uViewFramePlayer.h"
#include "viewer/view/ImageCC.h"
#include "viewer/window/uView.h"

#include <QBuffer>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

namespace ostra::test {
namespace {

TEST(FramePlayerRules, StepTargets)
{
    // Tag, current zero-based frame, frame count, and the frame to step to. std::nullopt means no
    // step.
    struct Row {
        int tag, index, count;
        std::optional<int> want;
    } rows[] = {
        {fsNext, 0, 1, std::nullopt}, // one frame: nothing steps
        {fsFirst, 0, 1, std::nullopt},
        {fsFirst, 0, 3, 0}, // first and last answer even when shown
        {fsLast, 2, 3, 2},
        {fsPrev, 0, 3, std::nullopt},
        {fsPrev, 2, 3, 1},
        {fsNext, 1, 3, 2},
        {fsNext, 2, 3, std::nullopt},
        {fsLast, 0, 3, 2},
        {7, 0, 3, 2}, // any other tag is "last"
    };
    for (const Row &r : rows)
        EXPECT_EQ(FrameStepTarget(r.tag, r.index, r.count), r.want) << r.tag << ' ' << r.index << ' ' << r.count;
}

// From the hints, hot rectangle 0 is the handle and 1 to 4 step to the first, previous, next and
// last frame; -1 is no rectangle.
TEST(FramePlayerRules, HotRectanglesAndHints)
{
    struct Row {
        QPoint p;
        int want;
    } rows[] = {
        {{0, 0}, 0},  {{21, 20}, 0}, {{22, 5}, -1}, // the gap between handle and first button
        {{23, 0}, 1}, {{40, 20}, 1}, {{41, 5}, -1}, {{42, 5}, 2}, {{61, 5}, 3},
        {{97, 20}, 4}, {{98, 5}, -1}, {{50, 21}, -1}, // right and bottom edges are outside
    };
    for (const Row &r : rows) EXPECT_EQ(PlayerHotRectAt(r.p), r.want) << r.p.x() << ',' << r.p.y();
    EXPECT_EQ(PlayerHotRectHint(0), QStringLiteral("按鼠标左键移动"));
    EXPECT_EQ(PlayerHotRectHint(1), QStringLiteral("第一帧"));
    EXPECT_EQ(PlayerHotRectHint(2), QStringLiteral("上一帧"));
    EXPECT_EQ(PlayerHotRectHint(3), QStringLiteral("下一帧"));
    EXPECT_EQ(PlayerHotRectHint(4), QStringLiteral("最后一帧"));
}

TEST(FramePlayerRules, DragStaysInsideAndAboveTheBanner)
{
    const QSize client(400, 300);
    // DraggedPlayerPos takes the start, the mouse offset, the client size and the banner height.
    // {10,10} moved by {5,7} gives {15,17}.
    EXPECT_EQ(DraggedPlayerPos({10, 10}, {5, 7}, client, 50), QPoint(15, 17));
    EXPECT_EQ(DraggedPlayerPos({10, 10}, {-500, -500}, client, 50), QPoint(0, 0));
    // The bar stops at x = 400 - 99 = 301 and y = 300 - 22 - 50 = 228, which is the client size
    // less the bar's size and less the 50 of banner at the bottom.
    EXPECT_EQ(DraggedPlayerPos({10, 10}, {900, 900}, client, 50), QPoint(400 - 99, 300 - 22 - 50));
    // When the client is smaller than the bar, the top-left limit wins and the bar stays at (0,
    // 0).
    EXPECT_EQ(DraggedPlayerPos({0, 0}, {30, 30}, QSize(50, 10), 0), QPoint(0, 0)); // smaller than the bar
    // The first argument is the frame count; the second is a format code, where 2 is the one the
    // comment below marks as GIF.
    EXPECT_TRUE(PlayerBarWanted(3, 7));
    EXPECT_FALSE(PlayerBarWanted(1, 7));
    EXPECT_FALSE(PlayerBarWanted(9, 2)); // GIF
}

// An uncompressed RGB TIFF with one page of `w` x `h` per colour.
QByteArray MultiPageTiff(const QList<QColor> &pages, int w, int h)
{
    // Little-endian TIFF header. Bytes 4 to 7 hold the offset of the first directory and are
    // filled in once that directory is placed.
    QByteArray out("II*\0\0\0\0\0", 8);
    const auto u16 = [&out](quint16 v) { out.append(char(v & 0xff)).append(char(v >> 8)); };
    const auto u32 = [&out](quint32 v) {
        for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xff));
    };
    const auto patch32 = [&out](int at, quint32 v) { qToLittleEndian(v, out.data() + at); };
    int linkAt = 4; // where the offset of the next directory goes
    for (const QColor &c : pages) {
        const quint32 pixels = out.size();
        // Each page's pixels come first: w*h pixels of three bytes each, in R, G, B order. For
        // 40x30 that makes 3600 bytes.
        for (int i = 0; i < w * h; ++i) out.append(char(c.red())).append(char(c.green())).append(char(c.blue()));
        const quint32 bits = out.size();
        // The three 8-bit BitsPerSample values do not fit in an entry, so they are stored here and
        // tag 258 points to `bits`.
        u16(8), u16(8), u16(8);
        // TIFF directories must start at an even offset.
        if (out.size() % 2) out.append('\0');
        // Links the header, or the previous page's directory, to this directory, which chains the
        // pages in order.
        patch32(linkAt, out.size());
        struct E {
            quint16 tag, type;
            quint32 count, value;
        } entries[] = {
            {256, 4, 1, quint32(w)}, {257, 4, 1, quint32(h)}, {258, 3, 3, bits}, {259, 3, 1, 1},
            {262, 3, 1, 2}, {273, 4, 1, pixels}, {277, 3, 1, 3}, {278, 4, 1, quint32(h)},
            {279, 4, 1, quint32(w * h * 3)}, {284, 3, 1, 1},
        };
        u16(std::size(entries));
        for (const E &e : entries) {
            u16(e.tag), u16(e.type), u32(e.count);
            // A single SHORT value sits in the first two bytes of the 4-byte value field, with two
            // zero bytes after it.
            if (e.type == 3 && e.count == 1) u16(quint16(e.value)), u16(0);
            else u32(e.value);
        }
        // The offset of the next directory goes here. The 0 written now ends the chain unless a
        // later page patches it.
        linkAt = out.size();
        u32(0);
    }
    return out;
}

// Reads the centre pixel of the shown bitmap as 3-byte pixels stored blue first. An empty bitmap
// gives an invalid QColor, which never equals a page colour.
QColor CentreColour(TfmView &v)
{
    const Bitmap &bmp = v.ImageCC1->PictureBitmap();
    if (bmp.Empty()) return {};
    const uint8_t *px = bmp.ScanLine(bmp.Height() / 2) + 3 * (bmp.Width() / 2);
    return QColor(px[2], px[1], px[0]);
}

class FramePlayer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The decoder library may already be loaded by an earlier suite in the same process, so it
        // is loaded only once.
        if (OstraImageDllLoaded()) return;
        ASSERT_TRUE(LoadOstraImageDllFrom(BinDir() + QStringLiteral("/OstraImage.so"), nullptr))
            << OstraImageDllError().toStdString();
    }
    void SetUp() override { Startup() = StartupState{}; }
    // Destroys the window while dir_ and its files still exist.
    void TearDown() override { view_.reset(); }

    TfmView &Open(const QString &file) { return StartWindow(view_, file); }
    // Looks up the bar by its object name. It is null if the window has none.
    TFramePlayerBar *Bar() { return view_->findChild<TFramePlayerBar *>(QStringLiteral("ImagePlayer")); }
    // A click on the centre of hot rectangle `index` of the bar.
    void Click(int index)
    {
        // The point is in the bar's own coordinates: the centre of the hot rectangle.
        QTest::mouseClick(Bar(), Qt::LeftButton, Qt::NoModifier, PlayerHotRect(index).center());
    }

    TempFolder dir_;
    std::unique_ptr<TfmView> view_;
};

// Three distinct pure colours, so the centre pixel tells which page is on show.
const QList<QColor> kPages{QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200)};

TEST_F(FramePlayer, ButtonsStepThePagesOfATiff)
{
    const QString file = dir_.Write(QStringLiteral("pages.tif"), MultiPageTiff(kPages, 40, 30));
    TfmView &v = Open(file);
    ASSERT_EQ(v.FrameCount, 3);
    ASSERT_NE(Bar(), nullptr);
    EXPECT_TRUE(Bar()->isVisible());
    EXPECT_TRUE(v.FramePlayer().PlayerVisible());
    EXPECT_EQ(CentreColour(v), kPages[0]);

    Click(3); // next
    EXPECT_EQ(v.FrameIndex, 1);
    EXPECT_EQ(CentreColour(v), kPages[1]);
    Click(3);
    EXPECT_EQ(v.FrameIndex, 2);
    EXPECT_EQ(CentreColour(v), kPages[2]);
    Click(3); // at the last page: nothing
    EXPECT_EQ(v.FrameIndex, 2);
    EXPECT_EQ(CentreColour(v), kPages[2]);
    Click(1); // first
    EXPECT_EQ(v.FrameIndex, 0);
    EXPECT_EQ(CentreColour(v), kPages[0]);
    Click(2); // previous at the first page: nothing
    EXPECT_EQ(v.FrameIndex, 0);
    Click(4); // last
    EXPECT_EQ(v.FrameIndex, 2);
    EXPECT_EQ(CentreColour(v), kPages[2]);
    EXPECT_TRUE(Bar()->isVisible());
    // Stepping pages keeps the source size at the size of one page, 40x30.
    EXPECT_EQ(v.SourceWidth, 40);
    EXPECT_EQ(v.SourceHeight, 30);
}

TEST_F(FramePlayer, AFrameThatFailsKeepsPictureAndIndex)
{
    const QString file = dir_.Write(QStringLiteral("pages.tif"), MultiPageTiff(kPages, 40, 30));
    TfmView &v = Open(file);
    ASSERT_EQ(v.FrameCount, 3);
    // Overwrites the file with a broken one after it has been opened, so reading the next frame
    // from the file fails.
    dir_.Write(QStringLiteral("pages.tif"), QByteArray("II*\0broken", 10));
    Click(3);
    EXPECT_EQ(v.FrameIndex, 0);
    EXPECT_EQ(CentreColour(v), kPages[0]);
    EXPECT_TRUE(Bar()->isVisible());
}

// The files sort as a.gif, b.tif and c.tif, so ShowEntry(1) and ShowEntry(2) reach the three-page
// and the one-page TIFF.
TEST_F(FramePlayer, BarOnlyForPicturesOfSeveralFramesThatAreNotGif)
{
    // Twelve frames of one pixel each.
    const QByteArray frame = QByteArray::fromHex("21f90404140000002c0000000001000100000202440100");
    QByteArray gif = QByteArray::fromHex("47494638396101000100800000ffffff000000");
    for (int i = 0; i < 12; ++i) gif += frame;
    gif += ';';
    const QString anim = dir_.Write(QStringLiteral("a.gif"), gif);
    const QString pages = dir_.Write(QStringLiteral("b.tif"), MultiPageTiff(kPages, 8, 8));
    const QString still = dir_.Write(QStringLiteral("c.tif"), MultiPageTiff({Qt::white}, 8, 8));

    TfmView &v = Open(anim);
    EXPECT_EQ(v.FrameCount, 12);
    // Twelve frames, but a GIF, so there is no bar.
    EXPECT_FALSE(Bar()->isVisible());
    v.ShowEntry(1);
    ASSERT_TRUE(WaitUntil([&] { return WindowIdle(&v); }));
    EXPECT_EQ(v.CurrentFile(), pages);
    EXPECT_TRUE(Bar()->isVisible());
    v.ShowEntry(2);
    ASSERT_TRUE(WaitUntil([&] { return WindowIdle(&v); }));
    EXPECT_EQ(v.CurrentFile(), still);
    EXPECT_FALSE(Bar()->isVisible());
}

// An icon of one PNG image per colour, `size` x `size` each.
QByteArray PngIcon(const QList<QColor> &images, int size)
{
    QList<QByteArray> pngs;
    for (const QColor &c : images) {
        QImage img(size, size, QImage::Format_ARGB32);
        img.fill(c);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        pngs << png;
    }
    QByteArray out(6, 0);
    qToLittleEndian<quint16>(1, out.data() + 2);
    qToLittleEndian<quint16>(quint16(pngs.size()), out.data() + 4);
    quint32 offset = 6 + 16 * pngs.size();
    for (const QByteArray &png : pngs) {
        QByteArray e(16, 0);
        // Width and height are single bytes, so only sizes below 256 are written as they are. Then
        // come planes 1, 32 bits per pixel, the PNG's length and its offset.
        e[0] = char(size), e[1] = char(size);
        qToLittleEndian<quint16>(1, e.data() + 4);
        qToLittleEndian<quint16>(32, e.data() + 6);
        qToLittleEndian<quint32>(png.size(), e.data() + 8);
        qToLittleEndian<quint32>(offset, e.data() + 12);
        offset += png.size();
        out += e;
    }
    for (const QByteArray &png : pngs) out += png;
    return out;
}

TEST_F(FramePlayer, IconsOfSeveralImagesStepToo)
{
    const QString file = dir_.Write(QStringLiteral("two.ico"), PngIcon({QColor(200, 0, 0), QColor(0, 0, 200)}, 32));
    TfmView &v = Open(file);
    ASSERT_EQ(v.FrameCount, 2);
    EXPECT_TRUE(Bar()->isVisible());
    // The test checks the first image's colour as it is shown, not a fixed value, and only asks
    // that the last image differ from it.
    const QColor first = CentreColour(v);
    Click(4); // last
    EXPECT_EQ(v.FrameIndex, 1);
    EXPECT_NE(CentreColour(v), first);
    Click(1);
    EXPECT_EQ(v.FrameIndex, 0);
    EXPECT_EQ(CentreColour(v), first);
}

void Mouse(QWidget *w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons)
{
    // Move events carry no button of their own; the held buttons go in `buttons`. Press and
    // release use the left button.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

TEST_F(FramePlayer, DragStopsAtTheEdgesAndTheBanner)
{
    const QString file = dir_.Write(QStringLiteral("pages.tif"), MultiPageTiff(kPages, 40, 30));
    TfmView &v = Open(file);
    TFramePlayerBar *bar = Bar();
    ASSERT_TRUE(bar->isVisible());
    // (5,5) lies inside the handle, hot rectangle 0, where a left press starts a drag.
    const QPoint grip(5, 5);
    Mouse(bar, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    EXPECT_TRUE(bar->PlayerDragging());
    // A move far past the top-left corner is clamped to (0, 0).
    Mouse(bar, QEvent::MouseMove, grip + QPoint(-5000, -5000), Qt::LeftButton);
    EXPECT_EQ(bar->pos(), QPoint(0, 0));
    Mouse(bar, QEvent::MouseMove, grip + QPoint(5000, 5000), Qt::LeftButton);
    // The lower limit assumes the banner is shown, and the next line checks that it is.
    const int banner = v.frmViewBanner->isVisible() ? v.frmViewBanner->height() : 0;
    EXPECT_GT(banner, 0);
    EXPECT_EQ(bar->pos(), QPoint(v.width() - kPlayerBarWidth, v.height() - kPlayerBarHeight - banner));
    Mouse(bar, QEvent::MouseButtonRelease, grip, Qt::NoButton);
    EXPECT_FALSE(bar->PlayerDragging());
    // A press with the right button on the handle does not drag; a press on a button steps.
    const QPoint before = bar->pos();
    // Built by hand because Mouse always uses the left button for presses.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(grip), QPointF(bar->mapToGlobal(grip)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &right);
    EXPECT_FALSE(bar->PlayerDragging());
    // With no drag under way, the move must leave the bar where it was.
    Mouse(bar, QEvent::MouseMove, grip + QPoint(-40, -40), Qt::RightButton);
    EXPECT_EQ(bar->pos(), before);
}

} // namespace
} // namespace ostra::test
