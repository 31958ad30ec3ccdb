/*
 * Renders metafile records onto a white BGR frame. PlayMetaBlits maps each record's points through
 * the MetaView. A vector shape is then scan-filled and outlined through FillRings, EllipsePoints
 * and DrawLine; a bitmap record is a packed DIB that is decoded and stretched with a raster
 * operation into its destination box. One pixel budget is shared through the spend lambda and
 * charged before each fill span, line, destination area and DIB decode, so a small file cannot
 * cost unbounded work. MetaPaint keeps the selected pen, brush and fill mode and copies them into
 * shared MetaShape values.
 */
#include "formats/MetaCanvas.h"

#include <algorithm>
#include <cmath>

#include "formats/BmpDib.h"

namespace oimg::lt {
namespace {

// Raster operations compared against MetaBlit::rop in the stretch loop; any other code is drawn as
// a plain copy. For records without a bitmap only kBlackness and kWhiteness are drawn.
constexpr uint32_t kSrcPaint = 0x00EE0086, kSrcAnd = 0x008800C6, kSrcInvert = 0x00660046;
constexpr uint32_t kBlackness = 0x00000042, kWhiteness = 0x00FF0062, kNotSrcCopy = 0x00330008;

inline int64_t RoundToCanvas(double v)
{
    // NaN and infinities map to 0. The clamp to ±1e12 keeps llround within int64 range; llround
    // rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
    if (!std::isfinite(v)) return 0;
    return static_cast<int64_t>(std::llround(std::clamp(v, -1e12, 1e12)));
}

// One non-horizontal polygon edge, kept in its drawn direction; dir is +1 when y increases along
// it and -1 otherwise, which is what the winding count sums.
struct Edge {
    double x0, y0, x1, y1;
    int dir;
    int64_t rowStart, rowEnd; // rows whose y lies in [min y, max y)
};

// Scanline fill sampling each pixel at its integer corner, the point lines are drawn through, so
// that outlines meet their fills; returns false when the work budget runs out.
template <class SpendFn>
bool FillRings(Frame &frame, const std::vector<std::vector<MetaPoint>> &rings, bool winding, Bgr colour, SpendFn &spend)
{
    const int cw = frame.Width(), ch = frame.Height();
    std::vector<Edge> edges;
    uint64_t work = 0;
    for (const auto &ring : rings) {
        for (size_t i = 0; i < ring.size(); ++i) {
            const MetaPoint a = ring[i], b = ring[(i + 1) % ring.size()];
            if (a.y == b.y) continue;
            Edge e{a.x, a.y, b.x, b.y, b.y > a.y ? 1 : -1, 0, 0};
            const double lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
            // A row y is covered when lo <= y < hi, found by taking ceil of both ends. For
            // example, an edge from y 1.2 to 3.0 covers only row 2 (ceil 1.2 = 2, ceil 3.0 = 3).
            // Both ends are clamped to the canvas rows.
            e.rowStart = std::clamp<int64_t>(RoundToCanvas(std::ceil(std::clamp(lo, -1e12, 1e12))), 0, ch);
            e.rowEnd = std::clamp<int64_t>(RoundToCanvas(std::ceil(std::clamp(hi, -1e12, 1e12))), 0, ch);
            // Edges off the canvas, or falling between two integer rows, cross no sample point and
            // are dropped.
            if (e.rowStart >= e.rowEnd) continue;
            // Each edge is charged its row count plus one; the total is spent once, before
            // sorting.
            work += static_cast<uint64_t>(e.rowEnd - e.rowStart) + 1;
            edges.push_back(e);
        }
    }
    if (edges.empty()) return true;
    if (!spend(work)) return false;
    // Ordering by start row lets the scan add edges with the single forward cursor `next`.
    std::sort(edges.begin(), edges.end(), [](const Edge &l, const Edge &r) { return l.rowStart < r.rowStart; });
    int64_t lastRow = 0;
    for (const Edge &e : edges) lastRow = std::max(lastRow, e.rowEnd);
    // Rows in gaps between rings are walked even when no edge is active, so they are charged too.
    if (!spend(static_cast<uint64_t>(lastRow - edges.front().rowStart))) return false; // rows between rings
    std::vector<const Edge *> active;
    std::vector<std::pair<double, int>> xs;
    size_t next = 0;
    for (int64_t y = edges.front().rowStart; y < lastRow; ++y) {
        while (next < edges.size() && edges[next].rowStart <= y) active.push_back(&edges[next++]);
        // An edge leaves once y reaches its end row, matching the half-open range set above.
        active.erase(std::remove_if(active.begin(), active.end(), [y](const Edge *e) { return e->rowEnd <= y; }), active.end());
        const double yc = static_cast<double>(y);
        xs.clear();
        // The x where the edge crosses this row's integer y, by linear interpolation; y1 never
        // equals y0 because horizontal edges were skipped.
        for (const Edge *e : active) xs.emplace_back(e->x0 + (yc - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0), e->dir);
        std::sort(xs.begin(), xs.end());
        uint8_t *row = frame.Row(static_cast<int>(y));
        int w = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            // w is the state after crossing xs[i], and the span up to xs[i+1] is filled when it is
            // nonzero. Alternate mode toggles parity, while winding sums directions. Two nested
            // rings drawn the same way give w = 2 inside the inner one, which is filled, whereas
            // alternate mode gives 0 there and leaves a hole.
            w = winding ? w + xs[i].second : (w ^ 1);
            if (w == 0) continue;
            // Pixel x is inside when ceil(xs[i]) <= x < ceil(xs[i+1]), the same corner rule used
            // for rows; the span is clipped to the canvas.
            const int64_t from = std::max<int64_t>(0, RoundToCanvas(std::ceil(xs[i].first)));
            const int64_t to = std::min<int64_t>(cw, RoundToCanvas(std::ceil(xs[i + 1].first)));
            if (from >= to) continue;
            if (!spend(static_cast<uint64_t>(to - from))) return false;
            for (int64_t x = from; x < to; ++x) {
                // Frame rows hold 3 bytes per pixel, in B, G, R order.
                row[3 * x] = colour.b;
                row[3 * x + 1] = colour.g;
                row[3 * x + 2] = colour.r;
            }
        }
    }
    return true;
}

// A 1-pixel line from a to b, the last pixel left out as the pen does; clipped to the canvas first
// so that far-away points cost nothing.
template <class SpendFn>
bool DrawLine(Frame &frame, MetaPoint a, MetaPoint b, Bgr colour, SpendFn &spend)
{
    // The clip window reaches one pixel past every side, so endpoints just off the canvas still
    // round to edge pixels; such pixels are skipped when plotted.
    const double minX = -1, minY = -1, maxX = frame.Width() + 1.0, maxY = frame.Height() + 1.0;
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    // p is the signed change toward a boundary and q the distance to it. When p is 0 the line runs
    // parallel and is kept only if it is inside. Otherwise the kept parameter range [t0, t1] is
    // narrowed.
    auto clip = [&](double p, double q) { // Liang-Barsky
        if (p == 0) return q >= 0;
        const double r = q / p;
        if (p < 0) { if (r > t1) return false; t0 = std::max(t0, r); }
        else { if (r < t0) return false; t1 = std::min(t1, r); }
        return true;
    };
    // Coordinates whose difference overflows draw nothing, and the call still succeeds.
    if (!std::isfinite(dx) || !std::isfinite(dy)) return true;
    // A line wholly outside the window returns true; only the budget makes this function fail.
    if (!clip(-dx, a.x - minX) || !clip(dx, maxX - a.x) || !clip(-dy, a.y - minY) || !clip(dy, maxY - a.y)) return true;
    const double sx = a.x + t0 * dx, sy = a.y + t0 * dy, ex = a.x + t1 * dx, ey = a.y + t1 * dy;
    const int64_t x0 = RoundToCanvas(sx), y0 = RoundToCanvas(sy), x1 = RoundToCanvas(ex), y1 = RoundToCanvas(ey);
    // Steps follow the longer axis. For example, (0,0) to (4,2) plots (0,0), (1,1), (2,1) and
    // (3,2), and leaves out (4,2). A zero-length line plots nothing.
    const int64_t steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    if (!spend(static_cast<uint64_t>(steps) + 1)) return false;
    for (int64_t i = 0; i < steps; ++i) {
        const int64_t x = x0 + std::llround(static_cast<double>(x1 - x0) * i / steps);
        const int64_t y = y0 + std::llround(static_cast<double>(y1 - y0) * i / steps);
        if (x < 0 || y < 0 || x >= frame.Width() || y >= frame.Height()) continue;
        uint8_t *d = frame.Row(static_cast<int>(y)) + 3 * x;
        d[0] = colour.b;
        d[1] = colour.g;
        d[2] = colour.r;
    }
    return true;
}

} // namespace

// Only pen and brush objects change the paint; Empty and Other kinds, and the fill mode, are left
// as they are.
void MetaPaint::Select(const MetaObject &object)
{
    if (object.kind == MetaObject::Pen) {
        penOn = object.on;
        pen = object.colour;
    } else if (object.kind == MetaObject::Brush) {
        brushOn = object.on;
        brush = object.colour;
    }
}

std::shared_ptr<const MetaShape> MetaPaint::Shape(std::vector<std::vector<MetaPoint>> rings, bool filled, bool closed,
                                                  MetaShape::Box box) const
{
    size_t points = 0;
    for (const auto &ring : rings) points += ring.size();
    // Returns null when there are no points, or when the pen is off and the shape is unfilled or
    // the brush is off. A filled polygon with the pen off and the brush on still gives a fill-only
    // shape.
    if (points == 0 || (!penOn && !(filled && brushOn))) return nullptr;
    auto shape = std::make_shared<MetaShape>();
    shape->rings = std::move(rings);
    shape->fill = filled && brushOn;
    // The state is copied in, so later Select calls do not alter shapes already made.
    shape->winding = winding;
    shape->fillColour = brush;
    shape->outline = penOn;
    shape->penColour = pen;
    shape->closed = closed;
    shape->box = box;
    return shape;
}

namespace {

// An ellipse inscribed in a canvas box, with segments short enough not to show.
std::vector<MetaPoint> EllipsePoints(double left, double top, double right, double bottom)
{
    // The segment count follows the box's width plus height on the canvas, capped before the int
    // conversion and then clamped to 16..4096. For example, a 100 x 60 box gives 160 points.
    const double around = std::min(std::abs(right - left) + std::abs(bottom - top), 4.0 * kMaxMetaSide);
    const int kSegments = std::clamp(static_cast<int>(around), 16, 4096);
    const double cx = (left + right) / 2, cy = (top + bottom) / 2, rx = (right - left) / 2, ry = (bottom - top) / 2;
    std::vector<MetaPoint> points(kSegments);
    for (int i = 0; i < kSegments; ++i) {
        // Points start at the right-hand extreme (angle 0) and advance toward larger y.
        const double a = 2 * 3.14159265358979323846 * i / kSegments;
        points[i] = MetaPoint{cx + rx * std::cos(a), cy + ry * std::sin(a)};
    }
    return points;
}

} // namespace

void LimitMetaView(MetaView &view)
{
    const int64_t side = std::max(view.width, view.height);
    if (side <= kMaxMetaSide) return;
    // For example, 16384 x 4096 gives f = 0.5, so the view becomes 8192 x 2048 and both scales are
    // halved.
    const double f = static_cast<double>(kMaxMetaSide) / side;
    // Truncation can reach 0 on a very thin view, so each side is kept at least 1.
    view.width = std::max<int64_t>(1, static_cast<int64_t>(view.width * f));
    view.height = std::max<int64_t>(1, static_cast<int64_t>(view.height * f));
    view.scaleX *= f;
    view.scaleY *= f;
}

Status PlayMetaBlits(const std::vector<MetaBlit> &blits, const MetaView &view, Target &target, DecodeInfo &info,
                     const char *format)
{
    if (blits.empty()) return Unsupported(format, "the metafile holds nothing that can be drawn");
    info.frameCount = 1;
    // The reported size is clamped to [0, kMaxMetaSide].
    info.width = static_cast<int>(std::clamp<int64_t>(view.width, 0, kMaxMetaSide));
    info.height = static_cast<int>(std::clamp<int64_t>(view.height, 0, kMaxMetaSide));
    info.orientation = 1;
    Frame frame(target, format);
    Status s = frame.Begin(view.width, view.height);
    if (!s) return s;
    frame.Fill(Bgr{255, 255, 255});
    const int cw = frame.Width(), ch = frame.Height();
    // Many records each stretching a small (or RLE-packed) bitmap over the whole canvas would
    // make a small file cost hours; real metafiles paint their canvas a few times at most.
    const uint64_t canvasPixels = static_cast<uint64_t>(cw) * ch;
    // The budget is the larger of 16 canvas fills and 16 << 20 pixels. For example, a 1000 x 1000
    // canvas gives 16,000,000 and 16,777,216, so the floor wins.
    uint64_t budget = std::max<uint64_t>(16 * canvasPixels, 16u << 20);
    auto spend = [&](uint64_t pixels) {
        // A request larger than what is left fails without deducting anything, and every caller
        // stops at the first failure.
        if (pixels > budget) return false;
        budget -= pixels;
        return true;
    };
    const Status overdrawn = Corrupt(format, "the metafile draws far more than its picture holds");

    for (const MetaBlit &b : blits) {
        // Abort is checked once per record; the bitmap stretch loop also checks every 16 rows.
        if (frame.AbortedNow()) return frame.AbortStatus();
        if (b.shape) {
            const MetaShape &shape = *b.shape;
            // The rings are copied because the shape is shared and const, and its points are
            // mapped for this view.
            std::vector<std::vector<MetaPoint>> rings = shape.rings;
            for (auto &ring : rings)
                for (MetaPoint &p : ring) {
                    // A NaN passes through std::clamp unchanged, so the checks below reset
                    // non-finite results to 0.
                    p.x = std::clamp((p.x - view.originX) * view.scaleX, -1e12, 1e12);
                    p.y = std::clamp((p.y - view.originY) * view.scaleY, -1e12, 1e12);
                    if (!std::isfinite(p.x)) p.x = 0;
                    if (!std::isfinite(p.y)) p.y = 0;
                }
            // The ellipse is built after mapping, so its segment count follows its size on the
            // canvas; points 0 and 2 are opposite corners of the box.
            if (shape.box == MetaBox::Ellipse && rings.size() == 1 && rings[0].size() == 4)
                rings[0] = EllipsePoints(rings[0][0].x, rings[0][0].y, rings[0][2].x, rings[0][2].y);
            // The fill is drawn before the outline, so pen pixels land on top of it.
            if (shape.fill && !FillRings(frame, rings, shape.winding, shape.fillColour, spend)) return overdrawn;
            if (!shape.outline) continue;
            if (shape.box == MetaBox::Rectangle && rings.size() == 1 && rings[0].size() == 4) {
                // The pen stays inside the box: its right and bottom lines are one pixel in.
                double l = rings[0][0].x, t = rings[0][0].y, r = rings[0][2].x, bt = rings[0][2].y;
                if (r < l) std::swap(l, r);
                if (bt < t) std::swap(t, bt);
                // For example, a box from x 10 to 20 gets outline columns 10 and 19. The max keeps
                // a 1-pixel-wide box from turning inside out.
                r = std::max(l, r - 1);
                bt = std::max(t, bt - 1);
                rings[0] = {{l, t}, {r, t}, {r, bt}, {l, bt}};
            }
            for (const auto &ring : rings) {
                if (ring.empty()) continue;
                for (size_t i = 0; i + 1 < ring.size(); ++i)
                    if (!DrawLine(frame, ring[i], ring[i + 1], shape.penColour, spend)) return overdrawn;
                // DrawLine leaves out each segment's last pixel, so closing the ring back to the
                // first point draws every vertex once; open shapes stop at their last point.
                if (shape.closed && !DrawLine(frame, ring.back(), ring.front(), shape.penColour, spend)) return overdrawn;
            }
            continue;
        }
        int64_t x0 = RoundToCanvas((b.x0 - view.originX) * view.scaleX), x1 = RoundToCanvas((b.x1 - view.originX) * view.scaleX);
        int64_t y0 = RoundToCanvas((b.y0 - view.originY) * view.scaleY), y1 = RoundToCanvas((b.y1 - view.originY) * view.scaleY);
        // Reversed destination corners mean mirrored drawing, so this is recorded before the
        // corners are put in order.
        const bool mirrorX = x1 < x0, mirrorY = y1 < y0;
        if (mirrorX) std::swap(x0, x1);
        if (mirrorY) std::swap(y0, y1);
        // Empty destinations are skipped before any budget is spent.
        if (x0 == x1 || y0 == y1) continue;
        const int64_t cx0 = std::max<int64_t>(x0, 0), cx1 = std::min<int64_t>(x1, cw);
        const int64_t cy0 = std::max<int64_t>(y0, 0), cy1 = std::min<int64_t>(y1, ch);
        if (cx0 >= cx1 || cy0 >= cy1) continue;

        // The clipped destination area is charged before the DIB is parsed or decoded.
        if (!spend(static_cast<uint64_t>(cx1 - cx0) * (cy1 - cy0))) return overdrawn;
        if (b.info.size == 0) { // a record without a source: only the plain fills are drawn
            if (b.rop != kBlackness && b.rop != kWhiteness) continue;
            const uint8_t v = b.rop == kBlackness ? 0 : 255;
            // memset is valid here because black and white have equal bytes in all three channels.
            for (int64_t y = cy0; y < cy1; ++y) std::memset(frame.Row(static_cast<int>(y)) + 3 * cx0, v, 3 * (cx1 - cx0));
            continue;
        }

        DibInfo dib;
        s = ParseDib(b.info, format, dib, b.paletteIndices);
        if (!s) return s;
        if (dib.compression == kBiJpeg || dib.compression == kBiPng)
            return Unsupported(format, "JPEG or PNG bitmaps inside a metafile are not supported");
        // Only uncompressed bits are size-checked here; RLE data is left to DecodeDibBits.
        if (!dib.IsRle() && !dib.UncompressedBitsFit(b.bits.size))
            return Corrupt(format, "a bitmap record's pixel data is truncated");
        // Decoding is charged separately, at the DIB's full size.
        if (!spend(static_cast<uint64_t>(dib.width) * dib.height)) return overdrawn;
        std::vector<uint8_t> src(static_cast<size_t>(dib.width) * dib.height * 3);
        s = DecodeDibBits(dib, b.bits, src.data(), static_cast<size_t>(dib.width) * 3, 3, &target, format);
        if (!s) return s;

        // The source rectangle in top-down rows, clipped to the DIB.
        int64_t sx = b.sx, sw = b.sw, sh = b.sh;
        // When the source y counts from the last row of a bottom-up DIB, it is flipped. For
        // example, with height 100, sy 10 and sh 20, the result is rows 70..89.
        int64_t sy = b.sourceFromBottom && !dib.topDown ? dib.height - b.sy - b.sh : b.sy;
        // Negative extents are made positive by moving the origin to the other end.
        if (sw < 0) { sx += sw; sw = -sw; }
        if (sh < 0) { sy += sh; sh = -sh; }
        if (sw == 0 || sh == 0) continue;
        // Source pixels per destination pixel, sampled nearest at pixel centres. For example, sw 4
        // over 8 destination pixels gives fx 0.5, so rx 3 samples (3.5 × 0.5) = 1.75, which is
        // column 1.
        const double fx = static_cast<double>(sw) / (x1 - x0), fy = static_cast<double>(sh) / (y1 - y0);
        for (int64_t y = cy0; y < cy1; ++y) {
            if (((y - cy0) & 15) == 0 && frame.AbortedNow()) return frame.AbortStatus();
            // A mirrored destination reads the source from its far end.
            const int64_t ry = mirrorY ? (y1 - 1 - y) : (y - y0);
            const int64_t syy = sy + static_cast<int64_t>((ry + 0.5) * fy);
            // Samples falling outside the DIB leave the canvas pixel as it was.
            if (syy < 0 || syy >= dib.height) continue;
            uint8_t *dst = frame.Row(static_cast<int>(y));
            const uint8_t *srow = src.data() + static_cast<size_t>(syy) * dib.width * 3;
            for (int64_t x = cx0; x < cx1; ++x) {
                const int64_t rx = mirrorX ? (x1 - 1 - x) : (x - x0);
                const int64_t sxx = sx + static_cast<int64_t>((rx + 0.5) * fx);
                if (sxx < 0 || sxx >= dib.width) continue;
                const uint8_t *p = srow + 3 * sxx;
                uint8_t *d = dst + 3 * x;
                for (int c = 0; c < 3; ++c) {
                    // The operation is applied to each channel between the canvas byte and the
                    // source byte.
                    switch (b.rop) {
                    case kSrcPaint: d[c] |= p[c]; break;
                    case kSrcAnd: d[c] &= p[c]; break;
                    case kSrcInvert: d[c] ^= p[c]; break;
                    case kNotSrcCopy: d[c] = static_cast<uint8_t>(~p[c]); break;
                    default: d[c] = p[c]; break; // SRCCOPY and the rarer mixes
                    }
                }
            }
        }
    }
    return Status::Ok();
}

} // namespace oimg::lt
