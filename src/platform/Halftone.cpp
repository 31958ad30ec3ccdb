#include "platform/Halftone.h"

#include "AreaResample.h"
#include "platform/StretchBlt.h"

#include <cstdint>
#include <utility>

namespace ostra {

void HalftoneStretch(Bitmap &dst, const TRect &dstRect, const Bitmap &src, const TRect &srcRect)
{
    if (dst.Empty() || src.Empty()) return;
    if (dstRect.Width() == 0 || dstRect.Height() == 0 || srcRect.Width() == 0 || srcRect.Height() == 0) return;
    const bool mirrorX = (dstRect.Width() < 0) != (srcRect.Width() < 0);
    const bool mirrorY = (dstRect.Height() < 0) != (srcRect.Height() < 0);
    TRect d = dstRect.Normalized();
    const TRect s0 = srcRect.Normalized();
    const TRect s = s0.Intersected({0, 0, src.Width(), src.Height()});
    if (s.IsEmpty()) return;
    if (s != s0) {
        // Keep the scale: the part of the target that showed the cut-off source goes too.
        const double fx = double(d.Width()) / s0.Width(), fy = double(d.Height()) / s0.Height();
        auto cut = [](int dStart, double f, int sStart0, int sStart, int sEnd, bool mirror, int dLen) {
            // Offsets of the kept source span inside the original one, as target offsets.
            int a = static_cast<int>((sStart - sStart0) * f + 0.5);
            int b = static_cast<int>((sEnd - sStart0) * f + 0.5);
            if (mirror) {
                const int na = dLen - b, nb = dLen - a;
                a = na;
                b = nb;
            }
            return std::pair<int, int>{dStart + a, dStart + b};
        };
        const auto [l, r] = cut(d.Left, fx, s0.Left, s.Left, s.Right, mirrorX, d.Width());
        const auto [t, b] = cut(d.Top, fy, s0.Top, s.Top, s.Bottom, mirrorY, d.Height());
        d = {l, t, r, b};
        if (d.IsEmpty()) return;
    }

    const bool inside = d.Left >= 0 && d.Top >= 0 && d.Right <= dst.Width() && d.Bottom <= dst.Height();
    const uint8_t *sp = src.ScanLine(s.Top) + static_cast<size_t>(s.Left) * 3;
    if (inside && !mirrorX && !mirrorY && &dst != &src) {
        AreaResample24(sp, s.Width(), s.Height(), src.Stride(), dst.ScanLine(d.Top) + static_cast<size_t>(d.Left) * 3,
                       d.Width(), d.Height(), dst.Stride());
        return;
    }
    // Resample into a temporary of the target's size, then place it with the mirroring and the
    // clipping of the plain copy (one to one, so no further sampling happens).
    Bitmap tmp;
    if (!tmp.SetSize(d.Width(), d.Height())) return;
    AreaResample24(sp, s.Width(), s.Height(), src.Stride(), tmp.Bits(), d.Width(), d.Height(), tmp.Stride());
    TRect from{0, 0, d.Width(), d.Height()};
    if (mirrorX) std::swap(from.Left, from.Right);
    if (mirrorY) std::swap(from.Top, from.Bottom);
    StretchBlt(dst, d, tmp, from);
}

} // namespace ostra
