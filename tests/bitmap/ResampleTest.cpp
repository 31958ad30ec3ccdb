// The bilinear resampler against its fixed-point arithmetic worked by hand, the halftone
// stretch's averaging, and the choice ResampleBitmap makes between them.
#include "BitmapTestUtil.h"
#include "platform/Halftone.h"
#include "platform/Resample.h"

#include <gtest/gtest.h>

using namespace ostra;
using namespace ostra::test;

namespace {

// v = 40x + 80y in blue, 255 - v in green, v / 2 in red.
Bitmap Ramp3x3()
{
    return MakeBitmap(3, 3, [](int x, int y) {
        const int v = 40 * x + 80 * y;
        return Bgr{uint8_t(v), uint8_t(255 - v), uint8_t(v / 2)};
    });
}

TEST(BilinearResample, HalfStepsAndTheLastColumnAndRowRule)
{
    // 3 -> 4: step 0.5 (16384); columns x0 = 0, 0, 1, 1 with weights 0, .5, 0, .5; the last
    // column pairs with the column before x0, and the last row with the row before y0.
    Bitmap out;
    ASSERT_TRUE(BilinearResample(out, Ramp3x3(), 4, 4));
    ASSERT_EQ(out.Width(), 4);
    ASSERT_EQ(out.Height(), 4);
    struct {
        int x, y;
        uint8_t blue;
    } cases[] = {
        {0, 0, 0},   // p(0,0)
        {2, 0, 40},  // p(1,0), weight 0
        {1, 1, 60},  // mean of 0, 40, 80, 120
        {3, 0, 20},  // last column: between p(1,0) and p(0,0)
        {3, 3, 60},  // last column and row: p(1,1), p(0,1), p(1,0), p(0,0) at .5 each
        {0, 2, 80},  // p(0,1)
    };
    for (const auto &c : cases) EXPECT_EQ(PixelAt(out, c.x, c.y)[0], c.blue) << c.x << "," << c.y;
}

TEST(BilinearResample, FixedPointWeightsTruncate)
{
    // 3 -> 5: step 13107. Pixel (1, 2): wx = 13107, wy = 26214 -> w10 2621, w11 10485,
    // w00 3933, w01 15729 (sum 32768). Blue (0, 40, 80, 120) gives 2621360 >> 15 = 79 where
    // exact arithmetic gives 80; green 175; red 39.
    Bitmap out;
    ASSERT_TRUE(BilinearResample(out, Ramp3x3(), 5, 5));
    EXPECT_EQ(PixelAt(out, 1, 2), (Bgr{79, 175, 39}));
}

TEST(BilinearResample, DegenerateSizesStayInside)
{
    Bitmap out;
    ASSERT_TRUE(BilinearResample(out, Ramp3x3(), 1, 1)); // the only pixel is also the last
    EXPECT_EQ(PixelAt(out, 0, 0)[0], 0);
    const Bitmap dot = MakeBitmap(1, 1, [](int, int) { return Bgr{9, 8, 7}; });
    ASSERT_TRUE(BilinearResample(out, dot, 3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(out, x, y), (Bgr{9, 8, 7}));
    EXPECT_FALSE(BilinearResample(out, dot, 0, 2));
    EXPECT_TRUE(out.Empty());
}

TEST(HalftoneResample, IntegerFactorIsTheBlockMean)
{
    // Two 2 x 2 blocks with means 25 and 50.
    const uint8_t v[2][4] = {{10, 20, 0, 0}, {30, 40, 100, 100}};
    const Bitmap src = MakeBitmap(4, 2, [&](int x, int y) { return Bgr{v[y][x], v[y][x], 1}; });
    Bitmap out;
    ASSERT_TRUE(HalftoneResample(out, src, 2, 1));
    EXPECT_EQ(PixelAt(out, 0, 0), (Bgr{25, 25, 1}));
    EXPECT_EQ(PixelAt(out, 1, 0), (Bgr{50, 50, 1}));
}

TEST(HalftoneResample, FractionalCoverageIsWeighted)
{
    // 3 -> 2: target pixel 0 covers source [0, 1.5), pixel 1 covers [1.5, 3).
    const uint8_t v[3] = {0, 90, 180};
    const Bitmap src = MakeBitmap(3, 1, [&](int x, int) { return Bgr{v[x], v[x], v[x]}; });
    Bitmap out;
    ASSERT_TRUE(HalftoneResample(out, src, 2, 1));
    EXPECT_NEAR(PixelAt(out, 0, 0)[0], 30, 1);
    EXPECT_NEAR(PixelAt(out, 1, 0)[0], 150, 1);
}

TEST(HalftoneResample, FlatColourStaysFlatAtAwkwardRatios)
{
    const Bitmap src = MakeBitmap(7, 5, [](int, int) { return Bgr{13, 140, 251}; });
    for (auto [w, h] : {std::pair{3, 2}, std::pair{5, 4}, std::pair{11, 9}, std::pair{1, 1}}) {
        Bitmap out;
        ASSERT_TRUE(HalftoneResample(out, src, w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(PixelAt(out, x, y), (Bgr{13, 140, 251})) << w << "x" << h;
    }
}

TEST(HalftoneStretch, MirroredAndClippedTargetsFollowThePlainCopy)
{
    const Bitmap src = Numbered(4, 1);
    Bitmap dst(6, 1);
    dst.Fill(200, 200, 200);
    HalftoneStretch(dst, {5, 0, 1, 1}, src, {0, 0, 4, 1}); // same size, mirrored
    EXPECT_EQ(Row(dst, 0), ".3210.");
    dst.Fill(200, 200, 200);
    HalftoneStretch(dst, {-2, 0, 2, 1}, src, {0, 0, 4, 1}); // clipped
    EXPECT_EQ(Row(dst, 0), "23....");
}

TEST(ResampleBitmap, ChoosesTheFilter)
{
    const Bitmap src = MakeBitmap(9, 7, [](int x, int y) { return Bgr{uint8_t(x * 25), uint8_t(y * 30), uint8_t(x * y)}; });
    Bitmap viaSharp, bilinear, viaOther, halftone;
    ResampleBitmap(viaSharp, src, 5, vrfSharp, 4);
    BilinearResample(bilinear, src, 5, 4);
    EXPECT_TRUE(SamePixels(viaSharp, bilinear));
    ResampleBitmap(viaOther, src, 5, vrfLanczos3, 4);
    HalftoneResample(halftone, src, 5, 4);
    EXPECT_TRUE(SamePixels(viaOther, halftone));
    EXPECT_FALSE(SamePixels(viaSharp, viaOther));
}

TEST(ResampleBitmap, TinyAndEqualSizesAreCopies)
{
    const Bitmap two = Numbered(2, 2);
    Bitmap out;
    ResampleBitmap(out, two, 4, vrfSharp, 4); // below 3 pixels: replicated
    EXPECT_EQ(Row(out, 0), "0011");
    EXPECT_EQ(PixelAt(out, 0, 3)[1], 1);
    const Bitmap nine = Numbered(9, 9);
    ResampleBitmap(out, nine, 9, vrfStand, 9);
    EXPECT_TRUE(SamePixels(out, nine));
    Bitmap self = Numbered(4, 4);
    ResampleBitmap(self, self, 2, vrfSharp, 2); // the same bitmap as source and target
    EXPECT_EQ(self.Width(), 2);
}

} // namespace
