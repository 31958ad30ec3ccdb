// The area-averaging reduction shared with the drawing layer.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "AreaResample.h"
#include "CodecTestUtil.h"

using namespace codec_test;

namespace {

// Every byte is filled from a Mersenne Twister seeded per case, so a failing case repeats exactly.
Picture Noise(int w, int h, unsigned seed)
{
    Picture p(w, h);
    std::mt19937 rng(seed);
    for (auto &b : p.bits) b = static_cast<uint8_t>(rng());
    return p;
}

// Gives the resampler a fresh dw by dh picture and passes the source and destination strides
// separately, since the two sizes lead to different row paddings.
Picture Resample(const Picture &src, int dw, int dh)
{
    Picture dst(dw, dh);
    ostra::AreaResample24(src.bits.data(), src.width, src.height, src.stride, dst.bits.data(), dw, dh, dst.stride);
    return dst;
}

// Exact area average in floating point: each source pixel weighted by its overlap.
Picture ReferenceArea(const Picture &s, int dw, int dh)
{
    Picture d(dw, dh);
    // fx and fy are source pixels per destination pixel. Destination pixel x covers the source
    // span from x*fx to (x+1)*fx.
    const double fx = static_cast<double>(s.width) / dw, fy = static_cast<double>(s.height) / dh;
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            double acc[3] = {0, 0, 0}, area = 0;
            const double x0 = x * fx, x1 = (x + 1) * fx, y0 = y * fy, y1 = (y + 1) * fy;
            // The loops run from the floor of each span's start to the ceiling of its end, clamped
            // to the source size. For example, 10 columns to 3 gives fx = 3.333, so pixel 1 covers
            // 3.333 to 6.667: columns 3 to 6, weighted 0.667, 1, 1 and 0.667.
            for (int sy = static_cast<int>(y0); sy < std::min<double>(s.height, std::ceil(y1)); ++sy)
                for (int sx = static_cast<int>(x0); sx < std::min<double>(s.width, std::ceil(x1)); ++sx) {
                    const double wx = std::min<double>(x1, sx + 1) - std::max<double>(x0, sx);
                    const double wy = std::min<double>(y1, sy + 1) - std::max<double>(y0, sy);
                    // A span ending exactly on a pixel border gives that pixel zero overlap;
                    // skipping it keeps it out of the area.
                    if (wx <= 0 || wy <= 0) continue;
                    for (int c = 0; c < 3; ++c) acc[c] += wx * wy * s.Px(sx, sy)[c];
                    area += wx * wy;
                }
            // Dividing by the summed overlap rather than fx*fy keeps the mean right where the
            // clamp to the source edge trims the span.
            for (int c = 0; c < 3; ++c) d.Px(x, y)[c] = static_cast<uint8_t>(std::lround(acc[c] / area));
        }
    return d;
}

TEST(AreaResample, WholeFactorsGiveTheExactRoundedMean)
{
    struct Case { int sw, sh, dw, dh; };
    for (const Case c : {Case{12, 9, 4, 3}, Case{8, 8, 1, 1}, Case{30, 10, 10, 10}, Case{7, 21, 7, 3}, Case{600, 400, 150, 100}, Case{40, 60, 2, 3}}) {
        const Picture src = Noise(c.sw, c.sh, static_cast<unsigned>(c.sw * 31 + c.dh));
        const Picture out = Resample(src, c.dw, c.dh);
        // Every case divides evenly. For example, 12x9 to 4x3 averages 3x3 blocks of 9 pixels
        // each.
        const int kx = c.sw / c.dw, ky = c.sh / c.dh;
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    int sum = 0;
                    for (int j = 0; j < ky; ++j)
                        for (int i = 0; i < kx; ++i) sum += src.Px(x * kx + i, y * ky + j)[ch];
                    const int n = kx * ky;
                    // Adding n/2 before the integer division rounds halves up: a sum of 13 over n
                    // = 2 gives 7, not 6.
                    ASSERT_EQ(out.Px(x, y)[ch], (sum + n / 2) / n) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh
                                                                   << " at " << x << "," << y;
                }
    }
}

TEST(AreaResample, FractionalFactorsStayWithinOneOfTheTrueAreaMean)
{
    struct Case { int sw, sh, dw, dh; };
    // The big one runs in bands on several threads.
    for (const Case c : {Case{10, 7, 3, 2}, Case{1300, 900, 700, 480}, Case{101, 99, 28, 19}, Case{5, 900, 2, 7}}) {
        const Picture src = Noise(c.sw, c.sh, 7);
        const Picture out = Resample(src, c.dw, c.dh);
        const Picture ref = ReferenceArea(src, c.dw, c.dh);
        // A difference of one is allowed because the reference rounds an exact floating-point
        // mean, while the resampler may round its own sums differently.
        EXPECT_LE(MaxDiff(out, ref), 1) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
    }
}

TEST(AreaResample, EnlargementKeepsFlatAreasAndIdentityCopies)
{
    Picture flat(5, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) flat.Set(x, y, 10, 200, 77);
    // Enlarging a single colour must reproduce it exactly, so any weights that fail to sum to one
    // would show here.
    const Picture big = Resample(flat, 23, 17);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x) {
            ASSERT_EQ(big.Px(x, y)[0], 10);
            ASSERT_EQ(big.Px(x, y)[1], 200);
            ASSERT_EQ(big.Px(x, y)[2], 77);
        }
    // A ramp enlarged stays monotonic and within its end values.
    Picture ramp(2, 1);
    ramp.Set(0, 0, 0, 0, 0);
    ramp.Set(1, 0, 200, 200, 200);
    const Picture wide = Resample(ramp, 8, 1);
    // Each output value must be at least the one to its left, and the two ends must keep the
    // source's 0 and 200 exactly.
    for (int x = 1; x < 8; ++x) EXPECT_GE(wide.Px(x, 0)[0], wide.Px(x - 1, 0)[0]);
    EXPECT_EQ(wide.Px(0, 0)[0], 0);
    EXPECT_EQ(wide.Px(7, 0)[0], 200);

    const Picture src = Noise(9, 5, 3);
    // With equal sizes the result must be a byte-for-byte copy of the noise.
    EXPECT_EQ(MaxDiff(Resample(src, 9, 5), src), 0);
}

} // namespace
