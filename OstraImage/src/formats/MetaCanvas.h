// Plays the bitmap records and the simple vector shapes of a metafile (WMF or EMF) onto a white
// canvas. Shapes are filled and outlined in solid colours with 1-pixel pens; a metafile with
// nothing drawable is refused rather than shown blank.
#pragma once
#include <memory>
#include <vector>

#include "formats/LongTailCommon.h"

namespace oimg::lt {

struct MetaShape;

// One bitmap record: a packed DIB (header and colour table in `info`, pixel bits in `bits`),
// the source rectangle in DIB pixels and the destination corners in the metafile's space.
struct MetaBlit {
    Bytes info;
    Bytes bits;
    bool paletteIndices = false; // DIB_PAL_COLORS
    bool sourceFromBottom = false; // source y counts from the DIB's last row (StretchDIBits)
    int64_t sx = 0, sy = 0, sw = 0, sh = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint32_t rop = 0x00CC0020; // SRCCOPY
    // Set for a vector shape instead of a bitmap; the corners above are then unused.
    std::shared_ptr<const MetaShape> shape;
};

struct MetaPoint {
    double x = 0, y = 0;
};

// Polygons in the metafile's space, filled by scanline (alternate or winding) and/or outlined.
struct MetaShape {
    std::vector<std::vector<MetaPoint>> rings;
    bool fill = false, winding = false;
    Bgr fillColour{255, 255, 255};
    bool outline = false;
    bool closed = true; // the outline returns to each ring's first point
    // A box given by its corners (first ring, points 0 and 2): a rectangle whose outline lies
    // inside it, as the pen draws it, or the ellipse inscribed in it, made into a polygon once
    // its size on the canvas is known.
    enum class Box { None, Rectangle, Ellipse } box = Box::None;
    Bgr penColour{0, 0, 0};
};

// A pen or brush in the object table, reduced to what is drawn: on or off, and one colour.
struct MetaObject {
    enum Kind { Empty, Pen, Brush, Other } kind = Empty;
    bool on = false;
    Bgr colour;
};

// The pen, brush and fill mode in force.
struct MetaPaint {
    bool penOn = true;
    Bgr pen{0, 0, 0};
    bool brushOn = true;
    Bgr brush{255, 255, 255};
    bool winding = false;

    void Select(const MetaObject &object);
    // A shape with these colours, or nothing when neither its fill nor its outline shows.
    std::shared_ptr<const MetaShape> Shape(std::vector<std::vector<MetaPoint>> rings, bool filled, bool closed,
                                           MetaShape::Box box = MetaShape::Box::None) const;
};

// COLORREF (0x00BBGGRR) to a pixel.
inline Bgr ColourRef(uint32_t c)
{
    return Bgr{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
}
// Logical pens: only PS_NULL draws nothing; every width is drawn 1 pixel wide.
inline MetaObject PenObject(uint32_t style, uint32_t colour)
{
    return MetaObject{MetaObject::Pen, (style & 0xF) != 5, ColourRef(colour)};
}
// Logical brushes: solid and hatched fill with their colour; null and pattern brushes do not fill.
inline MetaObject BrushObject(uint32_t style, uint32_t colour)
{
    return MetaObject{MetaObject::Brush, style == 0 || style == 2, ColourRef(colour)};
}

using MetaBox = MetaShape::Box;

// Shapes are kept until the canvas is known; this bounds what a small file can make them cost.
struct MetaShapeBudget {
    uint64_t left = uint64_t(1) << 22; // points, each shape counting as 16
    bool Take(const MetaShape &shape)
    {
        uint64_t cost = 16;
        for (const auto &ring : shape.rings) cost += ring.size();
        if (cost > left) return false;
        left -= cost;
        return true;
    }
};

// Where the metafile's space lands: canvas = (point - origin) * scale, canvas width x height.
struct MetaView {
    double originX = 0, originY = 0;
    double scaleX = 1, scaleY = 1;
    int64_t width = 0, height = 0;
};

// Canvas sides beyond this are scaled down (metafiles may claim printer-sized frames).
constexpr int64_t kMaxMetaSide = 8192;
// Shrinks the view uniformly so that neither side exceeds kMaxMetaSide.
void LimitMetaView(MetaView &view);

// Allocates the frame, fills it white, draws the blits and shapes in order.
Status PlayMetaBlits(const std::vector<MetaBlit> &blits, const MetaView &view, Target &target, DecodeInfo &info,
                     const char *format);

} // namespace oimg::lt
