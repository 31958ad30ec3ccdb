// Exact pixels of the plain copy and the nearest-sample stretch: mirroring, clipping, sampling
// and copies within one bitmap.
#include "BitmapTestUtil.h"
#include "platform/BitBlt.h"
#include "platform/StretchBlt.h"

#include <gtest/gtest.h>

using namespace ostra;
using namespace ostra::test;

namespace {

// Builds a w x h target filled with 200, 200, 200. The expected rows show every pixel a blit
// leaves alone as '.', so any stray write shows up in the row.
Bitmap Background(int w, int h)
{
    Bitmap b(w, h);
    b.Fill(200, 200, 200);
    return b;
}

// Each rectangle is left, top, right, bottom. Right below left (or bottom above top) mirrors along
// that axis, as in {8, 0, 0, 1}. The clip rectangle is used only when clipped is true.
struct StretchCase {
    const char *name;
    TRect dst, src;
    bool clipped;
    TRect clip;
    const char *expected; // row 0 of a 10 x 1 target, source "0123"
};

// Keeps test names readable in ctest (the default prints the raw bytes).
void PrintTo(const StretchCase &c, std::ostream *os) { *os << c.name; }

class StretchRow : public ::testing::TestWithParam<StretchCase> {};

TEST_P(StretchRow, MatchesExpectedPixels)
{
    const StretchCase &c = GetParam();
    const Bitmap src = Numbered(4, 1);
    Bitmap dst = Background(10, 1);
    // The clip pointer is null unless the case asks for clipping, so clip's value is ignored in
    // the other cases.
    StretchBlt(dst, c.dst, src, c.src, c.clipped ? &c.clip : nullptr);
    EXPECT_EQ(Row(dst, 0), c.expected) << c.name;
}

// Worked cases: 4 -> 2 maps target centres 0.5 and 1.5 to source 1 and 3, giving "13". A target
// {-4, 0, 4, 1} is 8 wide for 4 source pixels, so its visible x = 0 is source 2, giving "2233".
INSTANTIATE_TEST_SUITE_P(
    Cases, StretchRow,
    ::testing::Values(
        StretchCase{"plain copy", {1, 0, 5, 1}, {0, 0, 4, 1}, false, {}, ".0123....."},
        StretchCase{"double size replicates", {0, 0, 8, 1}, {0, 0, 4, 1}, false, {}, "00112233.."},
        StretchCase{"mirrored target covers [right, left)", {8, 0, 0, 1}, {0, 0, 4, 1}, false, {}, "33221100.."},
        StretchCase{"mirrored source", {0, 0, 4, 1}, {4, 0, 0, 1}, false, {}, "3210......"},
        StretchCase{"both mirrored is straight", {4, 0, 0, 1}, {4, 0, 0, 1}, false, {}, "0123......"},
        StretchCase{"clipped left keeps the mapping", {-4, 0, 4, 1}, {0, 0, 4, 1}, false, {}, "2233......"},
        StretchCase{"clipped right keeps the mapping", {6, 0, 14, 1}, {0, 0, 4, 1}, false, {}, "......0011"},
        StretchCase{"mirrored and clipped", {6, 0, -2, 1}, {0, 0, 4, 1}, false, {}, "221100...."},
        StretchCase{"reduction samples pixel centres", {0, 0, 2, 1}, {0, 0, 4, 1}, false, {}, "13........"},
        StretchCase{"samples outside the source are skipped", {0, 0, 4, 1}, {2, 0, 6, 1}, false, {}, "23........"},
        StretchCase{"clip rectangle", {0, 0, 8, 1}, {0, 0, 4, 1}, true, {2, 0, 5, 1}, "..112....."},
        StretchCase{"empty rectangles do nothing", {3, 0, 3, 1}, {0, 0, 4, 1}, false, {}, ".........."}),
    [](const auto &info) {
        // Test parameter names may hold only letters, digits and '_', so every other byte of the
        // case name, such as a space or bracket, becomes '_'.
        std::string n = info.param.name;
        for (char &ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(StretchBlt, MirrorsVertically)
{
    const Bitmap src = Numbered(2, 3); // green = row
    Bitmap dst = Background(2, 3);
    // Target top 3 and bottom 0 flip the rows, so target row y gets source row 2 - y. Only green,
    // which carries the row, changes down the column.
    StretchBlt(dst, {0, 3, 2, 0}, src, {0, 0, 2, 3});
    for (int y = 0; y < 3; ++y) EXPECT_EQ(PixelAt(dst, 1, y), (Bgr{1, uint8_t(2 - y), 7})) << y;
}

TEST(StretchBlt, CopyWithinOneBitmapReadsTheOriginal)
{
    Bitmap b = Numbered(6, 1);
    // The areas overlap. "010123" shows every source pixel was read before any write reached it;
    // copying left to right in place would give "010101".
    StretchBlt(b, {2, 0, 6, 1}, b, {0, 0, 4, 1});
    EXPECT_EQ(Row(b, 0), "010123");
    b = Numbered(6, 1);
    // 3 -> 6 onto the same row: each of source pixels 0, 1, 2 lands twice, still read from the
    // original values.
    StretchBlt(b, {0, 0, 6, 1}, b, {0, 0, 3, 1}); // stretched over itself
    EXPECT_EQ(Row(b, 0), "001122");
}

TEST(BitBlt, ClipsAgainstBothBitmaps)
{
    const Bitmap src = Numbered(4, 1);
    Bitmap dst = Background(10, 1);
    // A negative target x drops the source pixels that would fall left of the bitmap, so only
    // source 2 and 3 land.
    BitBlt(dst, -2, 0, 4, 1, src, 0, 0);
    EXPECT_EQ(Row(dst, 0), "23........");
    dst = Background(10, 1);
    // Source x -1 lies outside the source, so target 0 is skipped and the copy of 0, 1, 2 starts
    // at target 1.
    BitBlt(dst, 0, 0, 4, 1, src, -1, 0);
    EXPECT_EQ(Row(dst, 0), ".012......");
    dst = Background(10, 1);
    // Only two of the four pixels fit before the right edge of a 10-wide target.
    BitBlt(dst, 8, 0, 4, 1, src, 0, 0);
    EXPECT_EQ(Row(dst, 0), "........01");
    // Row 5 does not exist in a one-row target, so nothing is written and the row stays as before.
    BitBlt(dst, 0, 5, 4, 1, src, 0, 0); // wholly outside
    EXPECT_EQ(Row(dst, 0), "........01");
}

TEST(BitBlt, OverlappingCopiesWithinOneBitmap)
{
    Bitmap b = Numbered(6, 1);
    // Overlaps in both directions: moving right needs the pixels read before they are overwritten,
    // and so does moving left. Both expected rows hold only original values.
    BitBlt(b, 2, 0, 4, 1, b, 0, 0);
    EXPECT_EQ(Row(b, 0), "010123");
    b = Numbered(6, 1);
    BitBlt(b, 0, 0, 4, 1, b, 2, 0);
    EXPECT_EQ(Row(b, 0), "234545");

    Bitmap v = Numbered(1, 4); // green = row
    // Copies rows 0..2 one row down inside a one-column bitmap. Row 0 keeps 0 and row y then holds
    // y - 1.
    BitBlt(v, 0, 1, 1, 3, v, 0, 0);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(PixelAt(v, 0, y)[1], y == 0 ? 0 : y - 1) << y;
}

} // namespace
