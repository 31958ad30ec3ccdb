/*
 * Three ways to resize a whole bitmap of three bytes per pixel. ResampleBitmap picks one: an exact
 * copy at equal sizes, StretchBlt's nearest sample when any side is under 3 pixels, and otherwise
 * BilinearResample for vrfSharp and HalftoneResample for every other filter. Each entry point
 * first replaces a source that is the target itself with a copy, because the target is resized and
 * written while the source is still being read.
 */
#include "platform/Resample.h"

#include "platform/Halftone.h"
#include "platform/StretchBlt.h"

#include <cstdint>
#include <vector>

namespace ostra {

bool BilinearResample(Bitmap &target, const Bitmap &source, int width, int height)
{
    if (&target == &source) {
        const Bitmap copy(source);
        return BilinearResample(target, copy, width, height);
    }
    if (width <= 0 || height <= 0 || source.Empty()) {
        target.Clear();
        return false;
    }
    if (!target.SetSize(width, height)) return false;
    const int sw = source.Width(), sh = source.Height();
    // The step products stay below 2^31 for any width the arithmetic was made for; 64 bits
    // keep huge pictures from overflowing.
    const int64_t stepX = (int64_t(sw - 1) << 15) / width;
    const int64_t stepY = (int64_t(sh - 1) << 15) / height;

    // A one-pixel source (or a one-pixel target, whose only row is also its last) has no
    // neighbour on the prescribed side: the partner is then clamped into the picture.
    auto partner = [](int first, bool last, int limit) {
        // The clamp keeps both rows or columns inside the source, so ScanLine and the offsets
        // never leave the picture.
        const int p = last ? first - 1 : first + 1;
        return p < 0 ? 0 : (p >= limit ? limit - 1 : p);
    };

    struct Col {
        int off0, off1;
        uint32_t wx;
    };
    // Column positions and weights are the same for every row, so they are computed once here
    // rather than once per pixel.
    std::vector<Col> cols(static_cast<size_t>(width));
    for (int j = 0; j < width; ++j) {
        const int64_t fx = j * stepX;
        const int x0 = static_cast<int>(fx >> 15);
        const int x1 = partner(x0, j == width - 1, sw);
        cols[static_cast<size_t>(j)] = {x0 * 3, x1 * 3, static_cast<uint32_t>(fx & 0x7FFF)};
    }
    for (int i = 0; i < height; ++i) {
        const int64_t fy = i * stepY;
        const int y0 = static_cast<int>(fy >> 15);
        const int y1 = partner(y0, i == height - 1, sh);
        const uint32_t wy = static_cast<uint32_t>(fy & 0x7FFF);
        const uint8_t *r0 = source.ScanLine(y0);
        const uint8_t *r1 = source.ScanLine(y1);
        uint8_t *out = target.ScanLine(i);
        for (int j = 0; j < width; ++j, out += 3) {
            const Col &c = cols[static_cast<size_t>(j)];
            const uint32_t wx = c.wx;
            // The four weights always sum to 0x8000, so the weighted sum shifted right by 15 stays
            // within 0..255. Example: wx = wy = 0x4000 gives w10 = w11 = w00 = w01 = 0x2000, a
            // quarter each.
            const uint32_t w10 = (wx * (0x8000 - wy)) >> 15;
            const uint32_t w11 = (wy * wx) >> 15;
            const uint32_t w00 = 0x8000 - wy - w10;
            const uint32_t w01 = wy - w11;
            const uint8_t *p00 = r0 + c.off0, *p10 = r0 + c.off1, *p01 = r1 + c.off0, *p11 = r1 + c.off1;
            // The same weights apply to each of the three bytes of the pixel.
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<uint8_t>((p00[k] * w00 + p10[k] * w10 + p01[k] * w01 + p11[k] * w11) >> 15);
        }
    }
    return true;
}

bool HalftoneResample(Bitmap &target, const Bitmap &source, int width, int height)
{
    if (&target == &source) {
        const Bitmap copy(source);
        return HalftoneResample(target, copy, width, height);
    }
    if (width <= 0 || height <= 0 || source.Empty()) {
        target.Clear();
        return false;
    }
    if (!target.SetSize(width, height)) return false;
    HalftoneStretch(target, {0, 0, width, height}, source, {0, 0, source.Width(), source.Height()});
    return true;
}

bool ResampleBitmap(Bitmap &target, const Bitmap &source, int width, TViewResampleFilter filter, int height)
{
    if (&target == &source) {
        const Bitmap copy(source);
        return ResampleBitmap(target, copy, width, filter, height);
    }
    if (width <= 0 || height <= 0 || source.Empty()) {
        target.Clear();
        return false;
    }
    const int sw = source.Width(), sh = source.Height();
    // Below 3 pixels on any side the filters are skipped for the plain nearest stretch.
    if (sw < 3 || sh < 3 || width < 3 || height < 3 || (sw == width && sh == height)) {
        if (sw == width && sh == height) {
            target = source;
            // Reports whether the assignment actually gave the target the requested size.
            return target.Width() == width;
        }
        if (!target.SetSize(width, height)) return false;
        StretchBlt(target, {0, 0, width, height}, source, {0, 0, sw, sh});
        return true;
    }
    // Only vrfSharp selects the bilinear filter; every other enum value falls through to halftone.
    if (filter == vrfSharp) return BilinearResample(target, source, width, height);
    return HalftoneResample(target, source, width, height);
}

} // namespace ostra
