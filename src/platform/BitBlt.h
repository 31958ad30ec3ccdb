// Plain rectangle copy between 24-bit bitmaps (the same bitmap may be source and target).
#pragma once
#include "platform/Bitmap.h"

namespace ostra {

// Copies the w x h block at (sx, sy) of src to (x, y) of dst. Parts that fall outside either
// bitmap are skipped; overlapping copies within one bitmap give the result of copying through a
// temporary.
void BitBlt(Bitmap &dst, int x, int y, int w, int h, const Bitmap &src, int sx, int sy);

} // namespace ostra
