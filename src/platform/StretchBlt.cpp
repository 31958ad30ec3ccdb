#include "platform/StretchBlt.h"

#include <cstring>
#include <vector>

namespace ostra {

namespace {

// For each of the `count` target pixels starting at target offset `first` (0-based within the
// target extent of length n), the source pixel (absolute), or -1 when it is outside [lo, hi).
void BuildMap(std::vector<int> &map, int first, int count, int n, int srcStart, int m, bool mirror, int lo, int hi)
{
    map.resize(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        int i = first + k;
        if (mirror) i = n - 1 - i;
        const long long s = srcStart + (2LL * i + 1) * m / (2LL * n);
        map[static_cast<size_t>(k)] = (s >= lo && s < hi) ? static_cast<int>(s) : -1;
    }
}

} // namespace

void StretchBlt(Bitmap &dst, const TRect &dstRect, const Bitmap &src, const TRect &srcRect, const TRect *clip)
{
    if (dst.Empty() || src.Empty()) return;
    const int dw = dstRect.Width(), dh = dstRect.Height();
    const int sw = srcRect.Width(), sh = srcRect.Height();
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
    const bool mirrorX = (dw < 0) != (sw < 0);
    const bool mirrorY = (dh < 0) != (sh < 0);
    const TRect d = dstRect.Normalized();
    const TRect s = srcRect.Normalized();

    TRect area = d.Intersected({0, 0, dst.Width(), dst.Height()});
    if (clip) area = area.Intersected(clip->Normalized());
    if (area.IsEmpty()) return;
    const TRect srcArea = s.Intersected({0, 0, src.Width(), src.Height()});
    if (srcArea.IsEmpty()) return;

    // Within one bitmap, read from a copy of the source area so that no pixel is read after it
    // was overwritten.
    const Bitmap *from = &src;
    int ox = 0, oy = 0;
    Bitmap copy;
    if (&dst == &src) {
        if (!copy.SetSize(srcArea.Width(), srcArea.Height())) return;
        for (int y = 0; y < srcArea.Height(); ++y)
            std::memcpy(copy.ScanLine(y), src.ScanLine(srcArea.Top + y) + static_cast<size_t>(srcArea.Left) * 3,
                        static_cast<size_t>(srcArea.Width()) * 3);
        from = &copy;
        ox = srcArea.Left;
        oy = srcArea.Top;
    }

    std::vector<int> xs, ys;
    BuildMap(xs, area.Left - d.Left, area.Width(), d.Width(), s.Left, s.Width(), mirrorX, srcArea.Left, srcArea.Right);
    BuildMap(ys, area.Top - d.Top, area.Height(), d.Height(), s.Top, s.Height(), mirrorY, srcArea.Top, srcArea.Bottom);

    // Equal widths without mirroring map one to one: each row is one memcpy when both ends are
    // inside the source (then every pixel between is).
    const bool straight = !mirrorX && s.Width() == d.Width() && xs.front() >= 0 && xs.back() >= 0;
    const int n = area.Width();
    for (int k = 0; k < area.Height(); ++k) {
        const int sy = ys[static_cast<size_t>(k)];
        if (sy < 0) continue;
        const uint8_t *srow = from->ScanLine(sy - oy);
        uint8_t *drow = dst.ScanLine(area.Top + k) + static_cast<size_t>(area.Left) * 3;
        if (straight) {
            std::memcpy(drow, srow + static_cast<size_t>(xs.front() - ox) * 3, static_cast<size_t>(n) * 3);
            continue;
        }
        for (int i = 0; i < n; ++i, drow += 3) {
            const int sx = xs[static_cast<size_t>(i)];
            if (sx < 0) continue;
            const uint8_t *p = srow + static_cast<size_t>(sx - ox) * 3;
            drow[0] = p[0];
            drow[1] = p[1];
            drow[2] = p[2];
        }
    }
}

} // namespace ostra
