// Nearest-sample stretch between 24-bit bitmaps: a plain source copy with pixel replication on
// enlargement and sampling on reduction, no smoothing. Deterministic, so tests check exact pixels.
#pragma once
#include "platform/Bitmap.h"
#include "platform/Rect.h"

namespace ostra {

// Stretches srcRect of src onto dstRect of dst.
// - A rectangle with Right < Left covers the columns [Right, Left) and is mirrored horizontally
//   (the same for Bottom < Top); the picture is mirrored along an axis when exactly one of the
//   two rectangles is mirrored along it.
// - Target pixel i (0-based, counted in the target's own direction) of an axis takes source
//   pixel floor((2i + 1) * srcLen / (2 * dstLen)): the sample nearest the target pixel's centre.
// - Only pixels inside dst and inside `clip` (when given) are written; the mapping does not move
//   when the target is clipped. Target pixels whose sample falls outside src are left alone.
// - src and dst may be the same bitmap.
void StretchBlt(Bitmap &dst, const TRect &dstRect, const Bitmap &src, const TRect &srcRect,
                const TRect *clip = nullptr);

// The canvas copy of a rectangle (a stretch copy without smoothing); the same as StretchBlt.
inline void CopyRect(Bitmap &dst, const TRect &dstRect, const Bitmap &src, const TRect &srcRect)
{
    StretchBlt(dst, dstRect, src, srcRect);
}

} // namespace ostra
