// The halftone stretch: area averaging on reduction (each target pixel the mean of the source
// area it covers), bilinear on enlargement. The work is the codec library's shared reduction.
#pragma once
#include "platform/Bitmap.h"
#include "platform/Rect.h"

namespace ostra {

// Stretches srcRect of src onto dstRect of dst with the halftone mode. Mirrored rectangles and
// clipping follow StretchBlt; a source rectangle reaching outside src is cut to src, with the
// target cut in proportion. src and dst may be the same bitmap.
void HalftoneStretch(Bitmap &dst, const TRect &dstRect, const Bitmap &src, const TRect &srcRect);

} // namespace ostra
