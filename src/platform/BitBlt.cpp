#include "platform/BitBlt.h"

#include <algorithm>
#include <cstring>

namespace ostra {

void BitBlt(Bitmap &dst, int x, int y, int w, int h, const Bitmap &src, int sx, int sy)
{
    if (w <= 0 || h <= 0 || dst.Empty() || src.Empty()) return;
    // Clip against the source, then against the target, moving both origins together.
    auto clip = [&](int &d, int &s, int &len, int dlimit, int slimit) {
        if (s < 0) { d -= s; len += s; s = 0; }
        if (d < 0) { s -= d; len += d; d = 0; }
        len = std::min({len, slimit - s, dlimit - d});
    };
    clip(x, sx, w, dst.Width(), src.Width());
    clip(y, sy, h, dst.Height(), src.Height());
    if (w <= 0 || h <= 0) return;
    const size_t bytes = static_cast<size_t>(w) * 3;
    // Rows are walked bottom-up when copying downwards inside one bitmap, so no row is
    // overwritten before it is read; memmove covers overlap within a row.
    const bool backwards = (&dst == &src) && y > sy;
    for (int i = 0; i < h; ++i) {
        const int row = backwards ? h - 1 - i : i;
        std::memmove(dst.ScanLine(y + row) + static_cast<size_t>(x) * 3,
                     src.ScanLine(sy + row) + static_cast<size_t>(sx) * 3, bytes);
    }
}

} // namespace ostra
