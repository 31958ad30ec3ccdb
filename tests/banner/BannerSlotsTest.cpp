/*
 * Checks the banner's pure helpers without a window: the seven slot rectangles, the plan that
 * reuses already drawn slots when the current index moves, drawing a thumbnail or placeholder into
 * a slot, stretching one region of a bitmap into another, mapping a panel x to a slot, and telling
 * Flash movies by name. The helpers below treat a Bitmap as three bytes per pixel with blue first,
 * so a colour is written 0xRRGGBB and FillRect followed by PixelAt gives it back unchanged.
 */
#include "banner/BannerSlots.h"

#include <gtest/gtest.h>

using namespace ostra;

namespace {

uint32_t PixelAt(const Bitmap &b, int x, int y)
{
    const uint8_t *p = b.ScanLine(y) + x * 3;
    return p[0] | (p[1] << 8) | (p[2] << 16);
}

// True when every pixel of r has the same colour c (0xRRGGBB).
bool Uniform(const Bitmap &b, const QRect &r, uint32_t c)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (PixelAt(b, x, y) != c) return false;
    return true;
}

void FillRect(Bitmap &b, const QRect &r, uint32_t c)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            uint8_t *p = b.ScanLine(y) + x * 3;
            p[0] = c & 0xFF;
            p[1] = (c >> 8) & 0xFF;
            p[2] = (c >> 16) & 0xFF;
        }
}

std::vector<std::pair<int, int>> Copies(const TBannerPlan &p)
{
    std::vector<std::pair<int, int>> out;
    for (const auto &c : p.copies) out.emplace_back(c.from, c.to);
    return out;
}

} // namespace

TEST(BannerSlots, SlotGeometry)
{
    EXPECT_EQ(BannerSlotRect(0), QRect(2, 11, 28, 28));
    EXPECT_EQ(BannerSlotRect(3), QRect(97, 4, 38, 38));
    EXPECT_EQ(BannerSlotRect(6), QRect(202, 11, 28, 28));
    // The pitch is measured between the two small slots 0 and 1; slot 3 is 38 pixels square and
    // sits 7 pixels higher than the 28-pixel ones.
    EXPECT_EQ(BannerSlotRect(1).left() - BannerSlotRect(0).left(), BannerSlotPitch);
    EXPECT_TRUE(BannerSlotRect(7).isNull());
    EXPECT_TRUE(BannerSlotRect(-1).isNull());
}

TEST(BannerSlots, RoundPlans)
{
    using V = std::vector<std::pair<int, int>>;
    struct Row {
        int drawn, current;
        V copies; // never into the middle slot: that one is drawn from the view
        int first, last;
    };
    // Slots show current - 3 to current + 3. From 10 to 11 each old slot k + 1 moves to k,
    // skipping the middle slot, and only index 14 is left to decode. Forward copies run left to
    // right and backward ones right to left, so each source is read before another copy overwrites
    // it. From 10 to 16 only old slot 6, index 13, is still in the strip, as slot 0.
    const Row rows[] = {
        {-1, 10, {}, 7, 13}, // nothing drawn yet
        {10, 11, {{1, 0}, {2, 1}, {3, 2}, {5, 4}, {6, 5}}, 14, 14},
        {11, 10, {{5, 6}, {4, 5}, {3, 4}, {1, 2}, {0, 1}}, 7, 7},
        {10, 13, {{3, 0}, {4, 1}, {5, 2}}, 14, 16},
        {10, 16, {{6, 0}}, 14, 19},
        {10, 17, {}, 14, 20}, // more than six: everything anew
        {17, 10, {}, 7, 13},
        {10, 10, {}, 11, 13}, // same index: the three after it again
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.drawn << " -> " << row.current);
        const TBannerPlan plan = PlanBannerRound(row.drawn, row.current);
        EXPECT_EQ(Copies(plan), row.copies);
        EXPECT_EQ(plan.first, row.first);
        EXPECT_EQ(plan.last, row.last);
    }
}

TEST(BannerSlots, ThumbnailTakesTheCentredSquare)
{
    // Landscape: three 20-pixel bands; only the middle one may reach the slot. Portrait alike.
    for (bool landscape : {true, false}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        // The centred 20 x 20 square of the 60 x 20 picture is the green middle band; it must fill
        // the 38 x 38 middle slot with no red from the outer bands.
        Bitmap pic(landscape ? 60 : 20, landscape ? 20 : 60);
        for (int band = 0; band < 3; ++band) {
            const uint32_t c = band == 1 ? 0x00FF00 : 0xFF0000;
            FillRect(pic, landscape ? QRect(band * 20, 0, 20, 20) : QRect(0, band * 20, 20, 20), c);
        }
        Bitmap canvas(BannerStripWidth, BannerStripHeight);
        canvas.Fill(0, 0, 0);
        Bitmap placeholder(28, 28);
        placeholder.Fill(9, 9, 9);
        DrawThumbnailInto(canvas, BannerSlotRect(3), &pic, placeholder);
        EXPECT_TRUE(Uniform(canvas, BannerSlotRect(3), 0x00FF00));
        const QRect r = BannerSlotRect(3);
        // The pixels just left of and just below the slot must keep the black fill.
        EXPECT_EQ(PixelAt(canvas, r.left() - 1, r.top()), 0u) << "nothing drawn outside the slot";
        EXPECT_EQ(PixelAt(canvas, r.right(), r.bottom() + 1), 0u);
    }
}

TEST(BannerSlots, MissingPictureDrawsPlaceholder)
{
    Bitmap canvas(BannerStripWidth, BannerStripHeight);
    canvas.Fill(0, 0, 0);
    Bitmap placeholder(28, 28);
    placeholder.Fill(0x30, 0x20, 0x10);
    Bitmap empty;
    DrawThumbnailInto(canvas, BannerSlotRect(0), nullptr, placeholder);
    DrawThumbnailInto(canvas, BannerSlotRect(3), &empty, placeholder);
    // Fill takes the bytes in memory order, so Fill(0x30, 0x20, 0x10) reads back as 0x102030; the
    // nullptr and the empty Bitmap both get the placeholder.
    EXPECT_TRUE(Uniform(canvas, BannerSlotRect(0), 0x102030));
    EXPECT_TRUE(Uniform(canvas, BannerSlotRect(3), 0x102030)) << "stretched to 38 x 38";
}

TEST(BannerSlots, StretchWithinCopiesBetweenSlotSizesAndOverlaps)
{
    Bitmap canvas(BannerStripWidth, BannerStripHeight);
    canvas.Fill(0, 0, 0);
    FillRect(canvas, BannerSlotRect(3), 0x123456);
    // The 38 x 38 middle slot is shrunk into the 28 x 28 slot 2 of the same bitmap, and the source
    // must be left as it was.
    StretchWithin(canvas, BannerSlotRect(3), BannerSlotRect(2));
    EXPECT_TRUE(Uniform(canvas, BannerSlotRect(2), 0x123456));
    EXPECT_TRUE(Uniform(canvas, BannerSlotRect(3), 0x123456));

    // Overlapping rectangles: a left half shifted right by 10 must come out whole.
    Bitmap b(40, 10);
    b.Fill(0, 0, 0);
    FillRect(b, QRect(0, 0, 20, 10), 0xABCDEF);
    StretchWithin(b, QRect(0, 0, 20, 10), QRect(10, 0, 20, 10));
    EXPECT_TRUE(Uniform(b, QRect(10, 0, 20, 10), 0xABCDEF));
}

TEST(BannerSlots, SlotUnderPanelX)
{
    const std::pair<int, int> rows[] = {
        {245, -1}, {246, 0}, {273, 0}, {274, -1}, {278, 1}, {309, 2}, {336, 2}, {342, 3},
        {379, 3},  {380, -1}, {385, 4}, {447, 6}, {474, 6}, {475, -1},
    };
    for (auto [x, slot] : rows) EXPECT_EQ(BannerSlotAtPanelX(x), slot) << "x " << x;
}

TEST(BannerSlots, FlashFilesByExtension)
{
    // Only the last extension of the file name counts, in either case; a folder ending in .swf or
    // a bare name swf is no movie.
    EXPECT_TRUE(BannerIsFlashFile("/p/movie.swf"));
    EXPECT_TRUE(BannerIsFlashFile("/p/MOVIE.SWF"));
    EXPECT_FALSE(BannerIsFlashFile("/p/movie.swf.jpg"));
    EXPECT_FALSE(BannerIsFlashFile("/p.swf/movie"));
    EXPECT_FALSE(BannerIsFlashFile("/p/swf"));
}
