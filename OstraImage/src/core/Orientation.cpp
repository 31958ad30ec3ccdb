#include "core/Orientation.h"

#include <algorithm>
#include <cstring>

#include "OstraImageApi.h"

namespace oimg {

namespace {

// Each orientation as a 2x2 matrix acting on centred coordinates, stored -> upright (y down).
struct M2 {
    int a, b, c, d; // (x, y) -> (a x + b y, c x + d y)
    bool operator==(const M2 &o) const { return a == o.a && b == o.b && c == o.c && d == o.d; }
};
constexpr M2 kForward[9] = {
    {1, 0, 0, 1},   // (unused)
    {1, 0, 0, 1},   // 1 as stored
    {-1, 0, 0, 1},  // 2 mirrored left-right
    {-1, 0, 0, -1}, // 3 rotated 180
    {1, 0, 0, -1},  // 4 flipped top-bottom
    {0, 1, 1, 0},   // 5 transposed
    {0, -1, 1, 0},  // 6 needs 90 clockwise
    {0, -1, -1, 0}, // 7 transversed
    {0, 1, -1, 0},  // 8 needs 90 counter-clockwise
};

M2 Mul(const M2 &l, const M2 &r) // l after r
{
    return {l.a * r.a + l.b * r.c, l.a * r.b + l.b * r.d, l.c * r.a + l.d * r.c, l.c * r.b + l.d * r.d};
}

inline void Copy3(uint8_t *d, const uint8_t *s) { d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; }

} // namespace

int ComposeWithOperation(int orientation, int operation)
{
    int opOrientation;
    switch (operation) {
    case OSTRA_ROTATE_90CCW: opOrientation = 8; break;
    case OSTRA_ROTATE_180: opOrientation = 3; break;
    case OSTRA_ROTATE_90CW: opOrientation = 6; break;
    case OSTRA_MIRROR_LR: opOrientation = 2; break;
    case OSTRA_FLIP_TB: opOrientation = 4; break;
    default: return 0;
    }
    if (!IsValidOrientation(orientation)) orientation = 1;
    const M2 m = Mul(kForward[opOrientation], kForward[orientation]);
    for (int o = 1; o <= 8; ++o)
        if (kForward[o] == m) return o;
    return 0; // unreachable: the group is closed
}

void ApplyOrientation(const uint8_t *src, int w, int h, int srcStride, uint8_t *dst, int dstStride, int o)
{
    if (w <= 0 || h <= 0) return;
    if (!IsValidOrientation(o)) o = 1;
    if (!SwapsSides(o)) {
        for (int uy = 0; uy < h; ++uy) {
            const int sy = (o == 3 || o == 4) ? h - 1 - uy : uy;
            const uint8_t *s = src + static_cast<size_t>(sy) * srcStride;
            uint8_t *d = dst + static_cast<size_t>(uy) * dstStride;
            if (o == 1 || o == 4) {
                std::memcpy(d, s, static_cast<size_t>(w) * 3);
            } else {
                for (int x = 0; x < w; ++x) Copy3(d + x * 3, s + (w - 1 - x) * 3);
            }
        }
        return;
    }
    // Upright size is h x w. Work in tiles so both sides stay in cache.
    const int uw = h, uh = w;
    constexpr int kTile = 64;
    for (int ty = 0; ty < uh; ty += kTile) {
        const int ty1 = std::min(uh, ty + kTile);
        for (int tx = 0; tx < uw; tx += kTile) {
            const int tx1 = std::min(uw, tx + kTile);
            for (int uy = ty; uy < ty1; ++uy) {
                uint8_t *d = dst + static_cast<size_t>(uy) * dstStride;
                // Source column is fixed by uy, source row varies with ux.
                const int sx = (o == 5 || o == 6) ? uy : w - 1 - uy;
                for (int ux = tx; ux < tx1; ++ux) {
                    const int sy = (o == 5 || o == 8) ? ux : h - 1 - ux;
                    Copy3(d + ux * 3, src + static_cast<size_t>(sy) * srcStride + sx * 3);
                }
            }
        }
    }
}

void ApplyOrientationInPlace(uint8_t *bits, int w, int h, int stride, int o)
{
    if (w <= 0 || h <= 0 || o == 1 || SwapsSides(o) || !IsValidOrientation(o)) return;
    if (o == 2 || o == 3) {
        for (int y = 0; y < h; ++y) {
            uint8_t *row = bits + static_cast<size_t>(y) * stride;
            for (int l = 0, r = w - 1; l < r; ++l, --r)
                for (int c = 0; c < 3; ++c) std::swap(row[l * 3 + c], row[r * 3 + c]);
        }
    }
    if (o == 3 || o == 4) {
        for (int t = 0, b = h - 1; t < b; ++t, --b)
            std::swap_ranges(bits + static_cast<size_t>(t) * stride, bits + static_cast<size_t>(t) * stride + static_cast<size_t>(w) * 3,
                             bits + static_cast<size_t>(b) * stride);
    }
}

} // namespace oimg
