// Every clip-region effect against an independent oracle: each effect's shapes are written out
// again here and rasterised pixel by pixel with plain point-in-shape tests (winding number for
// polygons, the ellipse inequality for ellipses and rounded corners, right and bottom edges
// exclusive), then compared with the span region the effect builds.
#include "slideshow/PSEffectRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <vector>

using namespace ostra;

namespace {

// ---- shapes and their pixels ----

struct Shape {
    // Rect and RoundRect use the L, T, R, B corners (in either order) and the EW, EH corner
    // ellipse size; Poly uses only Pts.
    enum Kind { Rect, RoundRect, Poly } K = Rect;
    int L = 0, T = 0, R = 0, B = 0, EW = 0, EH = 0;
    std::vector<std::pair<long long, long long>> Pts;
};

// Rc, Rr, El, Pg and Tri build shapes. El is a rounded rectangle whose corner ellipse is as large
// as the box, which makes the whole shape an ellipse.
Shape Rc(int l, int t, int r, int b) { return {Shape::Rect, l, t, r, b, 0, 0, {}}; }
Shape Rr(int l, int t, int r, int b, int ew, int eh) { return {Shape::RoundRect, l, t, r, b, ew, eh, {}}; }
Shape El(int l, int t, int r, int b) { return Rr(l, t, r, b, r - l, b - t); }
Shape Pg(std::vector<std::pair<long long, long long>> pts) { return {Shape::Poly, 0, 0, 0, 0, 0, 0, std::move(pts)}; }
Shape Tri(int x1, int y1, int x2, int y2, int x3, int y3) { return Pg({{x1, y1}, {x2, y2}, {x3, y3}}); }

// Edge lets the comparison skip pixels whose rounding in the effect could go either way.
enum class In { No, Yes, Edge }; // Edge: the centre lies on a curved boundary (either answer is right)

// Winding number of the centre (x + 1/2, y + 1/2), in doubled integer coordinates: an edge that
// crosses the centre's row counts when it passes at or left of the centre.
int Winding(const std::vector<std::pair<long long, long long>> &pts, int x, int y)
{
    // Doubling every coordinate puts the pixel centre on integers, so the whole test stays exact
    // in integer arithmetic.
    const long long X = 2LL * x + 1, Y = 2LL * y + 1;
    int w = 0;
    for (size_t k = 0; k < pts.size(); ++k) {
        const long long x0 = 2 * pts[k].first, y0 = 2 * pts[k].second;
        const long long x1 = 2 * pts[(k + 1) % pts.size()].first, y1 = 2 * pts[(k + 1) % pts.size()].second;
        // Horizontal edges never cross a row and are skipped.
        if (y0 == y1) continue;
        const bool down = y1 > y0;
        // The edge's y range is half-open, so a vertex shared by two edges is counted once.
        if (Y < std::min(y0, y1) || Y >= std::max(y0, y1)) continue;
        // crossing x = x0 + (Y - y0) (x1 - x0) / (y1 - y0); at or left of X?
        const long long num = x0 * (y1 - y0) + (Y - y0) * (x1 - x0), den = y1 - y0;
        // Compares the crossing with X by cross-multiplying, flipping the test when den is
        // negative. For the edge (0,0)-(0,10) and pixel (0,0): num = 0 and den = 20, so 0 <= 20
        // holds and the pixel counts. At pixel (-1,0), X = -1 and 0 <= -20 fails. A left edge is
        // therefore inclusive and a right edge exclusive.
        const bool leftOf = den > 0 ? num <= X * den : num >= X * den;
        if (leftOf) w += down ? 1 : -1;
    }
    return w;
}

In Inside(const Shape &s, int x, int y)
{
    if (s.K == Shape::Poly) return Winding(s.Pts, x, y) != 0 ? In::Yes : In::No;
    // Corners may come in either order (effects pass boxes like -2W..2X), so they are sorted
    // first.
    const int l = std::min(s.L, s.R), r = std::max(s.L, s.R), t = std::min(s.T, s.B), b = std::max(s.T, s.B);
    if (x < l || x >= r || y < t || y >= b) return In::No;
    if (s.K == Shape::Rect) return In::Yes;
    // The corner ellipse is clamped to the box and halved into radii; a zero radius leaves a plain
    // rectangle.
    const double rx = std::min(std::abs(double(s.EW)), double(r - l)) / 2, ry = std::min(std::abs(double(s.EH)), double(b - t)) / 2;
    if (rx <= 0 || ry <= 0) return In::Yes;
    const double xc = x + 0.5, yc = y + 0.5;
    const bool cornerX = xc < l + rx || xc > r - rx, cornerY = yc < t + ry || yc > b - ry;
    // Only a pixel inside a corner zone on both axes is tested against the ellipse.
    if (!cornerX || !cornerY) return In::Yes;
    const double ex = xc < l + rx ? l + rx : r - rx, ey = yc < t + ry ? t + ry : b - ry;
    // Example: El(0, 0, 10, 10) has rx = ry = 5. Pixel (0,0) gives 4.5²/25 + 4.5²/25 - 1 = 0.62,
    // so it is out. Pixel (4,0) gives 0.5²/25 + 4.5²/25 - 1 = -0.18, so it is in.
    const double f = (xc - ex) * (xc - ex) / (rx * rx) + (yc - ey) * (yc - ey) / (ry * ry) - 1;
    if (std::abs(f) < 1e-9) return In::Edge;
    return f < 0 ? In::Yes : In::No;
}

// A region as groups of shapes: each group is the union of its shapes, and the groups are folded
// left to right with their operation (the first group's is ignored).
enum class Op { Or, And, Xor };
struct Group {
    Op O = Op::Or;
    std::vector<Shape> Shapes;
};

// The oracle's mask: 0 out, 1 in, 2 either.
std::vector<uint8_t> Rasterise(const std::vector<Group> &groups, int W, int H)
{
    // acc holds the result of the groups folded so far; m holds the current group's union.
    std::vector<uint8_t> acc(size_t(W) * H, 0);
    bool first = true;
    for (const Group &g : groups) {
        std::vector<uint8_t> m(size_t(W) * H, 0);
        for (const Shape &s : g.Shapes) {
            // Only the shape's bounding box can hold its pixels.
            long long l = std::min(s.L, s.R), t = std::min(s.T, s.B), r = std::max(s.L, s.R), b = std::max(s.T, s.B);
            if (s.K == Shape::Poly) {
                l = t = LLONG_MAX, r = b = LLONG_MIN;
                for (auto [px, py] : s.Pts) l = std::min(l, px), r = std::max(r, px), t = std::min(t, py), b = std::max(b, py);
            }
            // Clamping the box to the picture keeps the writes in range and skips off-picture work
            // for shapes that extend far outside, such as the -2W boxes.
            const int x0 = int(std::clamp<long long>(l, 0, W)), x1 = int(std::clamp<long long>(r, 0, W));
            const int y0 = int(std::clamp<long long>(t, 0, H)), y1 = int(std::clamp<long long>(b, 0, H));
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    uint8_t &v = m[size_t(y) * W + x];
                    // Once any shape of the group holds a pixel, it stays in. An Edge value can
                    // still be raised to 1 by a later shape, but never lowered.
                    if (v == 1) continue;
                    const In i = Inside(s, x, y);
                    if (i == In::Yes) v = 1;
                    else if (i == In::Edge) v = 2;
                }
        }
        for (size_t k = 0; k < m.size(); ++k) {
            const uint8_t a = acc[k], b = m[k];
            // A 2 on either side stays 2 under every operation, so uncertainty is never resolved
            // by Or, And or Xor.
            if (first) acc[k] = b;
            else if (a == 2 || b == 2) acc[k] = 2;
            else if (g.O == Op::Or) acc[k] = a | b;
            else if (g.O == Op::And) acc[k] = a & b;
            else acc[k] = a ^ b;
        }
        first = false;
    }
    return acc;
}

// ---- the effects, written out again ----

struct F {
    // Filled in CheckOne from the effect's extents: a is d >> 1 and v is the variant.
    int W, H, X, Y, D, s, p, d, a, v;
};

void Strips(std::vector<Shape> &o, int hx, int vy, int W, int H, int kind, int type, int snap)
{
    // Past the width, every other band (rows i - 5 to i) is full and the rest grow from one side
    // by hx - W. Mode 1 keeps the right side and mode 2 the left. Mode 4 switches from left to
    // right, and mode 5 from right to left.
    if (hx > W) {
        for (int i = 5; i < H + 5; i += 10) {
            o.push_back(Rc(0, i - 5, W, i));
            if (kind == 1 || kind == 4) o.push_back(Rc(2 * W - hx, i, W, i + 5));
            if (kind == 2 || kind == 5) o.push_back(Rc(0, i, hx - W, i + 5));
        }
    } else {
        // Snapping: when the reach comes within snap of the width, it jumps to full width. For
        // example, with 1920 wide, hx = 1882 and snap 64, 1946 > 1920 gives h = 1920.
        const int h = snap + hx > W ? W : hx;
        // The loop runs to H + 5 so that a cut last band is still drawn.
        for (int i = 0; i < H + 5; i += 10) {
            if (kind == 1 || kind == 5) o.push_back(Rc(W - h, i, W, i + 5));
            if (kind == 2 || kind == 4) o.push_back(Rc(0, i, h, i + 5));
            // Mode 3 alternates sides band by band.
            if (kind == 3) { o.push_back(Rc(0, i + 5, h, i + 10)); o.push_back(Rc(W - h, i, W, i + 5)); }
        }
    }
    if (vy > H) {
        for (int j = 5; j < W + 5; j += 10) {
            o.push_back(Rc(j - 5, 0, j, H));
            if (type == 1 || type == 4) o.push_back(Rc(j, 2 * H - vy, j + 5, H));
            if (type == 2 || type == 5) o.push_back(Rc(j, 0, j + 5, vy - H));
        }
    } else {
        const int v = snap + vy > H ? H : vy;
        for (int j = 0; j < W + 5; j += 10) {
            if (type == 1 || type == 5) o.push_back(Rc(j, H - v, j + 5, H));
            if (type == 2 || type == 4) o.push_back(Rc(j, 0, j + 5, v));
            if (type == 3) { o.push_back(Rc(j, H - v, j + 5, H)); o.push_back(Rc(j + 5, 0, j + 10, v)); }
        }
    }
}

// Torn bands: (lo, hi) pairs along the moving axis, r1..r4 drawn in order.
void Torn(std::vector<Shape> &o, int hx, int vy, int W, int H, int kind, int type, TEffectRandom &rng)
{
    // The draws happen in the order r1, r2, then r3, r4 only for modes 3 and 4. The effect must
    // draw the same count in the same order for the seeds to stay in step. Mode 3 grows from the
    // middle outward, and mode 4 from both ends inward, each by half the reach.
    auto spans = [&rng](int reach, int size, int mode, int c, std::vector<std::pair<int, int>> &out) {
        const int r1 = rng.Random(c), r2 = rng.Random(c);
        if (mode == 1) { out.push_back({size - reach + r1 - r2, size}); return; }
        if (mode == 2) { out.push_back({0, reach + r1 - r2}); return; }
        const int r3 = rng.Random(c), r4 = rng.Random(c);
        if (mode == 3) {
            out.push_back({(size - reach + r1 - r2) / 2, size / 2});
            out.push_back({size / 2, (size + reach + r3 - r4) / 2});
        } else {
            out.push_back({size - (reach + r1 - r2) / 2, size});
            out.push_back({0, (reach + r3 - r4) / 2});
        }
    };
    if (kind) {
        // c is W × 9362 >> 16, about a seventh of the width (14 for W = 101). It drops to 0 once
        // the reach covers the width, but the draws continue.
        const int c = hx < W ? ((W * 9362) >> 16) & 0xffff : 0;
        for (int off = 0; off < H; off += 5) {
            std::vector<std::pair<int, int>> sp;
            spans(hx, W, kind, c, sp);
            // Each band is 5 + H % 5 rows tall, so it overlaps the next by H % 5. The last one
            // reaches the bottom edge or past it.
            for (auto [lo, hi] : sp) o.push_back(Rc(lo, off, hi, off + H % 5 + 5));
        }
    }
    if (type) {
        const int c = vy < H ? ((H * 9362) >> 16) & 0xffff : 0;
        for (int off = 0; off < W; off += 5) {
            std::vector<std::pair<int, int>> sp;
            spans(vy, H, type, c, sp);
            for (auto [lo, hi] : sp) o.push_back(Rc(off, lo, off + W % 5 + 5, hi));
        }
    }
}

void Spots(std::vector<Shape> &o, int hx, int vy, int W, int H, int kind, int type, TEffectRandom &rng)
{
    for (int part = 0; part < 2; ++part) {
        const int mode = part == 0 ? kind : type;
        if (!mode) continue;
        const int size = part == 0 ? W : H, across = part == 0 ? H : W, reach = part == 0 ? hx : vy;
        // f is about a tenth of the side while the reach is short of it, and 0 after, which makes
        // n = 0 and removes all draws. g is 2 unless f reaches 40; then it is about f / 20 and
        // never below 2, so the step g / 2 is at least 1.
        const int f = reach < size ? ((size * 6554) >> 16) & 0xffff : 0;
        const int g = f >= 40 ? ((f * 6554) >> 17) & 0xffff : 2, n = f / g;
        auto add = [&](int lo, int hi, int t) {
            o.push_back(part == 0 ? Rc(lo, t, hi, t + g) : Rc(t, lo, t + g, hi));
        };
        // Strips advance by half their thickness, so consecutive strips overlap.
        for (int t = 0; t < across; t += g / 2) {
            if (mode == 1) add(size - reach, size, t);
            else add(0, reach, t);
            // One draw for each m from n down to 1. The spot m cells beyond the edge is kept when
            // the draw is at most 1, but only at most 0 for m above 3n / 4, so the farther spots
            // need the stricter draw.
            for (int m = n; m > 0; --m)
                if (rng.Random(m) <= (m <= 3 * n / 4 ? 1 : 0)) {
                    if (mode == 1) add(size - reach - g * m, size - reach - g * m + g, t);
                    else add(reach + g * (m - 1), reach + g * m, t);
                }
        }
    }
}

void Flash(std::vector<Shape> &o, const F &f, int d)
{
    // Each period of X (or Y) starts with a filled part p% as wide. d = 1 and 3 count periods back
    // from the far edge, down to k × X = W.
    const int w = f.p * f.X / 100, h = f.p * f.Y / 100;
    if (d == 0 && f.X > 0) for (int k = 0; k * f.X < f.W; ++k) o.push_back(Rc(k * f.X, 0, k * f.X + w, f.H));
    if (d == 1 && f.X > 0) for (int k = 0; f.W - k * f.X >= 0; ++k) o.push_back(Rc(f.W - k * f.X - w, 0, f.W - k * f.X, f.H));
    if (d == 2 && f.Y > 0) for (int k = 0; k * f.Y < f.H; ++k) o.push_back(Rc(0, k * f.Y, f.W, k * f.Y + h));
    if (d == 3 && f.Y > 0) for (int k = 0; f.H - k * f.Y >= 0; ++k) o.push_back(Rc(0, f.H - k * f.Y - h, f.W, f.H - k * f.Y));
}

std::vector<Group> Oracle(int n, const F &f, TEffectRandom &rng)
{
    // cx and cy are the picture centre. d chooses among four shape sets, and a (d >> 1) chooses
    // one of two.
    const int W = f.W, H = f.H, X = f.X, Y = f.Y, D = f.D, p = f.p, d = f.d, a = f.a, cx = W / 2, cy = H / 2;
    // Shapes go into group 0. xorWith appends a group that toggles the pixels it covers.
    std::vector<Group> g(1);
    auto &o = g[0].Shapes;
    auto xorWith = [&](std::vector<Shape> shapes) { g.push_back({Op::Xor, std::move(shapes)}); };
    switch (n) {
    case 13: {
        // Rounded boxes whose corner ellipses are as large as the picture sweep in from each side.
        // Their near edge sits at 2X or 2Y.
        const Shape s[4] = {Rr(-2 * W, -5, 2 * X, H + 5, 2 * W, 2 * W), Rr(W - 2 * X, -5, 3 * W, H + 5, 2 * W, 2 * W),
                            Rr(-5, -2 * H, W + 5, 2 * Y, 2 * H, 2 * H), Rr(-5, H - 2 * Y, W + 5, 3 * H, 2 * H, 2 * H)};
        o.push_back(s[d]);
        break;
    }
    case 14: {
        const int k[4][2] = {{1, 0}, {2, 0}, {0, 1}, {0, 2}};
        Strips(o, d < 2 ? 2 * X : 0, d < 2 ? 0 : 2 * Y, W, H, k[d][0], k[d][1], D);
        break;
    }
    case 15: {
        const int k[4][2] = {{4, 0}, {5, 0}, {0, 4}, {0, 5}};
        Strips(o, d < 2 ? 2 * X : 0, d < 2 ? 0 : 2 * Y, W, H, k[d][0], k[d][1], D);
        break;
    }
    // Both sides with no snap, and a reach of X rather than 2X.
    case 16: Strips(o, a == 0 ? X : 0, a == 0 ? 0 : Y, W, H, a == 0 ? 3 : 0, a == 0 ? 0 : 3, 0); break;
    case 17: {
        const int k[4][2] = {{1, 0}, {2, 0}, {0, 1}, {0, 2}};
        Torn(o, d < 2 ? X : 0, d < 2 ? 0 : Y, W, H, k[d][0], k[d][1], rng);
        break;
    }
    case 18: Torn(o, a == 0 ? X : 0, a == 0 ? 0 : Y, W, H, a == 0 ? 3 : 0, a == 0 ? 0 : 3, rng); break;
    case 19: Torn(o, a == 0 ? X : 0, a == 0 ? 0 : Y, W, H, a == 0 ? 4 : 0, a == 0 ? 0 : 4, rng); break;
    case 20: {
        // The same sweep from each corner, with the curved edge at 2X, 2Y.
        const Shape s[4] = {Rr(-2 * W, -2 * H, 2 * X, 2 * Y, 2 * W, 2 * H), Rr(W - 2 * X, -2 * H, 3 * W, 2 * Y, 2 * W, 2 * H),
                            Rr(-2 * W, H - 2 * Y, 2 * X, 3 * H, 2 * W, 2 * H), Rr(W - 2 * X, H - 2 * Y, 3 * W, 3 * H, 2 * H, 2 * H)};
        o.push_back(s[d]);
        break;
    }
    case 21: o.push_back(Rr(cx - X, cy - Y, cx + X, cy + Y, 9 * X / 5, 9 * Y / 5)); break;
    case 22:
        o.push_back(Rc(0, 0, W, H));
        // The whole frame toggled by a centred rounded box. At X = 0 the box covers all of it,
        // leaving nothing. At X = W it collapses to the centre, so the frame shows whole.
        xorWith({Rr(X - cx, Y - cy, 3 * W / 2 - X, 3 * H / 2 - Y, 9 * (W - X) / 5, 9 * (H - Y) / 5)});
        break;
    case 23: o.push_back(Pg({{cx - X, cy}, {cx, cy - Y}, {cx + X, cy}, {cx, cy + Y}})); break;
    case 24:
        o.push_back(Rc(0, 0, W, H));
        // The same with a diamond, which shrinks from beyond the frame to a point.
        xorWith({Pg({{X - cx, cy}, {cx, Y - cy}, {3 * cx - X, cy}, {cx, 3 * cy - Y}})});
        break;
    case 25: case 26: {
        const int k25[4][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}}, k26[4][2] = {{4, 4}, {4, 5}, {5, 4}, {5, 5}};
        const auto &k = n == 25 ? k25 : k26;
        Strips(o, 2 * X, 2 * Y, W, H, k[d][0], k[d][1], D);
        break;
    }
    case 27: {
        const int k[5][2] = {{1, 3}, {2, 3}, {3, 1}, {3, 2}, {3, 3}};
        // Variants 0 to 3 pair a one-sided mode with mode 3 on the other axis. Variant 4 uses mode
        // 3 on both axes without snapping. Variant 5 intersects the two one-sided strip sets.
        if (f.v < 5) Strips(o, X, Y, W, H, k[f.v][0], k[f.v][1], f.v == 4 ? 0 : D);
        else {
            Strips(o, 2 * X, 2 * Y, W, H, 1, 1, D);
            g.push_back({Op::And, {}});
            Strips(g[1].Shapes, 2 * X, 2 * Y, W, H, 2, 2, D);
        }
        break;
    }
    case 28: { const int k[4][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}}; Torn(o, X, Y, W, H, k[d][0], k[d][1], rng); break; }
    case 29: { const int k[4][2] = {{1, 3}, {2, 3}, {3, 1}, {3, 2}}; Torn(o, X, Y, W, H, k[d][0], k[d][1], rng); break; }
    case 30: Torn(o, X, Y, W, H, 3, 3, rng); break;
    case 31: Torn(o, X, Y, W, H, 4, 4, rng); break;
    case 32: {
        // A triangle from each corner, with legs of 2X and 2Y.
        const Shape s[4] = {Tri(0, 0, 2 * X, 0, 0, 2 * Y), Tri(W, 0, W - 2 * X, 0, W, 2 * Y), Tri(0, H, 2 * X, H, 0, H - 2 * Y),
                            Tri(W, H, W - 2 * X, H, W, H - 2 * Y)};
        o.push_back(s[d]);
        break;
    }
    case 33:
        if (a == 0) { o.push_back(Tri(0, H, 0, 0, X, H)); o.push_back(Tri(W, H, W, 0, W - X, 0)); }
        else { o.push_back(Tri(W, 0, 0, 0, W, Y)); o.push_back(Tri(W, H, 0, H, 0, H - Y)); }
        break;
    case 34:
        // Four triangles spinning about the centre, each with a base of X or Y on a different
        // edge.
        o = {Tri(0, 0, X, 0, cx, cy), Tri(cx, cy, W, 0, W, Y), Tri(W - X, H, cx, cy, W, H), Tri(cx, cy, 0, H, 0, H - Y)};
        break;
    case 35: case 41: {
        int m = D;
        // The grid count is D halved and capped: at most 6 for 35, at most 10 for 41, and never
        // below 1. Each of the (m + 1)² grid points carries a right triangle or a box 2X/m wide.
        if (n == 35) m = m > 12 ? 6 : (m > 1 ? m / 2 : m);
        else m = m > 20 ? 10 : (m > 1 ? m / 2 : m);
        m = std::max(m, 1);
        const int x1 = X / m, y1 = Y / m, w1 = W / m, h1 = H / m;
        for (int r = 0; r <= m; ++r)
            for (int c = 0; c <= m; ++c)
                o.push_back(n == 35 ? Tri(c * w1 - x1, r * h1 - y1, c * w1 + x1, r * h1 - y1, c * w1 - x1, r * h1 + y1)
                                    : Rc(c * w1 - x1, r * h1 - y1, c * w1 + x1, r * h1 + y1));
        break;
    }
    case 36: {
        const int k[4][2] = {{1, 0}, {2, 0}, {0, 1}, {0, 2}};
        Spots(o, d < 2 ? X : 0, d < 2 ? 0 : Y, W, H, k[d][0], k[d][1], rng);
        break;
    }
    case 37: {
        // Squares 2m wide centred on a grid of step m. The draws go column by column, one per grid
        // point, and a square is kept when its draw is below p.
        const int m = std::max(D > 1 ? D / 2 : D, 1);
        for (int x = 0; x < W; x += m)
            for (int y = 0; y < H; y += m)
                if (rng.Random(100) < p) o.push_back(Rc(x - m, y - m, x + m, y + m));
        break;
    }
    case 39: {
        // P is the side divided by D; each period of P starts with a stripe p% as wide.
        const int P = D > 0 ? (a == 1 ? H : W) / D : 0;
        for (int k = 0; P > 0 && k * P < (a == 1 ? H : W); ++k)
            o.push_back(a == 1 ? Rc(0, k * P, W, k * P + p * P / 100) : Rc(k * P, 0, k * P + p * P / 100, H));
        break;
    }
    case 40: Flash(o, f, d); break;
    case 42: case 43: {
        const int cell = std::min(W, H) / 10 + 1;
        // Cells are min(W, H) / 10 + 1 wide, and shapes sit on the centres of every other cell.
        // For 101 × 61 at p = 50: cell 7, q = MulDiv(21, 50, 200) = 5 for circles and MulDiv(7,
        // 50, 50) = 7 for diamonds.
        const int q = n == 42 ? MulDiv(3 * cell, p, 200) : MulDiv(cell, p, 50);
        for (int i = 0; 2 * i * cell < W; ++i)
            for (int j = 0; 2 * j * cell < H; ++j) {
                const int x = (2 * i + 1) * cell, y = (2 * j + 1) * cell;
                if (q > 0) o.push_back(n == 42 ? El(x - q, y - q, x + q, y + q) : Pg({{x - q, y}, {x, y - q}, {x + q, y}, {x, y + q}}));
            }
        break;
    }
    case 44: {
        // The rim radius is at least the half-diagonal, so the chords reach every corner.
        const int r = static_cast<int>(std::ceil(std::hypot(double(cx), double(cy))));
        std::vector<std::pair<long long, long long>> pts{{cx, cy}};
        // p points span p - 1 steps of 3.6 degrees: 86.4 degrees at p = 25. At p = 1 the polygon
        // degenerates to a segment and holds nothing.
        for (int k = 0; k < p; ++k) {
            // k rim points pi/50 apart, clockwise from straight up for a = 0
            const double ang = -std::numbers::pi / 2 + (a == 0 ? 1 : -1) * k * std::numbers::pi / 50;
            pts.push_back({cx + std::llrint(r * std::cos(ang)), cy + std::llrint(r * std::sin(ang))});
        }
        o.push_back(Pg(pts));
        break;
    }
    case 45: {
        // Bands centred mid-period, with half-width t = p × P / 200, growing until they meet at p
        // = 100. Flash then adds its strips on top.
        const int P = D > 0 ? (d < 2 ? H : W) / D : 0, t = p * P / 200;
        for (int k = 0; P > 0 && P / 2 + k * P - t < (d < 2 ? H : W); ++k) {
            const int lo = P / 2 + k * P - t, hi = P / 2 + k * P + t;
            o.push_back(d < 2 ? Rc(0, lo, W, hi) : Rc(lo, 0, hi, H));
        }
        Flash(o, f, d);
        break;
    }
    case 46: {
        // For a = 0, the wedges grow with X and Y. For a = 1, they shrink from half the picture
        // and toggle a full frame, so the region is the frame minus the wedges.
        const int gx = a == 0 ? X / 2 : (W - X) / 2, fy = a == 0 ? Y / 2 : (H - Y) / 2;
        const Shape w[4] = {Tri(0, cy - fy, gx, cy, 0, cy + fy), Tri(W, cy - fy, W - gx, cy, W, cy + fy),
                            Tri(cx - gx, 0, cx, fy, cx + gx, 0), Tri(cx - gx, H, cx, H - fy, cx + gx, H)};
        if (a == 0) o.push_back(w[0]);
        else { o.push_back(Rc(0, 0, W, H)); xorWith({w[0]}); }
        for (int k = 1; k < 4; ++k) xorWith({w[k]});
        break;
    }
    case 47:
        // Four triangles from the centre to the corners, each opening by X or Y along an edge.
        o = {Tri(cx, cy, 0, 0, 0, Y), Tri(cx, cy, 0, H, X, H), Tri(cx, cy, W, H, W, H - Y), Tri(cx, cy, W, 0, W - X, 0)};
        break;
    case 48: {
        const bool vertical = a == 1;
        // A zigzag band 2e thick, across the picture at its middle. Its teeth are T deep and S
        // apart, over 12 points on each edge.
        const int T = (vertical ? W : H) / 10, S = (vertical ? H : W) / 10, e = MulDiv(T, p, 100) + (vertical ? X : Y) / 2;
        const int c = vertical ? cx : cy;
        std::vector<std::pair<long long, long long>> pts;
        for (int k = 0; k < 12; ++k) { // the near edge out, zigzagging by T
            const int across = c + (k % 2 == 0 ? T : -T) - e;
            pts.push_back(vertical ? std::pair<long long, long long>{across, k * S} : std::pair<long long, long long>{k * S, across});
        }
        for (int k = 11; k >= 0; --k) { // the far edge back
            const int across = c + (k % 2 == 0 ? T : -T) + e;
            pts.push_back(vertical ? std::pair<long long, long long>{across, k * S} : std::pair<long long, long long>{k * S, across});
        }
        o.push_back(Pg(pts));
        break;
    }
    case 49:
        // An outer diamond grown by half of X and Y beyond the frame, toggled by an inner one
        // inset by the same, leaves a diamond ring.
        o.push_back(Pg({{-(X / 2), cy}, {cx, -(Y / 2)}, {2 * cx + X / 2, cy}, {cx, 2 * cy + Y / 2}}));
        xorWith({Pg({{X / 2, cy}, {cx, Y / 2}, {2 * cx - X / 2, cy}, {cx, 2 * cy - Y / 2}})});
        break;
    // Effects with no case give an empty region.
    default: break;
    }
    return g;
}

struct Size {
    int W, H;
};

long long CheckOne(int n, Size size, int p, int d, int v, long long &edges)
{
    const TEffectExtents e = EffectExtents({0, 0, size.W, size.H}, 3, p);
    const F f{e.W, e.H, e.X, e.Y, e.D, 3, p, d, d >> 1, v};
    // The seed depends on p and d, and both the effect and the oracle start from it.
    const uint32_t seed = 1000u * static_cast<uint32_t>(p) + static_cast<uint32_t>(d);
    TEffectState st;
    st.Direction = d, st.Axis = d >> 1, st.Variant = v;
    st.Rng.SetSeed(seed);
    const Region got = EffectRegion(n, {e.W, e.H, e.X, e.Y, e.D, 3, p}, st);
    TEffectRandom rng(seed);
    const std::vector<uint8_t> want = Rasterise(Oracle(n, f, rng), size.W, size.H);
    // The final seeds match only when both sides drew equally often.
    EXPECT_EQ(st.Rng.Seed(), rng.Seed()) << "effect " << n << ": random draws differ in number";
    int bad = 0;
    for (int y = 0; y < size.H; ++y)
        for (int x = 0; x < size.W; ++x) {
            const uint8_t w = want[size_t(y) * size.W + x];
            // Pixels on a curved edge are counted, not compared.
            if (w == 2) { ++edges; continue; }
            // bad is counted only on a mismatch, so at most three failures per case are printed.
            if ((w == 1) != got.Contains(x, y) && bad++ < 3)
                ADD_FAILURE() << "effect " << n << " " << size.W << "x" << size.H << " p=" << p << " d=" << d
                              << " v=" << v << ": pixel (" << x << ", " << y << ") is " << (w ? "in" : "out")
                              << " of the shape but " << (w ? "missing from" : "in") << " the region";
        }
    // Nothing outside the picture.
    const TRect b = got.Bounds();
    if (!got.IsEmpty()) { EXPECT_TRUE(b.Left >= 0 && b.Top >= 0 && b.Right <= size.W && b.Bottom <= size.H) << n; }
    // The area is summed per effect to show that the effect reveals something.
    return got.Area();
}

TEST(RegionOracle, EveryRegionEffectMatchesItsShapesPixelForPixel)
{
    long long edges = 0, cases = 0;
    for (int n = 1; n <= kEffectCount; ++n) {
        if (!IsRegionEffect(n)) continue;
        // Each effect runs over 3 sizes × 7 progress values × 4 directions, with 6 variants for
        // effect 27.
        const int variants = n == 27 ? 6 : 1;
        long long area = 0;
        for (Size size : {Size{37, 23}, Size{23, 37}, Size{101, 61}})
            for (int p : {1, 17, 33, 50, 66, 83, 99})
                for (int d = 0; d < 4; ++d)
                    for (int v = 0; v < variants; ++v) {
                        area += CheckOne(n, size, p, d, v, edges);
                        ++cases;
                    }
        EXPECT_GT(area, 0) << "effect " << n << " never reveals anything";
    }
    // Centres exactly on a curved edge are rare; a flood of them would hide real differences.
    EXPECT_LT(edges, cases * 10) << edges << " pixels on curved edges in " << cases << " cases";
}

TEST(RegionOracle, SpottedEdgeAtAWidthThatMakesLargeSpots)
{
    // Spots larger than 2 pixels need a tenth of the width to reach 40.
    long long edges = 0;
    // The sides are 431 for the axis the spots travel along, which gives f = 43, at least 40.
    for (int p : {20, 60})
        for (int d = 0; d < 4; ++d) CheckOne(36, d < 2 ? Size{431, 47} : Size{47, 431}, p, d, 0, edges);
}

TEST(RegionOracle, OnlyTheThirtySixRegionEffectsBuildRegions)
{
    int count = 0;
    for (int n = 1; n <= kEffectCount; ++n) count += IsRegionEffect(n);
    // This counts the effects the oracle above covers.
    EXPECT_EQ(count, 36);
}

} // namespace
