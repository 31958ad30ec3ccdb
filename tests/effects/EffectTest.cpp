// The effect framework, the copy and pixel effects, and the region effects' behaviour over a
// transition (their shapes are checked pixel by pixel in RegionOracleTest).
#include "slideshow/PSEffectRegion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <set>
#include <string>

using namespace ostra;

namespace {

// Old picture black, next picture a pattern that differs from black everywhere.
Bitmap Pattern(int w, int h)
{
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t *p = b.ScanLine(y) + 3 * x;
            p[0] = static_cast<uint8_t>(1 + (x * 7 + y) % 250);
            p[1] = static_cast<uint8_t>(1 + (y * 5) % 250);
            p[2] = static_cast<uint8_t>(1 + (x + y * 3) % 250);
        }
    return b;
}

Bitmap Black(int w, int h)
{
    Bitmap b(w, h);
    b.Fill(0, 0, 0);
    return b;
}

bool SamePixel(const Bitmap &a, const Bitmap &b, int x, int y)
{
    return std::memcmp(a.ScanLine(y) + 3 * x, b.ScanLine(y) + 3 * x, 3) == 0;
}

bool IsBlack(const Bitmap &a, int x, int y)
{
    const uint8_t *p = a.ScanLine(y) + 3 * x;
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

long long Revealed(const Bitmap &dst, const Bitmap &src)
{
    long long n = 0;
    for (int y = 0; y < dst.Height(); ++y)
        for (int x = 0; x < dst.Width(); ++x) n += SamePixel(dst, src, x, y) ? 1 : 0;
    return n;
}

TEST(EffectFramework, MulDivRoundsHalvesAwayFromZero)
{
    EXPECT_EQ(MulDiv(5, 1, 2), 3);
    EXPECT_EQ(MulDiv(-5, 1, 2), -3);
    EXPECT_EQ(MulDiv(7, 1, 3), 2);
    EXPECT_EQ(MulDiv(1000000000, 4, 8), 500000000); // the product needs 64 bits
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

TEST(EffectFramework, ExtentsFollowTheLongerSide)
{
    TEffectExtents e = EffectExtents({0, 0, 1920, 1080}, 3, 50);
    EXPECT_EQ(e.W, 1920);
    EXPECT_EQ(e.X, 960);
    EXPECT_EQ(e.Y, 540);
    EXPECT_EQ(e.D, 64);
    e = EffectExtents({0, 0, 1080, 1920}, 3, 50);
    EXPECT_EQ(e.Y, 960);
    EXPECT_EQ(e.X, 540);
    EXPECT_EQ(e.D, 64);
    // Rounded, not truncated: 37 * 33 / 100 = 12.21, 12 * 23 / 37 = 7.46, 37 * 3 / 90 = 1.23.
    e = EffectExtents({0, 0, 37, 23}, 3, 33);
    EXPECT_EQ(e.X, 12);
    EXPECT_EQ(e.Y, 7);
    EXPECT_EQ(e.D, 1);
}

TEST(EffectFramework, TableHasFiftyOneNamedEffectsInOrder)
{
    std::set<std::string> names;
    for (const TEffectEntry &e : TransitionEffects) {
        ASSERT_NE(e.Proc, nullptr);
        names.insert(e.Name);
    }
    EXPECT_EQ(names.size(), 51u);
    EXPECT_STREQ(TransitionEffects[0].Name, "淡入淡出");
    EXPECT_STREQ(TransitionEffects[37].Name, "对侧推出");
    EXPECT_STREQ(TransitionEffects[49].Name, "溶解");
    EXPECT_STREQ(TransitionEffects[50].Name, "渐变马赛克");
}

TEST(EffectFramework, RandomSeedCanBeSavedAndRestored)
{
    TEffectRandom r(42);
    const uint32_t saved = r.Seed();
    const int a = r.Random(1000), b = r.Random(1000);
    r.SetSeed(saved);
    EXPECT_EQ(r.Random(1000), a);
    EXPECT_EQ(r.Random(1000), b);
    EXPECT_EQ(r.Random(0), 0);
}

TEST(PixelEffects, BlendUsesIntegerWeights)
{
    Bitmap dst(2, 1), src(2, 1);
    dst.Fill(200, 100, 0);
    src.Fill(0, 100, 255);
    BlendBitmaps(dst, src, 30);
    // old weight 179, new weight 76
    const uint8_t *p = dst.ScanLine(0);
    EXPECT_EQ(p[0], (179 * 200) >> 8);
    EXPECT_EQ(p[1], (179 * 100 + 76 * 100) >> 8);
    EXPECT_EQ(p[2], (76 * 255) >> 8);
}

TEST(PixelEffects, PixelateTakesTheCentreAndSparesTheLastRowAndColumnOfCutBlocks)
{
    Bitmap b = Pattern(10, 7);
    const Bitmap before = b;
    Pixelate(b, 4, 4);
    // Block (0, 0): colour of (2, 2).
    EXPECT_TRUE(SamePixel(b, before, 2, 2));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(std::memcmp(b.ScanLine(y) + 3 * x, before.ScanLine(2) + 6, 3), 0);
    // The last block column (8..9) runs past the edge: it covers only column 8; column 9 keeps
    // its pixels. The same for the last row (row 6) under the cut second band (4..6).
    for (int y = 0; y < 7; ++y) EXPECT_TRUE(SamePixel(b, before, 9, y)) << y;
    for (int x = 0; x < 10; ++x) EXPECT_TRUE(SamePixel(b, before, x, 6)) << x;
    // Block (8, 4): colour of (min(8 + 2, 9), min(4 + 2, 6)) = (9, 6).
    EXPECT_EQ(std::memcmp(b.ScanLine(4) + 24, before.ScanLine(6) + 27, 3), 0);
}

TEST(PixelEffects, MosaicBlockSizePeaksAtHalfway)
{
    const int W = 1920, H = 1080;
    const Bitmap src = Pattern(W, H);
    TEffectState st;
    // p = 1 and 99: k = 1, nothing pixelated; 99 draws the next picture whole.
    Bitmap dst = Black(W, H);
    RunEffect(51, dst, src, 3, 1, st);
    EXPECT_EQ(Revealed(dst, src), 0);
    EXPECT_TRUE(IsBlack(dst, 700, 300));
    RunEffect(51, dst, src, 3, 99, st);
    EXPECT_EQ(Revealed(dst, src), static_cast<long long>(W) * H);
    // p = 50: the old picture in blocks of 45.
    Bitmap old = Pattern(W, H);
    Bitmap expect = old;
    RunEffect(51, old, src, 3, 50, st);
    Pixelate(expect, 45, 45);
    EXPECT_EQ(std::memcmp(old.Bits(), expect.Bits(), size_t(old.Stride()) * H), 0);
    // Blocks really are 45 wide: columns 0..44 share a colour, 45 starts a new one.
    EXPECT_EQ(std::memcmp(old.ScanLine(10), old.ScanLine(10) + 3 * 44, 3), 0);
    EXPECT_NE(std::memcmp(old.ScanLine(10), old.ScanLine(10) + 3 * 45, 3), 0);
}

TEST(PixelEffects, DissolveCopiesTheSamePixelsForTheSameProgressAndOnlyGrows)
{
    const Bitmap src = Pattern(64, 40);
    TEffectState st;
    st.Rng.SetSeed(777);
    Bitmap a = Black(64, 40), b = Black(64, 40);
    RunEffect(50, a, src, 3, 40, st);
    EXPECT_EQ(st.Rng.Seed(), 777u); // restored
    st.Rng.SetSeed(1);
    RunEffect(50, b, src, 3, 40, st);
    EXPECT_EQ(std::memcmp(a.Bits(), b.Bits(), size_t(a.Stride()) * 40), 0);
    const long long at40 = Revealed(a, src);
    EXPECT_GT(at40, 64 * 40 * 30 / 100);
    EXPECT_LT(at40, 64 * 40 * 50 / 100);
    Bitmap c = a;
    RunEffect(50, c, src, 3, 70, st);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x)
            if (SamePixel(a, src, x, y)) { EXPECT_TRUE(SamePixel(c, src, x, y)); }
    // One row: a plain copy.
    const Bitmap line = Pattern(9, 1);
    Bitmap d = Black(9, 1);
    RunEffect(50, d, line, 3, 5, st);
    EXPECT_EQ(Revealed(d, line), 9);
}

TEST(PixelEffects, DissolveCopiesExactlyThePixelsWhoseDrawIsBelowTheProgress)
{
    // The fast path must pick the pixels the plain rule picks: seed W + H, then row by row one
    // Random(100) per pixel, copied when below p.
    for (auto [w, h] : {std::pair{37, 23}, std::pair{13, 5}})
        for (int p : {1, 33, 50, 99, 100}) {
            const Bitmap src = Pattern(w, h);
            Bitmap dst = Black(w, h);
            TEffectState st;
            RunEffect(50, dst, src, 3, p, st);
            TEffectRandom rng(static_cast<uint32_t>(w + h));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool copied = rng.Random(100) < p;
                    ASSERT_EQ(SamePixel(dst, src, x, y), copied) << w << "x" << h << " p=" << p << " (" << x << "," << y << ")";
                }
        }
}

TEST(PixelEffects, CrossFadeCompoundsToTheNextPicture)
{
    const Bitmap src = Pattern(16, 9);
    Bitmap dst = Black(16, 9);
    TEffectState st;
    for (int p = 1; p < 100; ++p) RunEffect(1, dst, src, 1, p, st);
    // After 99 compounded frames every channel is within a few levels of the next picture.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 48; ++x) EXPECT_NEAR(dst.ScanLine(y)[x], src.ScanLine(y)[x], 4);
}

TEST(CopyEffects, DirectionEffectsRevealFromTheNamedSide)
{
    const int W = 200, H = 120;
    const Bitmap src = Pattern(W, H);
    for (int n : {2, 5, 6, 38}) {
        for (int d = 0; d < 4; ++d) {
            TEffectState st;
            st.Direction = d, st.Axis = d >> 1;
            Bitmap dst = Black(W, H);
            for (int p = 3; p <= 30; p += 3) RunEffect(n, dst, src, 3, p, st);
            // The edge the direction names shows new content; the opposite edge still the old.
            const int nearX = d == 1 ? W - 1 : 0, nearY = d == 3 ? H - 1 : 0;
            const int farX = d == 0 ? W - 1 : (d == 1 ? 0 : W / 2), farY = d == 2 ? H - 1 : (d == 3 ? 0 : H / 2);
            const int probeX = d < 2 ? nearX : W / 2, probeY = d < 2 ? H / 2 : nearY;
            EXPECT_FALSE(IsBlack(dst, probeX, probeY)) << "effect " << n << " d=" << d;
            if (n != 6) { EXPECT_TRUE(IsBlack(dst, farX, farY)) << "effect " << n << " d=" << d; } // 6 smears over the rest
        }
    }
}

TEST(CopyEffects, SmearStretchesAThirtyPixelStripOverTheRest)
{
    const int W = 1920, H = 1080;
    const Bitmap src = Pattern(W, H);
    Bitmap dst = Black(W, H);
    TEffectState st; // d = 0
    RunEffect(6, dst, src, 3, 50, st);
    // Left of 960 the next picture as it is; to the right columns 960..989 of it, widened 32x.
    EXPECT_TRUE(SamePixel(dst, src, 959, 500));
    const int x = 960 + 32 * 10 + 16; // maps to source column 970
    EXPECT_EQ(std::memcmp(dst.ScanLine(500) + 3 * x, src.ScanLine(500) + 3 * 970, 3), 0);
    EXPECT_EQ(std::memcmp(dst.ScanLine(500) + 3 * (W - 1), src.ScanLine(500) + 3 * 989, 3), 0);
}

TEST(CopyEffects, EveryEffectFinishesWithinThePictureAndRevealsSomething)
{
    // Sizes down to one pixel must not crash or write outside; at p = 90 every effect but the
    // gradual mosaic's old half shows some of the next picture.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{2, 9}, std::pair{9, 2}, std::pair{37, 23}, std::pair{23, 37}}) {
        const Bitmap src = Pattern(w, h);
        for (int n = 1; n <= kEffectCount; ++n)
            for (int d = 0; d < 4; ++d) {
                TEffectState st;
                st.Direction = d, st.Axis = d >> 1, st.Variant = d;
                Bitmap dst = Black(w, h);
                for (int p = 3; p < 100; p += 3) RunEffect(n, dst, src, n == 1 ? 1 : 3, p, st);
                // The cross-fade only comes near; the last frame completes it.
                if (w >= 23 && n != 1) { EXPECT_GT(Revealed(dst, src), 0) << "effect " << n << " d=" << d << " " << w << "x" << h; }
            }
    }
}

TEST(RegionEffects, BlindsFillAlternateBandsInTwoPhases)
{
    // 14, d = 0, 1920 x 1080, D = 64.
    TEffectState st;
    auto at = [&](int p) { return EffectRegion(14, MakeEffectFrame(1920, 1080, 3, p), st); };
    // p = 24: X = 461, reach 922 from the right on rows 0-4, 10-14, ...; rows 5-9 empty.
    Region g = at(24);
    EXPECT_TRUE(g.Contains(1919, 0) && g.Contains(1920 - 922, 4) && !g.Contains(1920 - 923, 4));
    EXPECT_FALSE(g.Contains(1919, 5));
    // p = 49: 2X = 1882, 1882 + 64 > 1920: the first bands snap to the full width.
    g = at(49);
    EXPECT_TRUE(g.Contains(0, 0) && g.Contains(0, 14));
    EXPECT_FALSE(g.Contains(1919, 9));
    // p = 75: second phase: first bands full, bands 5-9 from the right by 2X - W = 960.
    g = at(75);
    EXPECT_TRUE(g.Contains(0, 3) && g.Contains(1919, 7) && g.Contains(960, 7));
    EXPECT_FALSE(g.Contains(959, 7));
}

TEST(RegionEffects, SweepAtAQuarterCoversTheQuarterClockwiseFromUp)
{
    TEffectState st; // a = 0
    const Region g = EffectRegion(44, MakeEffectFrame(1920, 1080, 3, 25), st);
    // Up-right quadrant, from straight up to 3.6 degrees short of pointing right.
    EXPECT_TRUE(g.Contains(961, 10));
    EXPECT_TRUE(g.Contains(1500, 300));
    const double a = 80 * std::numbers::pi / 180; // 80 degrees clockwise from up
    EXPECT_TRUE(g.Contains(960 + int(400 * std::sin(a)), 540 - int(400 * std::cos(a))));
    EXPECT_FALSE(g.Contains(1800, 538)); // just above pointing right: in the missing 3.6 degrees
    EXPECT_FALSE(g.Contains(900, 300));  // up-left
    EXPECT_FALSE(g.Contains(1500, 800)); // down-right
    st.Axis = 1;                         // counter-clockwise: the up-left quarter
    const Region h = EffectRegion(44, MakeEffectFrame(1920, 1080, 3, 25), st);
    EXPECT_TRUE(h.Contains(400, 300));
    EXPECT_FALSE(h.Contains(1500, 300));
}

TEST(RegionEffects, DiamondLeavesTheCornersAtTheLastFrame)
{
    TEffectState st;
    const Region g = EffectRegion(23, MakeEffectFrame(1920, 1080, 3, 99), st);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{1919, 0}, std::pair{0, 1079}, std::pair{1919, 1079}})
        EXPECT_FALSE(g.Contains(x, y)) << x << "," << y;
    EXPECT_TRUE(g.Contains(960, 540));
    EXPECT_TRUE(g.Contains(5, 540));
}

TEST(RegionEffects, RandomEffectsChangeTheirEdgesEveryFrame)
{
    const TEffectFrame f = MakeEffectFrame(400, 300, 3, 40);
    for (int n : {17, 28, 29, 30, 31, 36, 37}) {
        TEffectState st;
        st.Rng.SetSeed(5);
        const Region a = EffectRegion(n, f, st), b = EffectRegion(n, f, st);
        EXPECT_FALSE(a == b) << n;
    }
}

} // namespace
