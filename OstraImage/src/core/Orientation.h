// EXIF orientation (1..8): the transform that turns the stored pixels upright, and how it
// composes with the user's rotations and flips.
#pragma once
#include <cstdint>

namespace oimg {

inline bool IsValidOrientation(int o) { return o >= 1 && o <= 8; }
// Orientations 5..8 swap width and height.
inline bool SwapsSides(int o) { return o >= 5 && o <= 8; }

// The orientation whose transform equals "first the stored picture's own orientation, then the
// user's operation on the upright picture" (operations as OSTRA_ROTATE_* / OSTRA_MIRROR_LR /
// OSTRA_FLIP_TB). Returns 0 for an unknown operation; an invalid orientation counts as 1.
int ComposeWithOperation(int orientation, int operation);

// Writes the upright picture of a stored w x h BGR picture into dst, whose size is (h, w) for
// orientations 5..8 and (w, h) otherwise. src and dst must not overlap.
void ApplyOrientation(const uint8_t *src, int w, int h, int srcStride, uint8_t *dst, int dstStride,
                      int orientation);
// Orientations 1..4 in place (they keep the size).
void ApplyOrientationInPlace(uint8_t *bits, int w, int h, int stride, int orientation);

} // namespace oimg
