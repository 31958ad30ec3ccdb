#include "AreaResample.h"

#include <algorithm>
#include <vector>

namespace ostra {

// Straightforward version; the codec library work replaces it with the fast one.
void AreaResample24(const uint8_t *src, int sw, int sh, int sstride, uint8_t *dst, int dw, int dh, int dstride)
{
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    for (int y = 0; y < dh; ++y) {
        const int y0 = static_cast<int>(static_cast<long long>(y) * sh / dh);
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * sh / dh));
        for (int x = 0; x < dw; ++x) {
            const int x0 = static_cast<int>(static_cast<long long>(x) * sw / dw);
            const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * sw / dw));
            unsigned long long acc[3] = {0, 0, 0};
            for (int yy = y0; yy < y1; ++yy)
                for (int xx = x0; xx < x1; ++xx)
                    for (int c = 0; c < 3; ++c) acc[c] += src[static_cast<size_t>(yy) * sstride + xx * 3 + c];
            const unsigned long long n = static_cast<unsigned long long>(y1 - y0) * (x1 - x0);
            for (int c = 0; c < 3; ++c) dst[static_cast<size_t>(y) * dstride + x * 3 + c] = static_cast<uint8_t>((acc[c] + n / 2) / n);
        }
    }
}

} // namespace ostra
