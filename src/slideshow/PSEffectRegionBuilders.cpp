// Region builders shared by several clip-region effects.
#include "slideshow/PSEffectRegion.h"

#include "platform/Rounding.h"

#include <cmath>
#include <vector>

namespace ostra {

// Builds the strip wipe in two phases per axis, driven by hx for rows and vy for columns. While hx
// is at most W, 5-row bands every 10 rows grow to width h. Past W those bands are drawn full, and
// the 5-row gaps between them grow by hx - W, so the picture is covered when hx reaches 2W. In the
// first phase, kind values outside 1..5 add nothing.
void StripsRegion(RegionUnion &u, int hx, int vy, int W, int H, int kind, int type, int snap)
{
    // Row bands across the width.
    for (int i = hx > W ? 5 : 0; i < H + 5; i += 10) {
        // Starting i at 5 in the second phase puts [i - 5, i) on the rows the first phase drew: 0,
        // 10, 20 and so on.
        if (hx > W) {
            u.Add(TRect{0, i - 5, W, i}); // finished in the first phase
            // Kinds 1 and 4 grow the gap bands from the right edge, and kinds 2 and 5 from the
            // left. Kind 3 covered the gaps in the first phase, so here it adds only the full
            // bands.
            if (kind == 1 || kind == 4) u.Add(TRect{2 * W - hx, i, W, i + 5});
            else if (kind == 2 || kind == 5) u.Add(TRect{0, i, hx - W, i + 5});
            continue;
        }
        // Example: W = 800, snap = 20, hx = 785 gives 800 < 805, so h = 800 and the bands are full
        // one frame early.
        const int h = W < snap + hx ? W : hx; // the last frame before full width snaps to it
        switch (kind) {
        // Kinds 1 and 5 grow from the right, and 2 and 4 from the left. Together with the second
        // phase, kinds 4 and 5 switch sides. Kind 3 alternates sides between neighbouring 5-row
        // bands, so it reaches every row.
        case 1: case 5: u.Add(TRect{W - h, i, W, i + 5}); break;
        case 2: case 4: u.Add(TRect{0, i, h, i + 5}); break;
        case 3:
            u.Add(TRect{0, i + 5, h, i + 10});
            u.Add(TRect{W - h, i, W, i + 5});
            break;
        default: break;
        }
    }
    // Column bands down the height.
    for (int j = vy > H ? 5 : 0; j < W + 5; j += 10) {
        // Same phases and snapping as the rows, with vy, H and type in place of hx, W and kind.
        if (vy > H) {
            u.Add(TRect{j - 5, 0, j, H});
            if (type == 1 || type == 4) u.Add(TRect{j, 2 * H - vy, j + 5, H});
            else if (type == 2 || type == 5) u.Add(TRect{j, 0, j + 5, vy - H});
            continue;
        }
        const int v = H < snap + vy ? H : vy;
        switch (type) {
        case 1: case 5: u.Add(TRect{j, H - v, j + 5, H}); break;
        case 2: case 4: u.Add(TRect{j, 0, j + 5, v}); break;
        case 3:
            u.Add(TRect{j, H - v, j + 5, H});
            u.Add(TRect{j + 5, 0, j + 10, v});
            break;
        default: break;
        }
    }
}

namespace {

// One ragged band [lo, hi) of the moving axis: the spans along that axis for one mode.
// Returns up to two spans (a, b) along the moving axis.
struct TAxisSpans {
    int A0 = 0, B0 = 0, A1 = 0, B1 = 0;
};

// Returns spans that grow with reach along an axis of length size. Each moving end is jittered by
// the difference of two draws of rng.Random(c). Mode 1 grows from the far edge and mode 2 from the
// near edge. Mode 3 grows outward from the middle in two halves, and any other mode grows inward
// from both edges at half the reach each. Modes 1 and 2 leave the second span at 0..0 and draw two
// numbers where the others draw four, so the mode shifts the random sequence that follows.
TAxisSpans TornSpans(int reach, int size, int mode, int c, TEffectRandom &rng)
{
    TAxisSpans s;
    switch (mode) {
    case 1: {
        const int r1 = rng.Random(c), r2 = rng.Random(c);
        s.A0 = size - reach + r1 - r2, s.B0 = size;
        break;
    }
    case 2: {
        const int r1 = rng.Random(c), r2 = rng.Random(c);
        s.A0 = 0, s.B0 = reach + r1 - r2;
        break;
    }
    case 3: {
        const int r1 = rng.Random(c), r2 = rng.Random(c), r3 = rng.Random(c), r4 = rng.Random(c);
        s.A0 = (size - reach + r1 - r2) / 2, s.B0 = size / 2;
        s.A1 = size / 2, s.B1 = (size + reach + r3 - r4) / 2;
        break;
    }
    default: {
        const int r1 = rng.Random(c), r2 = rng.Random(c), r3 = rng.Random(c), r4 = rng.Random(c);
        s.A0 = size - (reach + r1 - r2) / 2, s.B0 = size;
        s.A1 = 0, s.B1 = (reach + r3 - r4) / 2;
        break;
    }
    }
    return s;
}

} // namespace

void TornStripsRegion(RegionUnion &u, int hx, int vy, int W, int H, int kind, int type, TEffectRandom &rng)
{
    if (kind != 0) {
        // Example: W = 700 gives (700 * 9362) >> 16 = 99. Once hx reaches W, c is 0.
        const int c = hx >= W ? 0 : ((W * 9362) >> 16) & 0xFFFF; // about W / 7
        for (int off = 0; off < H; off += 5) {
            // Bands start every 5 rows and are 5 + H % 5 tall. With H = 503 they overlap by 3
            // rows, and the last one, starting at 500, ends at 508.
            const int bottom = off + H % 5 + 5;
            // One call per band, so each band gets its own jitter and the edge comes out ragged.
            const TAxisSpans s = TornSpans(hx, W, kind, c, rng);
            u.Add(TRect{s.A0, off, s.B0, bottom});
            u.Add(TRect{s.A1, off, s.B1, bottom});
        }
    }
    if (type != 0) {
        const int c = vy >= H ? 0 : ((H * 9362) >> 16) & 0xFFFF;
        for (int off = 0; off < W; off += 5) {
            const int right = off + W % 5 + 5;
            const TAxisSpans s = TornSpans(vy, H, type, c, rng);
            u.Add(TRect{off, s.A0, right, s.B0});
            u.Add(TRect{off, s.A1, right, s.B1});
        }
    }
}

namespace {

// The spans along the moving axis for one spotted band: the solid part and the spots ahead.
template <typename AddSpan>
void SpotBand(int reach, int size, int mode, int g, int n, TEffectRandom &rng, AddSpan add)
{
    // The solid part grows from the far edge for mode 1 and from 0 for every other mode.
    if (mode == 1) add(size - reach, size);
    else add(0, reach);
    for (int m = n; m >= 1; --m) {
        // Cells in the nearer three quarters accept the draws 0 and 1. Cells in the farthest
        // quarter accept only 0.
        const int limit = m <= (3 * n) / 4 ? 1 : 0;
        if (rng.Random(m) > limit) continue;
        // Cell m lies m cells of width g beyond the solid edge. For mode 1 it ends g * (m - 1)
        // before size - reach; otherwise it starts g * (m - 1) after reach.
        if (mode == 1) add(size - reach - g * m, size - reach - g * m + g);
        else add(reach + g * (m - 1), reach + g * m);
    }
}

// f is about size / 10, and g is about f / 20 but never below 2. Example: size 1920 gives f = 192,
// g = 9, n = 21, and size 300 gives f = 30, g = 2, n = 15. Once reach reaches size, f = 0 and n =
// 0, so only the solid part is drawn.
void SpotSizes(int reach, int size, int &g, int &n)
{
    const int f = reach >= size ? 0 : ((size * 6554) >> 16) & 0xFFFF; // about a tenth
    g = f >= 40 ? ((f * 6554) >> 17) & 0xFFFF : 2;                    // about f / 20
    n = f / g;
}

} // namespace

void SpotStripsRegion(RegionUnion &u, int hx, int vy, int W, int H, int kind, int type, TEffectRandom &rng)
{
    int g = 0, n = 0;
    if (kind != 0) {
        SpotSizes(hx, W, g, n);
        // Bands are g tall and start every g / 2, so neighbours overlap by half. g is at least 2,
        // so the step is at least 1. Each band draws its own spots.
        for (int t = 0; t < H; t += g / 2)
            SpotBand(hx, W, kind, g, n, rng, [&](int a, int b) { u.Add(TRect{a, t, b, t + g}); });
    }
    if (type != 0) {
        // g and n are recomputed for the column axis from vy and H.
        SpotSizes(vy, H, g, n);
        for (int t = 0; t < W; t += g / 2)
            SpotBand(vy, H, type, g, n, rng, [&](int a, int b) { u.Add(TRect{t, a, t + g, b}); });
    }
}

// Polygon from the centre plus n points on the circle of radius r, at angles a0 + k * (a1 - a0) /
// n in radians for k = 0..n-1. The last point is therefore one step before a1. An n of 0 or less
// gives an empty region.
Region FanRegion(int cx, int cy, int r, double a0, double a1, int n)
{
    if (n <= 0) return {};
    std::vector<QPoint> pts;
    pts.reserve(static_cast<size_t>(n) + 1);
    pts.emplace_back(cx, cy);
    for (int k = 0; k < n; ++k) {
        const double a = a0 + k * (a1 - a0) / n;
        pts.emplace_back(cx + RoundToInt(r * std::cos(a)), cy + RoundToInt(r * std::sin(a)));
    }
    return Region::FromPolygon(pts);
}

Region TriangleRegion(int x1, int y1, int x2, int y2, int x3, int y3)
{
    return Region::FromPolygon({QPoint(x1, y1), QPoint(x2, y2), QPoint(x3, y3)});
}

Region PolygonRegion(std::initializer_list<int> coords)
{
    std::vector<QPoint> pts;
    const int *c = coords.begin();
    // Values are read as x, y pairs; an odd last value is ignored.
    for (size_t i = 0; i + 1 < coords.size(); i += 2) pts.emplace_back(c[i], c[i + 1]);
    return Region::FromPolygon(pts);
}

} // namespace ostra
