// Area-averaging reduction of 24-bit pictures, shared by the codec library and the program's
// drawing layer so that both reduce pictures the same way.
#pragma once
#include <cstdint>

namespace ostra {

// Stretches a 24-bit BGR picture (rows top to bottom, `srcStride` bytes apart) onto a
// dstWidth x dstHeight one. Reduction: each target pixel is the mean of the source area it covers
// (exact for integer factors). Enlargement falls back to bilinear. Large pictures are split into
// row bands across the cores. Nothing happens when a size is not positive.
void AreaResample24(const uint8_t *src, int srcWidth, int srcHeight, int srcStride, uint8_t *dst,
                    int dstWidth, int dstHeight, int dstStride);

} // namespace ostra
