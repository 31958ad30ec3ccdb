// Effects that change pixels: the cross-fade, the dissolve and the gradual mosaic.
#include "slideshow/PSEffectCopy.h"

#include "platform/BitBlt.h"
#include "platform/Rounding.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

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
    // The same sequence at every frame, so the copied set only grows.
    const uint32_t saved = st.Rng.Seed();
    st.Rng.SetSeed(static_cast<uint32_t>(e.W + e.H));
    for (int y = 0; y < h; ++y) {
        uint8_t *d = dst.ScanLine(y);
        const uint8_t *s = src.ScanLine(y);
        for (int x = 0; x < w; ++x, d += 3, s += 3)
            if (st.Rng.Random(100) < progress) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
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
