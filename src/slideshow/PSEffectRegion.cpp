// The regions of the 36 clip-region effects, one frame at a time.
#include "slideshow/PSEffectRegion.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace ostra {

// The extents are those of a picture placed at the origin; step and progress are kept beside them.
TEffectFrame MakeEffectFrame(int width, int height, int step, int progress)
{
    const TEffectExtents e = EffectExtents({0, 0, width, height}, step, progress);
    return {e.W, e.H, e.X, e.Y, e.D, step, progress};
}

// 13 to 37 and 39 to 49 make 36 numbers; 38, the push, copies instead.
bool IsRegionEffect(int number) { return (number >= 13 && number <= 37) || (number >= 39 && number <= 49); }

namespace {

using Rng = TEffectRandom;

Region Whole(const TEffectFrame &f) { return Region::FromRect({0, 0, f.W, f.H}); }

// The slats of "向对侧不规则闪入", whose period is the extent itself.
void FlashSlats(RegionUnion &u, const TEffectFrame &f, int d)
{
    // Slats repeat every X (or Y) pixels and are p percent of that wide, so both period and width
    // grow with progress: W 800, X 200, p 50 give slats [0, 100), [200, 300), [400, 500), [600,
    // 700).
    const int W = f.W, H = f.H, p = f.Progress;
    if (d < 2) {
        // A zero extent would keep at at 0 and never end the loop.
        if (f.X <= 0) return;
        const int w = (p * f.X) / 100;
        for (int k = 0;; ++k) {
            const int at = k * f.X;
            if (d == 0) {
                if (at >= W) break;
                u.Add(TRect{at, 0, at + w, H});
            } else {
                // From the right the slats hang from W - at, and the loop still runs while at
                // equals W.
                if (W - at < 0) break;
                u.Add(TRect{W - at - w, 0, W - at, H});
            }
        }
    } else {
        if (f.Y <= 0) return;
        const int h = (p * f.Y) / 100;
        for (int k = 0;; ++k) {
            const int at = k * f.Y;
            if (d == 2) {
                if (at >= H) break;
                u.Add(TRect{0, at, W, at + h});
            } else {
                if (H - at < 0) break;
                u.Add(TRect{0, H - at - h, W, H - at});
            }
        }
    }
}

// A grid of n + 1 by n + 1 shapes centred on multiples of (W / n, H / n).
template <typename Shape>
void Grid(const TEffectFrame &f, int n, Shape shape)
{
    // n must be at least 1; the callers clamp it. Shapes sit on every multiple of ws and hs from 0
    // to n of them, the last row and column first; W 800 and n 4 give centres at 0, 200, ..., 800.
    const int xs = f.X / n, ys = f.Y / n, ws = f.W / n, hs = f.H / n;
    for (int r = n; r >= 0; --r)
        for (int c = n; c >= 0; --c) shape(c * ws, r * hs, xs, ys);
}

// Centres of the circle and diamond patterns.
template <typename Shape>
void Cells(const TEffectFrame &f, Shape shape)
{
    // W 800 and H 600 give cell 61, centres at odd multiples of 61: seven across (up to 793) and
    // five down (up to 549).
    const int cell = std::min(f.W, f.H) / 10 + 1;
    for (int i = 0; 2 * i * cell < f.W; ++i)
        for (int j = 0; 2 * j * cell < f.H; ++j) shape((2 * i + 1) * cell, (2 * j + 1) * cell);
}

// The four wedges of "斜向十字交叉", combined by XOR onto g.
void Wedges(Region &g, const TEffectFrame &f, int gx, int fy)
{
    const int W = f.W, H = f.H, cx = W / 2, cy = H / 2;
    // Left and right wedges stand on an edge 2fy long and point gx inwards; top and bottom wedges
    // stand on 2gx and reach fy down or up. XOR makes overlaps cancel.
    g ^= TriangleRegion(0, cy - fy, gx, cy, 0, cy + fy);
    g ^= TriangleRegion(W, cy - fy, W - gx, cy, W, cy + fy);
    g ^= TriangleRegion(cx - gx, 0, cx, fy, cx + gx, 0);
    g ^= TriangleRegion(cx - gx, H, cx, H - fy, cx + gx, H);
}

} // namespace

Region EffectRegion(int number, const TEffectFrame &f, TEffectState &st)
{
    const int W = f.W, H = f.H, X = f.X, Y = f.Y, D = f.D, p = f.Progress;
    const int d = st.Direction, a = st.Axis;
    const int cx = W / 2, cy = H / 2;
    const TRect all{0, 0, W, H};
    // u gathers pieces by union and cuts them to the picture; g holds a shape built by XOR or
    // intersection and is added to u at the end.
    RegionUnion u(all);
    Region g;
    switch (number) {
    case 13: { // a rounded rectangle whose far side is a wide arc
        // The rectangle runs 5 pixels past the top and bottom and 2W behind the near side, so only
        // its far side, an arc of radius near 2W, shows; at X = W that side reaches 2W, past the
        // picture.
        if (d == 0) g = Region::FromRoundRect({-2 * W, -5, 2 * X, H + 5}, 2 * W, 2 * W);
        else if (d == 1) g = Region::FromRoundRect({W - 2 * X, -5, 3 * W, H + 5}, 2 * W, 2 * W);
        else if (d == 2) g = Region::FromRoundRect({-5, -2 * H, W + 5, 2 * Y}, 2 * H, 2 * H);
        else g = Region::FromRoundRect({-5, H - 2 * Y, W + 5, 3 * H}, 2 * H, 2 * H);
        break;
    }
    case 14: case 15: {
        // 14 grows from the named side; 15 turns back for the second phase.
        const int mode = number == 14 ? (d == 0 || d == 2 ? 1 : 2) : (d == 0 || d == 2 ? 4 : 5);
        if (d < 2) StripsRegion(u, 2 * X, 0, W, H, mode, 0, D);
        else StripsRegion(u, 0, 2 * Y, W, H, 0, mode, D);
        break;
    }
    case 16:
        if (a == 0) StripsRegion(u, X, 0, W, H, 3, 0, 0);
        else StripsRegion(u, 0, Y, W, H, 0, 3, 0);
        break;
    case 17: case 18: case 19: {
        int mode = number == 18 ? 3 : 4;
        if (number == 17) mode = (d == 0 || d == 2) ? 1 : 2;
        // 17 picks its mode and axis from Direction; 18 (centre) and 19 (both edges) take the axis
        // from Axis.
        const bool across = number == 17 ? d < 2 : a == 0;
        if (across) TornStripsRegion(u, X, 0, W, H, mode, 0, st.Rng);
        else TornStripsRegion(u, 0, Y, W, H, 0, mode, st.Rng);
        break;
    }
    case 20: // a rounded rectangle from a corner
        if (d == 0) g = Region::FromRoundRect({-2 * W, -2 * H, 2 * X, 2 * Y}, 2 * W, 2 * H);
        else if (d == 1) g = Region::FromRoundRect({W - 2 * X, -2 * H, 3 * W, 2 * Y}, 2 * W, 2 * H);
        else if (d == 2) g = Region::FromRoundRect({-2 * W, H - 2 * Y, 2 * X, 3 * H}, 2 * W, 2 * H);
        else g = Region::FromRoundRect({W - 2 * X, H - 2 * Y, 3 * W, 3 * H}, 2 * H, 2 * H);
        break;
    case 21:
        // A centred box 2X by 2Y whose corner ellipses are 9/10 of its size: X 100 makes it 200
        // wide with corners 180 wide.
        g = Region::FromRoundRect({cx - X, cy - Y, cx + X, cy + Y}, (9 * X) / 5, (9 * Y) / 5);
        break;
    case 22:
        g = Whole(f);
        // At X = 0 the rounded box is twice the picture and the XOR leaves nothing inside it; at X
        // = W it has no size and the whole picture shows.
        g ^= Region::FromRoundRect({X - cx, Y - cy, (3 * W) / 2 - X, (3 * H) / 2 - Y}, (9 * (W - X)) / 5,
                                   (9 * (H - Y)) / 5);
        break;
    case 23: g = PolygonRegion({cx - X, cy, cx, cy - Y, cx + X, cy, cx, cy + Y}); break;
    case 24:
        g = Whole(f);
        // The diamond's half-diagonals shrink from 2cx and 2cy, whose edges pass through the
        // picture's corners, to none.
        g ^= PolygonRegion({X - cx, cy, cx, Y - cy, 3 * cx - X, cy, cx, 3 * cy - Y});
        break;
    case 25: case 26: {
        // d picks the kind (bit 1) and the type (bit 0); 26 alternates like 15.
        const int k = (d & 2) ? 2 : 1, t = (d & 1) ? 2 : 1;
        const int kind = number == 25 ? k : k + 3, type = number == 25 ? t : t + 3;
        StripsRegion(u, 2 * X, 2 * Y, W, H, kind, type, D);
        break;
    }
    case 27: {
        static const int kModes[5][2] = {{1, 3}, {2, 3}, {3, 1}, {3, 2}, {3, 3}};
        const int v = st.Variant;
        if (v >= 0 && v <= 4) {
            StripsRegion(u, X, Y, W, H, kModes[v][0], kModes[v][1], v == 4 ? 0 : D);
        } else {
            // Variant 5, and any value outside 0 to 4, takes both corner-growing patterns at
            // double reach, and g keeps only what both cover.
            StripsRegion(u, 2 * X, 2 * Y, W, H, 1, 1, D);
            g = u.Take();
            StripsRegion(u, 2 * X, 2 * Y, W, H, 2, 2, D);
            g &= u.Take();
        }
        break;
    }
    case 28: TornStripsRegion(u, X, Y, W, H, (d & 2) ? 2 : 1, (d & 1) ? 2 : 1, st.Rng); break;
    case 29: {
        static const int kModes[4][2] = {{1, 3}, {2, 3}, {3, 1}, {3, 2}};
        TornStripsRegion(u, X, Y, W, H, kModes[d & 3][0], kModes[d & 3][1], st.Rng);
        break;
    }
    case 30: TornStripsRegion(u, X, Y, W, H, 3, 3, st.Rng); break;
    case 31: TornStripsRegion(u, X, Y, W, H, 4, 4, st.Rng); break;
    case 32: // a triangle on a corner with legs 2X and 2Y
        // The hypotenuse runs from (2X, 0) to (0, 2Y), so at X = W and Y = H it passes through the
        // far corner and covers the whole picture; direction 1 is top-right, 2 bottom-left, 3
        // bottom-right.
        if (d == 0) g = TriangleRegion(0, 0, 2 * X, 0, 0, 2 * Y);
        else if (d == 1) g = TriangleRegion(W, 0, W - 2 * X, 0, W, 2 * Y);
        else if (d == 2) g = TriangleRegion(0, H, 2 * X, H, 0, H - 2 * Y);
        else g = TriangleRegion(W, H, W - 2 * X, H, W, H - 2 * Y);
        break;
    case 33: // two triangles hinged on opposite edges
        if (a == 0) {
            // Each triangle has a whole edge as one leg; at X = W they are the two halves split by
            // a diagonal.
            u.Add(TriangleRegion(0, H, 0, 0, X, H));
            u.Add(TriangleRegion(W, H, W, 0, W - X, 0));
        } else {
            u.Add(TriangleRegion(W, 0, 0, 0, W, Y));
            u.Add(TriangleRegion(W, H, 0, H, 0, H - Y));
        }
        break;
    case 34: // each edge swept clockwise from a corner
        // Every triangle has its apex at the centre and a side that runs along one edge; at full
        // extent the four cover the picture.
        u.Add(TriangleRegion(0, 0, X, 0, cx, cy));
        u.Add(TriangleRegion(cx, cy, W, 0, W, Y));
        u.Add(TriangleRegion(W - X, H, cx, cy, W, H));
        u.Add(TriangleRegion(cx, cy, 0, H, 0, H - Y));
        break;
    case 35: {
        int n = D;
        // D 10 gives n 5; any D above 12 gives 6.
        if (n > 12) n = 6;
        else if (n > 1) n /= 2;
        if (n < 1) n = 1;
        Grid(f, n, [&](int x, int y, int xs, int ys) { u.Add(TriangleRegion(x - xs, y - ys, x + xs, y - ys, x - xs, y + ys)); });
        break;
    }
    case 36:
        if (d < 2) SpotStripsRegion(u, X, 0, W, H, d == 0 ? 1 : 2, 0, st.Rng);
        else SpotStripsRegion(u, 0, Y, W, H, 0, d == 2 ? 1 : 2, st.Rng);
        break;
    case 37: { // random squares; what earlier frames found stays on screen
        int n = D;
        if (n > 1) n /= 2;
        if (n < 1) n = 1;
        // Squares 2n wide on an n grid, so neighbours overlap, and each grid point draws once per
        // frame: 800 by 600 with n 5 draws 19200 times.
        for (int x = 0; x < W; x += n)
            for (int y = 0; y < H; y += n)
                if (st.Rng.Random(100) < p) u.Add(TRect{x - n, y - n, x + n, y + n});
        break;
    }
    case 39: {
        // W 800 and D 20 give a period of 40; p 25 makes each slat 10 wide.
        const int P = a == 1 ? (D > 0 ? H / D : 0) : (D > 0 ? W / D : 0);
        if (P <= 0) break;
        const int w = (p * P) / 100;
        if (a == 1)
            for (int k = 0; k * P < H; ++k) u.Add(TRect{0, k * P, W, k * P + w});
        else
            for (int k = 0; k * P < W; ++k) u.Add(TRect{k * P, 0, k * P + w, H});
        break;
    }
    case 40: FlashSlats(u, f, d); break;
    case 41: {
        int n = D;
        // D above 20 gives 10, otherwise half of D; the rectangles reach xs = X / n each way, so
        // at X = W neighbours meet.
        if (n > 20) n = 10;
        else if (n > 1) n /= 2;
        if (n < 1) n = 1;
        Grid(f, n, [&](int x, int y, int xs, int ys) { u.Add(TRect{x - xs, y - ys, x + xs, y + ys}); });
        break;
    }
    case 42: {
        // Circles two cells apart: at p 100 the radius is 1.5 cells, more than the 1.41 cells from
        // a centre to the farthest point between them; 800 by 600 gives cell 61 and q 92.
        const int cell = std::min(W, H) / 10 + 1, q = MulDiv(3 * cell, p, 200);
        if (q > 0) Cells(f, [&](int x, int y) { u.Add(Region::FromEllipse({x - q, y - q, x + q, y + q})); });
        break;
    }
    case 43: {
        // At p 100 the diamond reaches 2 cells, exactly the corner (cell, cell) between four
        // centres.
        const int cell = std::min(W, H) / 10 + 1, q = MulDiv(cell, p, 50);
        if (q > 0) Cells(f, [&](int x, int y) { u.Add(PolygonRegion({x - q, y, x, y - q, x + q, y, x, y + q})); });
        break;
    }
    case 44: {
        // The radius is the half-diagonal rounded up, so the rim reaches the picture's corners.
        const double r = std::ceil(std::sqrt(double(cx) * cx + double(cy) * cy));
        // Starting straight up, the sweep reaches 2 pi at p 100; Axis 0 turns clockwise, 1
        // counter-clockwise, and the rim has p points.
        const double start = -std::numbers::pi / 2, sweep = std::numbers::pi * p / 50;
        g = FanRegion(cx, cy, static_cast<int>(r), start, a == 0 ? start + sweep : start - sweep, p);
        break;
    }
    case 45: {
        // Slats opening from their centre lines, with the slats of effect 40.
        const int P = d < 2 ? (D > 0 ? H / D : 0) : (D > 0 ? W / D : 0);
        if (P > 0) {
            // Bands are centred at P / 2 + kP with half-thickness t; at p 100 they are P thick and
            // meet.
            const int t = (p * P) / 200;
            if (d < 2)
                for (int k = 0; P / 2 + k * P - t < H; ++k) u.Add(TRect{0, P / 2 + k * P - t, W, P / 2 + k * P + t});
            else
                for (int k = 0; P / 2 + k * P - t < W; ++k) u.Add(TRect{P / 2 + k * P - t, 0, P / 2 + k * P + t, H});
        }
        FlashSlats(u, f, d);
        break;
    }
    case 46:
        // Axis 0 grows the wedges; Axis 1 shows what lies outside wedges that shrink from half the
        // picture to nothing.
        if (a == 0) Wedges(g, f, X / 2, Y / 2);
        else {
            g = Whole(f);
            Wedges(g, f, (W - X) / 2, (H - Y) / 2);
        }
        break;
    case 47: // each edge swept counter-clockwise from a corner
        // Like 34 but each edge is swept from the other corner.
        u.Add(TriangleRegion(cx, cy, 0, 0, 0, Y));
        u.Add(TriangleRegion(cx, cy, 0, H, X, H));
        u.Add(TriangleRegion(cx, cy, W, H, W, H - Y));
        u.Add(TriangleRegion(cx, cy, W, 0, W - X, 0));
        break;
    case 48: { // a band with zigzag edges across the middle
        std::vector<QPoint> pts;
        pts.reserve(24);
        if (a == 1) {
            // S is a tenth of the height and the 12 points per side reach 11S, past the bottom;
            // 800 by 600 with p 50 and X 400 give T 80 and e 240, so the left edge zigzags between
            // 80 and 240 and the right between 560 and 720.
            const int T = W / 10, S = H / 10, e = MulDiv(T, p, 100) + X / 2;
            for (int k = 0; k <= 11; ++k) pts.emplace_back(cx + (k % 2 ? -T : T) - e, k * S);
            for (int k = 11; k >= 0; --k) pts.emplace_back(cx + (k % 2 ? -T : T) + e, k * S);
        } else {
            const int T = H / 10, S = W / 10, e = MulDiv(T, p, 100) + Y / 2;
            for (int k = 0; k <= 11; ++k) pts.emplace_back(k * S, cy + (k % 2 ? -T : T) - e);
            for (int k = 11; k >= 0; --k) pts.emplace_back(k * S, cy + (k % 2 ? -T : T) + e);
        }
        g = Region::FromPolygon(pts);
        break;
    }
    case 49:
        // The outer diamond grows past the picture while the inner one shrinks by the same X / 2,
        // and the XOR keeps the ring between them.
        g = PolygonRegion({-(X / 2), cy, cx, -(Y / 2), 2 * cx + X / 2, cy, cx, 2 * cy + Y / 2});
        g ^= PolygonRegion({X / 2, cy, cx, Y / 2, 2 * cx - X / 2, cy, cx, 2 * cy - Y / 2});
        break;
    // Numbers that are not region effects get an empty region.
    default: return {};
    }
    if (g.IsEmpty()) return u.Take();
    u.Add(g);
    return u.Take();
}

} // namespace ostra
