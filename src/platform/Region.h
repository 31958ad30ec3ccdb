// Clip regions for the slideshow's transitions: a set of pixels kept as, for every row, sorted
// disjoint spans [Left, Right). Shapes take the pixels whose centres lie inside them, polygons
// with the winding rule; right and bottom edges are exclusive as everywhere in the drawing layer.
#pragma once
#include "platform/Bitmap.h"
#include "platform/Rect.h"

#include <QPoint>
#include <vector>

namespace ostra {

enum class RegionOp { And, Or, Xor, Diff };

class Region {
public:
    struct Span {
        int Left, Right;
        bool operator==(const Span &) const = default;
    };

    Region() = default;

    // Coordinates are kept within +-kCoordLimit, far beyond any screen (shapes reaching further
    // are cut there), so that no shape can ask for unbounded memory.
    static constexpr int kCoordLimit = 1 << 17;

    static Region FromRect(const TRect &r);
    // A rectangle whose corners are quarters of an ellipseW x ellipseH ellipse.
    static Region FromRoundRect(const TRect &r, int ellipseW, int ellipseH);
    static Region FromEllipse(const TRect &bounds);
    // A closed polygon filled with the winding rule; fewer than 3 points give an empty region.
    static Region FromPolygon(const std::vector<QPoint> &points);

    bool IsEmpty() const { return rows_.empty(); }
    TRect Bounds() const;
    bool Contains(int x, int y) const;
    long long Area() const;
    // The spans of row y (empty when the row has none).
    const std::vector<Span> &RowSpans(int y) const;
    int Top() const { return top_; }
    int Bottom() const { return top_ + static_cast<int>(rows_.size()); }

    // this := this op other.
    void Combine(const Region &other, RegionOp op);
    Region &operator|=(const Region &o) { Combine(o, RegionOp::Or); return *this; }
    Region &operator&=(const Region &o) { Combine(o, RegionOp::And); return *this; }
    Region &operator^=(const Region &o) { Combine(o, RegionOp::Xor); return *this; }
    void Offset(int dx, int dy);

    bool operator==(const Region &o) const { return top_ == o.top_ && rows_ == o.rows_; }

private:
    friend class RegionUnion;
    void Trim(); // drops empty rows at both ends
    int top_ = 0;
    std::vector<std::vector<Span>> rows_; // rows_[i] is row top_ + i; no empty rows at the ends
};

// Collects rectangles and regions inside a fixed area and makes their union in one pass: a
// transition frame adds thousands of small shapes, and merging them one by one with |= costs a
// row merge per shape. Pixels outside the area are dropped.
class RegionUnion {
public:
    explicit RegionUnion(const TRect &area);
    void Add(const TRect &r);
    void Add(const Region &g);
    // The union so far; the collector is empty afterwards.
    Region Take();

private:
    TRect area_;
    std::vector<TRect> rects_; // cut to area_, in the order they came
    std::vector<std::vector<Region::Span>> rowSpans_; // spans of added regions, by row of area_
};

// Copies src, placed with its top-left corner at (x, y) of dst, onto dst wherever `clip` has a
// pixel (and both bitmaps do). dst and src may not be the same bitmap.
void CopyThroughRegion(Bitmap &dst, const Bitmap &src, const Region &clip, int x = 0, int y = 0);

} // namespace ostra
