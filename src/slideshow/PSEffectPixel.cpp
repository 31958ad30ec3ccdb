// Effects that change pixels: the cross-fade, the dissolve and the gradual mosaic.
#include "slideshow/PSEffectCopy.h"

#include "platform/BitBlt.h"
#include "platform/Rounding.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ostra {

void BlendBitmaps(Bitmap &dst, const Bitmap &src, int progress)
{
    const int h = std::min(dst.Height(), src.Height()), w = std::min(dst.Width(), src.Width());
    if (w <= 0 || h <= 0) return;
    const unsigned oldW = static_cast<unsigned>(((100 - progress) * 256) / 100);
    const unsigned newW = static_cast<unsigned>((progress * 256) / 100);
    const size_t n = static_cast<size_t>(w) * 3;
    for (int y = 0; y < h; ++y) {
        uint8_t *d = dst.ScanLine(y);
        const uint8_t *s = src.ScanLine(y);
        for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>((oldW * d[i] + newW * s[i]) >> 8);
    }
}

void Pixelate(Bitmap &bitmap, int bw, int bh)
{
    const int W = bitmap.Width(), H = bitmap.Height();
    if (bw <= 0 || bh <= 0 || W <= 0 || H <= 0) return;
    for (int g = 0; g < H; g += bh) {
        const int rows = g + bh > H ? H - g - 1 : bh;
        const int cy = std::min(g + (bh + 1) / 2, H - 1);
        for (int l = 0; l < W; l += bw) {
            const int cols = l + bw > W ? W - l - 1 : bw;
            if (rows <= 0 || cols <= 0) continue;
            const int cx = std::min(l + (bw + 1) / 2, W - 1);
            const uint8_t *c = bitmap.ScanLine(cy) + static_cast<size_t>(cx) * 3;
            const uint8_t b = c[0], gr = c[1], r = c[2];
            // Fill the first row of the block, then copy it down.
            uint8_t *first = bitmap.ScanLine(g) + static_cast<size_t>(l) * 3;
            for (int i = 0; i < cols; ++i) {
                first[3 * i] = b;
                first[3 * i + 1] = gr;
                first[3 * i + 2] = r;
            }
            for (int k = 1; k < rows; ++k)
                std::memcpy(bitmap.ScanLine(g + k) + static_cast<size_t>(l) * 3, first, static_cast<size_t>(cols) * 3);
        }
    }
}

void Effect01CrossFade(Bitmap &dst, const Bitmap &src, const TRect &, int, int progress, TEffectState &)
{
    BlendBitmaps(dst, src, progress);
}

void Effect50Dissolve(Bitmap &dst, const Bitmap &src, const TRect &r, int step, int progress, TEffectState &st)
{
    const TEffectExtents e = EffectExtents(r, step, progress);
    if (src.Height() <= 1) {
        dst = src;
        return;
    }
    const int w = std::min({e.W, src.Width(), dst.Width()}), h = std::min({e.H, src.Height(), dst.Height()});
    if (w <= 0 || h <= 0) return;
    // The same sequence at every frame (seeded with W + H), so the copied set only grows. A
    // pixel is copied when Random(100) < p, that is when its seed is below ceil(p * 2^32 / 100).
    // The seeds come eight at a time from interleaved steps of the one sequence, and the copy is
    // a branch-free select through a byte mask.
    const uint32_t saved = st.Rng.Seed();
    st.Rng.SetSeed(static_cast<uint32_t>(e.W + e.H));
    if (progress >= 100) {
        BitBlt(dst, 0, 0, w, h, src, 0, 0); // every draw is below 100
        st.Rng.SetSeed(saved);
        return;
    }
    const uint32_t below = progress <= 0 ? 0 : static_cast<uint32_t>(((static_cast<uint64_t>(progress) << 32) + 99) / 100);
    constexpr int kLanes = 8;
    uint32_t lanes[kLanes], mul8 = 1, add8 = 0;
    for (int i = 0; i < kLanes; ++i) {
        st.Rng.Random(0);
        lanes[i] = st.Rng.Seed();
        add8 = add8 * 134775813u + 1u; // eight steps of s -> 134775813 s + 1 at once
        mul8 *= 134775813u;
    }
    std::vector<uint32_t> seeds(static_cast<size_t>(w) + kLanes);
    std::vector<uint8_t> mask(static_cast<size_t>(w) * 3);
    uint32_t carry[kLanes];
    int carried = 0;
    for (int y = 0; y < h; ++y) {
        // This row's seeds: what the last row left over, then whole blocks of eight.
        int n = 0;
        for (; n < carried; ++n) seeds[static_cast<size_t>(n)] = carry[n];
        for (; n < w; n += kLanes)
            for (int i = 0; i < kLanes; ++i) {
                seeds[static_cast<size_t>(n + i)] = lanes[i];
                lanes[i] = lanes[i] * mul8 + add8;
            }
        carried = n - w;
        for (int i = 0; i < carried; ++i) carry[i] = seeds[static_cast<size_t>(w + i)];
        uint8_t *m = mask.data();
        for (int x = 0; x < w; ++x, m += 3) m[0] = m[1] = m[2] = seeds[static_cast<size_t>(x)] < below ? 0xFF : 0;
        // A plain byte loop, so the compiler does it sixteen bytes at a time.
        uint8_t *d = dst.ScanLine(y);
        const uint8_t *s = src.ScanLine(y);
        const uint8_t *k = mask.data();
        for (size_t i = 0, n = mask.size(); i < n; ++i) d[i] = static_cast<uint8_t>(d[i] ^ ((d[i] ^ s[i]) & k[i]));
    }
    st.Rng.SetSeed(saved);
}

void Effect51Mosaic(Bitmap &dst, const Bitmap &src, const TRect &r, int step, int progress, TEffectState &)
{
    const TEffectExtents e = EffectExtents(r, step, progress);
    if (progress > 50) BitBlt(dst, 0, 0, e.W, e.H, src, 0, 0);
    const int k = RoundToInt(static_cast<double>(e.W + e.H) * (50 - std::abs(50 - progress)) * 3 / 10000.0);
    if (k >= 2) Pixelate(dst, k, k);
}

} // namespace ostra
