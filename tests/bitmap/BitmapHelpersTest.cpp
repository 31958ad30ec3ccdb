// Size arithmetic for fitting pictures to a box, resizing, and the rotations and flips.
#include "BitmapTestUtil.h"
#include "codec/uQuellMirelLibBitmap.h"

#include <gtest/gtest.h>

using namespace ostra;
using namespace ostra::test;

namespace {

// Source size, box size, then the expected answer and the expected output size.
struct BoxCase {
    int gw, gh, maxW, maxH;
    bool ok;
    int w, h;
};

TEST(FitInsideBox, Figures)
{
    // For 1200 x 1600 the height binds: 768 / 1600 = 0.48 gives width 576. For 1000 x 1 the height
    // 0.01 rounds to 0 and is still accepted.
    const BoxCase cases[] = {
        {1600, 1200, 1024, 768, true, 1024, 768},
        {800, 600, 1024, 768, true, 800, 600}, // never enlarged
        {1200, 1600, 1024, 768, true, 576, 768},
        {3000, 1000, 1024, 768, true, 1024, 341}, // width-bound: 341.33
        {1000, 1, 10, 10, true, 10, 0},
        {5, 2, 1024, 768, true, 5, 2},
        {1025, 2, 1024, 768, true, 1024, 2},  // 1.998 rounds to 2
        {3, 5, 2, 2, true, 1, 2},             // 1.2 -> 1
        {5, 10, 10, 4, true, 2, 4},           // exactly 2
        {100000, 60000, 50000, 40000, true, 50000, 30000}, // products beyond 32 bits
        {800, 0, 1024, 768, false, 0, 0},
        {800, 600, 1024, 0, false, 0, 0},
    };
    for (const auto &c : cases) {
        int w = -1, h = -1;
        // Outputs start at -1, so the failing cases show that a refusal writes 0 x 0.
        EXPECT_EQ(FitInsideBox(QSize(c.gw, c.gh), c.maxW, c.maxH, w, h), c.ok) << c.gw << "x" << c.gh;
        EXPECT_EQ(w, c.w) << c.gw << "x" << c.gh;
        EXPECT_EQ(h, c.h) << c.gw << "x" << c.gh;
    }
}

TEST(FitInsideBox, HalvesRoundToEven)
{
    int w, h;
    // 5 x 2 into height 1: W = 2.5 -> 2; 7 x 2: 3.5 -> 4.
    ASSERT_TRUE(FitInsideBox(QSize(5, 2), 100, 1, w, h));
    EXPECT_EQ(w, 2);
    ASSERT_TRUE(FitInsideBox(QSize(7, 2), 100, 1, w, h));
    EXPECT_EQ(w, 4);
}

TEST(CoverBox, Figures)
{
    // The scale is the larger of the two ratios, e.g. 800 x 600 into 1280 x 800 takes max(1.6,
    // 1.33) = 1.6 and gives 1280 x 960.
    const BoxCase cases[] = {
        {800, 600, 1280, 800, true, 1280, 960},
        {600, 800, 1280, 800, true, 1280, 1707}, // 1706.67
        {2000, 500, 1280, 800, true, 3200, 800},
        {4000, 3000, 1280, 960, true, 1280, 960}, // reduced too
        {2, 5, 4, 1, true, 4, 10},
        {2, 3, 5, 100, true, 67, 100},           // 66.67
        {4, 2, 5, 1, true, 5, 2},                 // 2.5 -> 2
        {4, 6, 5, 1, true, 5, 8},                 // 7.5 -> 8
    };
    for (const auto &c : cases) {
        int w = -1, h = -1;
        EXPECT_EQ(CoverBox(QSize(c.gw, c.gh), c.maxW, c.maxH, w, h), c.ok) << c.gw << "x" << c.gh;
        EXPECT_EQ(w, c.w) << c.gw << "x" << c.gh;
        EXPECT_EQ(h, c.h) << c.gw << "x" << c.gh;
    }
}

TEST(CoverBox, RefusesWithoutTouchingTheSize)
{
    // Unlike FitInsideBox, a refusal leaves the outputs exactly as they were.
    for (QSize g : {QSize(800, 0), QSize(0, 600)}) {
        int w = 11, h = 22;
        EXPECT_FALSE(CoverBox(g, 1280, 800, w, h));
        EXPECT_EQ(w, 11);
        EXPECT_EQ(h, 22);
    }
    int w = 11, h = 22;
    EXPECT_FALSE(CoverBox(QSize(800, 600), 1280, 0, w, h));
    EXPECT_EQ(w, 11);
}

// 3 x 2 picture, pixels named a..f:
//   a b c
//   d e f
Bitmap Letters()
{
    // The blue byte holds the letter, row by row from 'a'.
    return MakeBitmap(3, 2, [](int x, int y) { return Bgr{uint8_t('a' + y * 3 + x), 0, 0}; });
}

std::string Dump(const Bitmap &b)
{
    std::string s;
    for (int y = 0; y < b.Height(); ++y) {
        if (y) s += '/';
        // Only the blue byte is used, as one letter per pixel.
        for (int x = 0; x < b.Width(); ++x) s += char(PixelAt(b, x, y)[0]);
    }
    return s;
}

TEST(Rotations, ExactLayouts)
{
    // The name, the operation, and the expected letter layout with rows separated by '/'.
    struct {
        const char *name;
        void (*op)(Bitmap &);
        const char *expected;
    } cases[] = {
        {"left", RotateLeft90, "cf/be/ad"},
        {"right", RotateRight90, "da/eb/fc"},
        {"180", Rotate180, "fed/cba"},
        {"mirror", MirrorHorizontal, "cba/fed"},
        {"flip", FlipVertical, "def/abc"},
    };
    for (const auto &c : cases) {
        Bitmap b = Letters();
        c.op(b);
        EXPECT_EQ(Dump(b), c.expected) << c.name;
    }
}

TEST(Rotations, Restore)
{
    // Every pixel of Numbered differs, so any misplaced pixel breaks the comparison.
    const Bitmap original = Numbered(3, 2);
    Bitmap b = original;
    RotateLeft90(b);
    RotateRight90(b);
    EXPECT_TRUE(SamePixels(b, original));
    Rotate180(b);
    Rotate180(b);
    EXPECT_TRUE(SamePixels(b, original));
    for (int i = 0; i < 4; ++i) RotateLeft90(b);
    EXPECT_TRUE(SamePixels(b, original));

    // Odd sizes: the middle row and column.
    const Bitmap odd = Numbered(5, 3);
    b = odd;
    Rotate180(b);
    // In 5 x 3, pixel (0, 1) swaps with (4, 1), while the centre (2, 1) stays put.
    EXPECT_EQ(PixelAt(b, 0, 1), PixelAt(odd, 4, 1));
    EXPECT_EQ(PixelAt(b, 2, 1), PixelAt(odd, 2, 1));
    // A mirror followed by a flip equals a 180° turn, so it undoes the one before.
    MirrorHorizontal(b);
    FlipVertical(b);
    EXPECT_TRUE(SamePixels(b, odd));
}

TEST(Rotations, OnePixelHigh)
{
    Bitmap b = Numbered(5, 1);
    Rotate180(b);
    EXPECT_EQ(Row(b, 0), "43210");
    Bitmap empty;
    // An empty bitmap passes through the rotations unchanged.
    RotateLeft90(empty);
    Rotate180(empty);
    EXPECT_TRUE(empty.Empty());
}

TEST(ResizeBitmap, InPlace)
{
    Bitmap b = MakeBitmap(8, 6, [](int x, int) { return Bgr{uint8_t(x < 4 ? 0 : 200), 50, 60}; });
    const Bitmap before = b;
    // The same size leaves every pixel unchanged.
    ResizeBitmap(b, 8, 6);
    EXPECT_TRUE(SamePixels(b, before));
    ResizeBitmap(b, 4, 3); // halftone: each target pixel from one half
    ASSERT_EQ(b.Width(), 4);
    ASSERT_EQ(b.Height(), 3);
    // Halving 8 to 4 maps target column 0 into the blue-0 half and column 3 into the blue-200
    // half.
    EXPECT_EQ(PixelAt(b, 0, 0), (Bgr{0, 50, 60}));
    EXPECT_EQ(PixelAt(b, 3, 2), (Bgr{200, 50, 60}));
}

TEST(CopyTo24Bit, TakesSizeAndPixels)
{
    const Bitmap src = Numbered(5, 3);
    Bitmap dst = Numbered(1, 9);
    // The target starts as 1 x 9 to show that its size is replaced by 5 x 3.
    CopyTo24Bit(src, dst);
    EXPECT_TRUE(SamePixels(dst, src));
}

} // namespace
