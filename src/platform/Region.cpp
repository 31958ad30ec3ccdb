/*
 * Builds pixel regions from rectangles, rounded rectangles, ellipses and polygons by working out,
 * row by row, the spans of pixels whose centres fall inside the shape. Regions are combined with
 * boolean operations by walking the span edges of both rows in order. Every coordinate passes
 * through Limit, so rows and spans stay within ±kCoordLimit. After building or combining, Trim
 * drops empty rows at both ends, which keeps top_ on the first non-empty row. RegionUnion gathers
 * many rectangles and region spans and builds their union in one top-to-bottom sweep in Take.
 * CopyThroughRegion reads RowSpans to copy 3-byte pixels only inside the spans.
 */
#include "platform/Region.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>

namespace ostra {

namespace {

// Callers widen to long long before adding, so a sum such as top_ + dy is clamped here instead of
// overflowing int.
int Limit(long long v) { return static_cast<int>(std::clamp<long long>(v, -Region::kCoordLimit, Region::kCoordLimit)); }

// Pixels whose centre x + 0.5 lies in [a, b).
Region::Span CentreSpan(double a, double b)
{
    // ceil(a - 0.5) is the first integer x with x + 0.5 >= a: a = 2.3 gives ceil(1.8) = 2, whose
    // centre 2.5 is inside, while a = 2.6 gives 3. The same test on b gives the first pixel whose
    // centre is not below b, so the span is exclusive on the right.
    const double lo = std::ceil(a - 0.5), hi = std::ceil(b - 0.5);
    // Clamping in double before the cast keeps huge values from overflowing the conversion to long
    // long.
    return {Limit(static_cast<long long>(std::max<double>(lo, -Region::kCoordLimit))),
            Limit(static_cast<long long>(std::min<double>(hi, Region::kCoordLimit)))};
}

// out := a op b for one row.
void CombineRow(const std::vector<Region::Span> &a, const std::vector<Region::Span> &b, RegionOp op,
                std::vector<Region::Span> &out)
{
    // Both inputs must be sorted, disjoint spans. Edge index i stands for the Left of span i/2
    // when i is even and its Right when i is odd.
    out.clear();
    // Maps membership in a and in b to membership in the result for the chosen operation.
    auto keep = [op](bool inA, bool inB) {
        switch (op) {
        case RegionOp::And: return inA && inB;
        case RegionOp::Or: return inA || inB;
        case RegionOp::Xor: return inA != inB;
        case RegionOp::Diff: return inA && !inB;
        }
        return false;
    };
    size_t i = 0, j = 0;
    bool inA = false, inB = false, inside = false;
    int start = 0;
    // Walk the span edges of both rows in order; each edge flips one side.
    while (i < a.size() * 2 || j < b.size() * 2) {
        // An exhausted row yields INT_MAX, so the other row's remaining edges are taken first.
        const int ea = i < a.size() * 2 ? (i % 2 ? a[i / 2].Right : a[i / 2].Left) : INT_MAX;
        const int eb = j < b.size() * 2 ? (j % 2 ? b[j / 2].Right : b[j / 2].Left) : INT_MAX;
        const int x = std::min(ea, eb);
        // Edges of both rows at the same x flip together before keep is tested. For a = [0,5) and
        // b = [5,9) under Or, x = 5 turns A off and B on at once, so no gap opens and the result
        // is one span [0,9).
        if (ea == x) { inA = !inA; ++i; }
        if (eb == x) { inB = !inB; ++j; }
        const bool now = keep(inA, inB);
        // A result span opens where keep turns true and closes where it turns false.
        if (now != inside) {
            if (now) start = x;
            else if (!out.empty() && out.back().Right == start) out.back().Right = x; // touching spans join
            else out.push_back({start, x});
            inside = now;
        }
    }
}

// RowSpans returns this shared empty row for rows outside a region, so it can hand out a
// reference.
const std::vector<Region::Span> kNoSpans;

// Normalizing first makes a mirrored rectangle cover the same pixels as its normal form; then
// every edge is clamped.
TRect LimitRect(const TRect &r)
{
    const TRect n = r.Normalized();
    return {Limit(n.Left), Limit(n.Top), Limit(n.Right), Limit(n.Bottom)};
}

} // namespace

Region Region::FromRect(const TRect &r0)
{
    const TRect r = LimitRect(r0);
    Region g;
    // A zero-width or zero-height rectangle gives the empty region with top_ 0.
    if (r.IsEmpty()) return g;
    g.top_ = r.Top;
    g.rows_.assign(static_cast<size_t>(r.Height()), {{r.Left, r.Right}});
    return g;
}

Region Region::FromRoundRect(const TRect &r0, int ellipseW, int ellipseH)
{
    const TRect r = LimitRect(r0);
    Region g;
    if (r.IsEmpty()) return g;
    // The corner radii are half the ellipse size, using the size's magnitude and capped at the
    // rectangle's size. For a 10x10 rectangle with a 10x10 ellipse, rx = ry = 5.
    const double rx = std::min(std::abs(double(ellipseW)), double(r.Width())) / 2.0;
    const double ry = std::min(std::abs(double(ellipseH)), double(r.Height())) / 2.0;
    g.top_ = r.Top;
    g.rows_.resize(static_cast<size_t>(r.Height()));
    for (int y = r.Top; y < r.Bottom; ++y) {
        const double yc = y + 0.5;
        double dy = 0;
        // dy is how far the row centre lies into the top or bottom corner band. Rows in the
        // straight middle keep dy = 0 and span the full width.
        if (yc < r.Top + ry) dy = r.Top + ry - yc;
        else if (yc > r.Bottom - ry) dy = yc - (r.Bottom - ry);
        double inset = 0;
        if (dy > 0 && ry > 0) {
            const double t = dy / ry;
            // With rx = ry = 5, row 0 has yc = 0.5, dy = 4.5 and t = 0.9, so inset = 5·(1 − √0.19)
            // ≈ 2.82. CentreSpan(2.82, 7.18) then gives pixels [3,7). The t >= 1 branch keeps sqrt
            // from getting a negative argument.
            inset = t >= 1 ? rx : rx * (1 - std::sqrt(1 - t * t));
        }
        const Span s = CentreSpan(r.Left + inset, r.Right - inset);
        // A row whose span comes out empty stays empty; Trim removes such rows at the ends.
        if (s.Left < s.Right) g.rows_[static_cast<size_t>(y - r.Top)].push_back(s);
    }
    g.Trim();
    return g;
}

Region Region::FromEllipse(const TRect &bounds)
{
    const TRect n = LimitRect(bounds);
    // An ellipse the size of the whole box makes the corner quarters meet, leaving no straight
    // edges.
    return FromRoundRect(n, n.Width(), n.Height());
}

// Scanline fill: each non-horizontal edge crossing a row centre adds a crossing with direction +1
// if it runs downward and −1 if it runs upward.
Region Region::FromPolygon(const std::vector<QPoint> &points)
{
    Region g;
    if (points.size() < 3) return g;
    int top = INT_MAX, bottom = INT_MIN;
    for (const QPoint &p : points) {
        top = std::min(top, Limit(p.y()));
        bottom = std::max(bottom, Limit(p.y()));
    }
    // Points that all lie on one clamped row enclose no pixel centres.
    if (top >= bottom) return g;
    g.top_ = top;
    g.rows_.resize(static_cast<size_t>(bottom - top));
    struct Crossing {
        double x;
        int dir;
    };
    std::vector<Crossing> xs;
    const size_t n = points.size();
    for (int y = top; y < bottom; ++y) {
        const double yc = y + 0.5;
        xs.clear();
        for (size_t k = 0; k < n; ++k) {
            const double x0 = Limit(points[k].x()), y0 = Limit(points[k].y());
            const double x1 = Limit(points[(k + 1) % n].x()), y1 = Limit(points[(k + 1) % n].y());
            // A horizontal edge never crosses a row centre, and it would divide by zero below.
            if (y0 == y1) continue;
            const bool down = y1 > y0;
            const double lo = down ? y0 : y1, hi = down ? y1 : y0;
            // The half-open test [lo, hi) counts a vertex lying exactly on yc once, not once per
            // edge meeting there.
            if (yc < lo || yc >= hi) continue;
            // Linear interpolation gives the edge's x at the row centre.
            xs.push_back({x0 + (yc - y0) * (x1 - x0) / (y1 - y0), down ? 1 : -1});
        }
        std::sort(xs.begin(), xs.end(), [](const Crossing &a, const Crossing &b) { return a.x < b.x; });
        auto &row = g.rows_[static_cast<size_t>(y - top)];
        // The winding number is 0 left of crossing k; find where it comes back to 0.
        size_t k = 0;
        // From crossing k, m advances while the running winding sum stays non-zero. Crossings at x
        // = 0, 2, 8, 10 with directions +1, +1, −1, −1 reach zero only at the fourth, giving one
        // span over [0,10).
        while (k < xs.size()) {
            int w = xs[k].dir;
            size_t m = k + 1;
            while (m < xs.size() && (w += xs[m].dir) != 0) ++m;
            // If no crossing brings the sum back to zero, nothing more is filled on this row.
            if (m >= xs.size()) break;
            const Span sp = CentreSpan(xs[k].x, xs[m].x);
            if (sp.Left < sp.Right) {
                // Crossings are sorted, so only the last span can overlap or touch the new one.
                if (!row.empty() && row.back().Right >= sp.Left) row.back().Right = std::max(row.back().Right, sp.Right);
                else row.push_back(sp);
            }
            k = m + 1;
        }
    }
    g.Trim();
    return g;
}

// Trailing empty rows are erased before leading ones, so `last` still indexes the unshifted
// vector. A region with no pixels ends as rows_ empty and top_ 0, which IsEmpty and == depend on.
void Region::Trim()
{
    size_t first = 0;
    while (first < rows_.size() && rows_[first].empty()) ++first;
    size_t last = rows_.size();
    while (last > first && rows_[last - 1].empty()) --last;
    if (first == rows_.size()) {
        rows_.clear();
        top_ = 0;
        return;
    }
    if (last < rows_.size()) rows_.erase(rows_.begin() + static_cast<long>(last), rows_.end());
    if (first > 0) {
        rows_.erase(rows_.begin(), rows_.begin() + static_cast<long>(first));
        top_ += static_cast<int>(first);
    }
}

TRect Region::Bounds() const
{
    if (rows_.empty()) return {};
    int l = INT_MAX, r = INT_MIN;
    for (const auto &row : rows_)
        if (!row.empty()) {
            // Spans in a row are sorted, so only the first and last span of each row can set the
            // left or right bound.
            l = std::min(l, row.front().Left);
            r = std::max(r, row.back().Right);
        }
    return {l, top_, r, Bottom()};
}

const std::vector<Region::Span> &Region::RowSpans(int y) const
{
    if (y < top_ || y >= Bottom()) return kNoSpans;
    return rows_[static_cast<size_t>(y - top_)];
}

bool Region::Contains(int x, int y) const
{
    for (const Span &s : RowSpans(y))
        if (x >= s.Left && x < s.Right) return true;
    return false;
}

// The sum is kept in long long because a region up to 2^18 pixels on each side can hold 2^36
// pixels, which is beyond int.
long long Region::Area() const
{
    long long a = 0;
    for (const auto &row : rows_)
        for (const Span &s : row) a += s.Right - s.Left;
    return a;
}

void Region::Combine(const Region &other, RegionOp op)
{
    // Combining with itself works on a copy, since rows_ is rewritten while other's rows are still
    // being read.
    if (&other == this) {
        const Region copy(other);
        Combine(copy, op);
        return;
    }
    // Empty operands are shortcuts. An empty other leaves this unchanged except under And, which
    // empties it. An empty this becomes a copy of other under Or or Xor, and stays empty under And
    // or Diff.
    if (other.IsEmpty()) {
        if (op == RegionOp::And) *this = Region();
        return;
    }
    if (IsEmpty()) {
        if (op == RegionOp::Or || op == RegionOp::Xor) *this = other;
        return;
    }
    // The result of And or Diff is a subset of this, so only this region's rows are walked. Rows
    // that other lacks come back as kNoSpans.
    if (op == RegionOp::And || op == RegionOp::Diff) {
        // Only rows of this region can keep pixels.
        std::vector<Span> out;
        for (int y = top_; y < Bottom(); ++y) {
            auto &row = rows_[static_cast<size_t>(y - top_)];
            CombineRow(row, other.RowSpans(y), op, out);
            row.swap(out);
        }
        Trim();
        return;
    }
    // Or / Xor: grow to cover the other's rows, then merge only those rows.
    const int newTop = std::min(top_, other.top_), newBottom = std::max(Bottom(), other.Bottom());
    // Empty rows are inserted above when other starts higher, and added below by resize. Rows
    // outside other's range need no merge, because x Or empty and x Xor empty are x.
    if (newTop < top_) rows_.insert(rows_.begin(), static_cast<size_t>(top_ - newTop), {});
    top_ = newTop;
    rows_.resize(static_cast<size_t>(newBottom - newTop));
    std::vector<Span> out;
    for (int y = other.top_; y < other.Bottom(); ++y) {
        auto &row = rows_[static_cast<size_t>(y - top_)];
        CombineRow(row, other.RowSpans(y), op, out);
        row.swap(out);
    }
    // Xor can empty rows at the ends, so Trim is needed here too.
    Trim();
}

void Region::Offset(int dx, int dy)
{
    if (IsEmpty()) return;
    // Each coordinate is widened before adding and clamped, so the sum stays in range.
    top_ = Limit(static_cast<long long>(top_) + dy);
    for (auto &row : rows_)
        for (Span &s : row) {
            s.Left = Limit(static_cast<long long>(s.Left) + dx);
            s.Right = Limit(static_cast<long long>(s.Right) + dx);
        }
}

RegionUnion::RegionUnion(const TRect &area) : area_(LimitRect(area)) {}

void RegionUnion::Add(const TRect &r0)
{
    // Rectangles are normalized and cut to the area; anything wholly outside is dropped.
    const TRect r = r0.Normalized().Intersected(area_);
    if (!r.IsEmpty()) rects_.push_back(r);
}

void RegionUnion::Add(const Region &g)
{
    // Row by row: a region's rows are already sorted, so each added region is one run per row.
    const int y0 = std::max(g.Top(), area_.Top), y1 = std::min(g.Bottom(), area_.Bottom);
    if (y0 >= y1) return;
    // The per-row buckets are allocated for the whole area height when the first region is added.
    if (rowSpans_.empty()) rowSpans_.resize(static_cast<size_t>(area_.Height()));
    for (int y = y0; y < y1; ++y) {
        auto &row = rowSpans_[static_cast<size_t>(y - area_.Top)];
        for (const Region::Span &s : g.RowSpans(y)) {
            const int a = std::max(s.Left, area_.Left), b = std::min(s.Right, area_.Right);
            // Spans are appended in the region's own sorted order, so each added region
            // contributes one sorted run to each row.
            if (a < b) row.push_back({a, b});
        }
    }
}

Region RegionUnion::Take()
{
    Region g;
    // If nothing was collected or the area is empty, the collector is cleared and an empty region
    // is returned.
    if ((rects_.empty() && rowSpans_.empty()) || area_.IsEmpty()) {
        rects_.clear();
        rowSpans_.clear();
        return g;
    }
    // Sweep the rows top to bottom with the rectangles that cover the row, kept in the order
    // they were added: each row's spans come out as a few sorted runs (shapes are mostly added
    // left to right), written one row at a time.
    const int top = area_.Top, height = area_.Height();
    // Rectangle indices are bucketed by top row in increasing order. std::merge therefore keeps
    // `active` ordered by when each rectangle was added.
    std::vector<std::vector<int>> starting(static_cast<size_t>(height));
    for (size_t i = 0; i < rects_.size(); ++i)
        starting[static_cast<size_t>(rects_[i].Top - top)].push_back(static_cast<int>(i));
    g.top_ = top;
    g.rows_.resize(static_cast<size_t>(height));
    std::vector<int> active, merged;
    const auto byLeft = [](const Region::Span &a, const Region::Span &b) { return a.Left < b.Left; };
    for (int y = top; y < area_.Bottom; ++y) {
        const auto &add = starting[static_cast<size_t>(y - top)];
        if (!add.empty()) {
            merged.clear();
            std::merge(active.begin(), active.end(), add.begin(), add.end(), std::back_inserter(merged));
            active.swap(merged);
        }
        auto &row = g.rows_[static_cast<size_t>(y - top)];
        size_t keep = 0;
        for (const int i : active) {
            const TRect &r = rects_[static_cast<size_t>(i)];
            // Rectangles that have ended are removed by compacting `active` in place through
            // `keep`.
            if (r.Bottom <= y) continue; // ended above this row
            active[keep++] = i;
            // Touching or overlapping the last span going right: extend it.
            if (!row.empty() && r.Left >= row.back().Left && r.Left <= row.back().Right)
                row.back().Right = std::max(row.back().Right, r.Right);
            else
                row.push_back({r.Left, r.Right});
        }
        active.resize(keep);
        if (!rowSpans_.empty()) {
            auto &more = rowSpans_[static_cast<size_t>(y - top)];
            // Spans from added regions go after the rectangle spans, as further runs.
            row.insert(row.end(), more.begin(), more.end());
        }
        // A row with 0 or 1 spans is already sorted and disjoint.
        if (row.size() < 2) continue;
        // Each sorted run is merged into the sorted prefix in turn. Spans [0,2), [5,6), [1,3) stop
        // sorting at index 2, merge to [0,2), [1,3), [5,6), and are then joined below to [0,3),
        // [5,6).
        auto runEnd = std::is_sorted_until(row.begin(), row.end(), byLeft);
        for (int runs = 1; runEnd != row.end(); ++runs) {
            if (runs > 16) { // truly shuffled
                std::sort(row.begin(), row.end(), byLeft);
                break;
            }
            const auto next = std::is_sorted_until(runEnd, row.end(), byLeft);
            std::inplace_merge(row.begin(), runEnd, next, byLeft);
            runEnd = next;
        }
        size_t out = 0;
        // row[out] is the last kept span; a span starting at or before its Right overlaps or
        // touches it, so it is absorbed.
        for (size_t i = 1; i < row.size(); ++i) {
            if (row[i].Left <= row[out].Right) row[out].Right = std::max(row[out].Right, row[i].Right); // touching spans join
            else row[++out] = row[i];
        }
        // The row holds at least two spans here, so out + 1 is a valid size.
        row.resize(out + 1);
    }
    rects_.clear();
    rowSpans_.clear();
    // Rows of the area that nothing covered at the top or bottom are dropped.
    g.Trim();
    return g;
}

// Pixels are 3 bytes. Rows are limited to the clip, dst and the placed src. Columns are limited to
// dst and src, and then to each span. The source column for destination column a is a − x.
void CopyThroughRegion(Bitmap &dst, const Bitmap &src, const Region &clip, int x, int y)
{
    if (dst.Empty() || src.Empty() || clip.IsEmpty() || &dst == &src) return;
    const int y0 = std::max({clip.Top(), 0, y}), y1 = std::min({clip.Bottom(), dst.Height(), y + src.Height()});
    const int xlo = std::max(0, x), xhi = std::min(dst.Width(), x + src.Width());
    for (int row = y0; row < y1; ++row) {
        uint8_t *d = dst.ScanLine(row);
        const uint8_t *s = src.ScanLine(row - y);
        for (const Region::Span &sp : clip.RowSpans(row)) {
            const int a = std::max(sp.Left, xlo), b = std::min(sp.Right, xhi);
            if (a < b)
                std::memcpy(d + static_cast<size_t>(a) * 3, s + static_cast<size_t>(a - x) * 3, static_cast<size_t>(b - a) * 3);
        }
    }
}

} // namespace ostra
