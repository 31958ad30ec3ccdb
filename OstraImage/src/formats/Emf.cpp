// Enhanced metafiles (.emf). The bitmap records (EMR_STRETCHDIBITS, EMR_SETDIBITSTODEVICE,
// EMR_BITBLT, EMR_STRETCHBLT) and the simple shapes (rectangle, ellipse, polygon, polypolygon,
// polyline, lines) in solid pens and brushes from the object table are played onto a white
// canvas covering the header's device bounds, through the window/viewport mapping and the scale
// and offset of the world transform (rotation and shear are ignored); text, curves, paths and
// regions are skipped. Written as a header, one EMR_STRETCHDIBITS
// of a 24-bit DIB and EMR_EOF, on a 96-dpi reference device.
#include <algorithm>
#include <cmath>

#include "formats/BmpDib.h"
#include "formats/LongTailFormats.h"
#include "formats/MetaCanvas.h"

namespace oimg {
namespace {

using namespace lt;
constexpr const char *kName = "EMF";
constexpr uint32_t kSignature = 0x464D4520; // " EMF"

// Record types not listed here reach the switch's default branch and are skipped.
enum : uint32_t {
    kEmrHeader = 1,
    kEmrSetWindowExtEx = 9,
    kEmrSetWindowOrgEx = 10,
    kEmrSetViewportExtEx = 11,
    kEmrSetViewportOrgEx = 12,
    kEmrPolygon = 3,
    kEmrPolyline = 4,
    kEmrPolyPolygon = 8,
    kEmrEof = 14,
    kEmrSetPolyFillMode = 19,
    kEmrMoveToEx = 27,
    kEmrSelectObject = 37,
    kEmrCreatePen = 38,
    kEmrCreateBrushIndirect = 39,
    kEmrDeleteObject = 40,
    kEmrEllipse = 42,
    kEmrRectangle = 43,
    kEmrCreatePalette = 49,
    kEmrLineTo = 54,
    kEmrExtCreateFontIndirectW = 82,
    kEmrPolygon16 = 86,
    kEmrPolyline16 = 87,
    kEmrPolyPolygon16 = 91,
    kEmrCreateMonoBrush = 93,
    kEmrCreateDibPatternBrushPt = 94,
    kEmrExtCreatePen = 95,
    kEmrSetMapMode = 17,
    kEmrSaveDc = 33,
    kEmrRestoreDc = 34,
    kEmrSetWorldTransform = 35,
    kEmrModifyWorldTransform = 36,
    kEmrBitBlt = 76,
    kEmrStretchBlt = 77,
    kEmrSetDiBitsToDevice = 80,
    kEmrStretchDiBits = 81,
};

bool SniffEmf(const uint8_t *data, size_t size)
{
    // The header record must come first: type 1 at byte 0 and the signature at byte 40.
    return size >= 44 && Le32(data) == kEmrHeader && Le32(data + 40) == kSignature;
}

// The parts of the device context that place a bitmap or a shape.
struct State {
    MetaPaint paint;
    MetaPoint current; // logical
    // Any mode other than 7 or 8 applies only the window and viewport origins, so extents set
    // under those modes have no effect.
    int mapMode = 1; // MM_TEXT
    // The extents start at 1, so the window-to-viewport ratio stays 1 until both extents are set.
    double winOrgX = 0, winOrgY = 0, winExtX = 1, winExtY = 1;
    double vpOrgX = 0, vpOrgY = 0, vpExtX = 1, vpExtY = 1;
    double m11 = 1, m22 = 1, dx = 0, dy = 0; // world transform, scale and offset only

    MetaPoint Map(MetaPoint p) const
    {
        MetaPoint out;
        Map(p.x, p.y, out.x, out.y);
        return out;
    }

    void Map(double x, double y, double &outX, double &outY) const
    {
        // The world scale and offset are applied first, then the window-to-viewport mapping. For
        // example, with m11 2 and dx 10, x 5 gives 20. In isotropic mode with window origin 0,
        // window extent 100, viewport extent 50 and viewport origin 0, that becomes 10.
        double px = x * m11 + dx, py = y * m22 + dy;
        if (mapMode == 7 || mapMode == 8) { // isotropic, anisotropic
            // A zero window extent keeps a ratio of 1 rather than dividing by zero.
            px = (px - winOrgX) * (winExtX != 0 ? vpExtX / winExtX : 1) + vpOrgX;
            py = (py - winOrgY) * (winExtY != 0 ? vpExtY / winExtY : 1) + vpOrgY;
        } else {
            px = px - winOrgX + vpOrgX;
            py = py - winOrgY + vpOrgY;
        }
        outX = px;
        outY = py;
    }
};

// Reads a little-endian IEEE single. NaN and infinities become 0, so the transform built from them
// stays finite.
float F32(const uint8_t *p)
{
    const uint32_t bits = Le32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return std::isfinite(f) ? f : 0.0f;
}

Status DecodeEmf(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    const Bytes all(file);
    if (!all.Has(0, 88) || Le32(all.data) != kEmrHeader || Le32(all.At(40)) != kSignature)
        return Corrupt(kName, "enhanced metafile header is invalid");
    if (request.frameIndex != 0) return Fail(ErrorCode::NoSuchFrame, kName, "a metafile has one frame");
    // The bounds are read as signed values and widened to 64 bits, so right - left cannot
    // overflow.
    const int64_t left = SLe32(all.At(8)), top = SLe32(all.At(12)), right = SLe32(all.At(16)), bottom = SLe32(all.At(20));

    State state;
    std::vector<State> saved;
    std::vector<MetaBlit> blits;
    // Index 0 of the table is the metafile itself; stock objects have the top bit set.
    std::vector<MetaObject> objects(Le16(all.At(56)));
    MetaShapeBudget shapeBudget;
    // The walk starts at byte 0, so the header record is read as the first record and skipped by
    // the default branch.
    uint64_t pos = 0;
    uint32_t records = 0;
    while (all.Has(pos, 8)) {
        // Abort is polled once every 1024 records.
        if ((++records & 1023) == 0 && target.Aborted()) return Fail(ErrorCode::Aborted, kName, "decoding was cancelled");
        const uint32_t type = Le32(all.At(pos)), size = Le32(all.At(pos + 4));
        // Rejecting sizes below 8 guarantees that pos advances, so the loop ends. Any bytes after
        // EMR_EOF are never read.
        if (size < 8 || !all.Has(pos, size)) return Corrupt(kName, "a record runs past the end of the file");
        const Bytes rec = all.Slice(static_cast<size_t>(pos), size);
        pos += size;
        if (type == kEmrEof) break;
        auto i32 = [&](size_t at) { return static_cast<int64_t>(SLe32(rec.At(at))); };
        auto need = [&](size_t bytes) { return rec.Has(0, bytes); };
        MetaBlit b;
        int64_t xd = 0, yd = 0, wd = 0, hd = 0;
        uint32_t offBmi = 0, cbBmi = 0, offBits = 0, cbBits = 0, usage = 0;
        auto badIndex = [] { return Corrupt(kName, "a record names an object that does not exist"); };
        auto badPoints = [] { return Corrupt(kName, "a shape's point count does not match its record"); };
        auto truncated = [] { return Corrupt(kName, "a drawing record is truncated"); };
        // A null shape counts as success. The lambda returns false only when the shape budget
        // refuses the shape, and every caller turns that into tooMany.
        auto draw = [&](std::shared_ptr<const MetaShape> shape) {
            if (!shape) return true;
            if (!shapeBudget.Take(*shape)) return false;
            MetaBlit drawn;
            drawn.shape = std::move(shape);
            blits.push_back(std::move(drawn));
            return true;
        };
        auto tooMany = [] { return Corrupt(kName, "the metafile draws far more than its picture holds"); };
        // `count` points from byte `at`, 32-bit or 16-bit pairs, mapped to the device.
        auto points = [&](size_t at, uint64_t count, bool small, std::vector<MetaPoint> &ring) {
            const uint64_t each = small ? 4 : 8;
            if (count > rec.size / each || !rec.Has(at, static_cast<size_t>(count * each))) return false;
            ring.resize(static_cast<size_t>(count));
            for (size_t i = 0; i < ring.size(); ++i) {
                const uint8_t *p = rec.At(at + i * each);
                const MetaPoint q = small ? MetaPoint{double(SLe16(p)), double(SLe16(p + 2))}
                                          : MetaPoint{double(SLe32(p)), double(SLe32(p + 4))};
                ring[i] = state.Map(q);
            }
            return true;
        };
        // The object index sits at byte 8. Index 0 is the metafile itself and is refused. Creating
        // at an index that is in use replaces the old object.
        auto create = [&](MetaObject object) {
            if (!need(12)) return truncated();
            const uint32_t index = Le32(rec.At(8));
            if (index == 0 || index >= objects.size()) return badIndex();
            objects[index] = object;
            return Status::Ok();
        };
        switch (type) {
        case kEmrCreatePen: // index, style, width, colour
            if (!need(28)) return truncated();
            // The style is at byte 12 and the colour at byte 24.
            if (Status c = create(PenObject(Le32(rec.At(12)), Le32(rec.At(24)))); !c) return c;
            continue;
        case kEmrExtCreatePen: { // index, bitmap offsets and sizes, style, width, brush style, colour
            if (!need(44)) return truncated();
            MetaObject pen = PenObject(Le32(rec.At(28)), Le32(rec.At(40)));
            // A brush style of 1 on an extended pen stores the pen as off.
            if (Le32(rec.At(36)) == 1) pen.on = false; // BS_NULL
            if (Status c = create(pen); !c) return c;
            continue;
        }
        case kEmrCreateBrushIndirect: // index, style, colour, hatch
            if (!need(24)) return truncated();
            if (Status c = create(BrushObject(Le32(rec.At(12)), Le32(rec.At(16)))); !c) return c;
            continue;
        case kEmrCreateMonoBrush:
        case kEmrCreateDibPatternBrushPt:
            // Pattern and mono brushes are stored as brushes that are off, so selecting one
            // selects no fill colour instead of failing.
            if (Status c = create(MetaObject{MetaObject::Brush, false, {}}); !c) return c;
            continue;
        case kEmrCreatePalette:
        case kEmrExtCreateFontIndirectW:
            // Palettes and fonts get placeholders so that a later select or delete of their index
            // finds a non-empty entry.
            if (Status c = create(MetaObject{MetaObject::Other, false, {}}); !c) return c;
            continue;
        case kEmrSelectObject:
        case kEmrDeleteObject: {
            if (!need(12)) return truncated();
            const uint32_t index = Le32(rec.At(8));
            // The top bit marks a stock object. Stocks 0–4 are filled brushes with the kGrey
            // values (stock 2 gives 128, 128, 128), 5 is a null brush, 6 and 7 are white and black
            // pens, and 8 is a null pen. Deleting a stock object does nothing.
            if (index & 0x80000000u) { // stock objects: brushes white to null, pens white to null
                const uint32_t stock = index & 0x7FFFFFFFu;
                static const uint8_t kGrey[] = {255, 192, 128, 64, 0};
                if (type == kEmrDeleteObject) continue;
                if (stock <= 4)
                    state.paint.Select(MetaObject{MetaObject::Brush, true, Bgr{kGrey[stock], kGrey[stock], kGrey[stock]}});
                else if (stock == 5)
                    state.paint.Select(MetaObject{MetaObject::Brush, false, {}});
                else if (stock == 6 || stock == 7)
                    state.paint.Select(MetaObject{MetaObject::Pen, true, stock == 6 ? Bgr{255, 255, 255} : Bgr{0, 0, 0}});
                else if (stock == 8)
                    state.paint.Select(MetaObject{MetaObject::Pen, false, {}});
                continue; // fonts and palettes
            }
            // Deleting resets the slot to Empty. Selecting an Empty slot, whether never created or
            // already deleted, is treated as corrupt.
            if (index == 0 || index >= objects.size()) return badIndex();
            if (type == kEmrDeleteObject) {
                objects[index] = MetaObject{};
            } else {
                if (objects[index].kind == MetaObject::Empty) return badIndex();
                state.paint.Select(objects[index]);
            }
            continue;
        }
        case kEmrSetPolyFillMode:
            if (!need(12)) return truncated();
            // Mode 2 sets winding fill; any other value clears it.
            state.paint.winding = Le32(rec.At(8)) == 2;
            continue;
        case kEmrMoveToEx:
        case kEmrLineTo: {
            if (!need(16)) return truncated();
            // The current point stays in logical units and both ends are mapped at LineTo time
            // with the mapping in force then. MoveToEx only moves the point.
            const MetaPoint to{double(i32(8)), double(i32(12))};
            if (type == kEmrLineTo && !draw(state.paint.Shape({{state.Map(state.current), state.Map(to)}}, false, false)))
                return tooMany();
            state.current = to;
            continue;
        }
        case kEmrRectangle:
        case kEmrEllipse: { // box: left, top, right, bottom
            if (!need(24)) return truncated();
            const MetaPoint lt = state.Map(MetaPoint{double(i32(8)), double(i32(12))});
            const MetaPoint rb = state.Map(MetaPoint{double(i32(16)), double(i32(20))});
            const MetaBox box = type == kEmrEllipse ? MetaBox::Ellipse : MetaBox::Rectangle;
            // The two opposite corners are mapped separately and rebuilt into a four-corner ring.
            // This is possible because the mapping only scales and offsets, so edges stay
            // axis-aligned.
            if (!draw(state.paint.Shape({{lt, {rb.x, lt.y}, rb, {lt.x, rb.y}}}, true, true, box))) return tooMany();
            continue;
        }
        case kEmrPolygon:
        case kEmrPolyline:
        case kEmrPolygon16:
        case kEmrPolyline16: { // bounds, count, points
            if (!need(28)) return truncated();
            std::vector<MetaPoint> ring;
            // A 16-byte bounds rectangle follows the type and size, so the count is at byte 24 and
            // the points start at byte 28.
            if (!points(28, Le32(rec.At(24)), type == kEmrPolygon16 || type == kEmrPolyline16, ring)) return badPoints();
            const bool polygon = type == kEmrPolygon || type == kEmrPolygon16;
            if (!draw(state.paint.Shape({std::move(ring)}, polygon, polygon))) return tooMany();
            continue;
        }
        case kEmrPolyPolygon:
        case kEmrPolyPolygon16: { // bounds, polygon count, total points, counts, points
            if (!need(32)) return truncated();
            const uint32_t polygons = Le32(rec.At(24)), total = Le32(rec.At(28));
            // Bounding the polygon count by the record's remaining bytes also bounds the rings
            // allocation. For example, a 40-byte record allows at most 2 counts.
            if (polygons > (rec.size - 32) / 4) return badPoints();
            std::vector<std::vector<MetaPoint>> rings(polygons);
            // The point data begins right after the array of per-polygon counts.
            size_t at = 32 + 4 * static_cast<size_t>(polygons);
            const bool small = type == kEmrPolyPolygon16;
            uint64_t sum = 0;
            for (uint32_t i = 0; i < polygons; ++i) {
                const uint32_t count = Le32(rec.At(32 + 4 * i));
                sum += count;
                // The running sum is checked against the stated total at each step, and must equal
                // it exactly after the loop.
                if (sum > total || !points(at, count, small, rings[i])) return badPoints();
                at += static_cast<size_t>(count) * (small ? 4 : 8);
            }
            if (sum != total) return badPoints();
            if (!draw(state.paint.Shape(std::move(rings), true, true))) return tooMany();
            continue;
        }
        case kEmrSetMapMode:
            // Truncated mapping records are skipped silently instead of failing the decode.
            if (need(12)) state.mapMode = static_cast<int>(i32(8));
            continue;
        case kEmrSetWindowExtEx:
            if (need(16)) { state.winExtX = i32(8); state.winExtY = i32(12); }
            continue;
        case kEmrSetWindowOrgEx:
            if (need(16)) { state.winOrgX = i32(8); state.winOrgY = i32(12); }
            continue;
        case kEmrSetViewportExtEx:
            if (need(16)) { state.vpExtX = i32(8); state.vpExtY = i32(12); }
            continue;
        case kEmrSetViewportOrgEx:
            if (need(16)) { state.vpOrgX = i32(8); state.vpOrgY = i32(12); }
            continue;
        case kEmrSaveDc:
            // At most 1024 states are saved; further saves are ignored.
            if (saved.size() < 1024) saved.push_back(state);
            continue;
        case kEmrRestoreDc: {
            // A negative index counts back from the latest save.
            const int64_t n = need(12) ? i32(8) : -1;
            // With three saves, n = -1 gives keep 2: the latest save is restored and the stack
            // shrinks to 2. n = 1 gives keep 0: the first save is restored and the stack empties.
            // n = 0 gives keep -1 and is ignored. A truncated record acts as -1.
            const int64_t keep = n < 0 ? static_cast<int64_t>(saved.size()) + n : n - 1;
            if (keep >= 0 && keep < static_cast<int64_t>(saved.size())) {
                state = saved[keep];
                saved.resize(keep);
            }
            continue;
        }
        case kEmrSetWorldTransform:
        case kEmrModifyWorldTransform: {
            if (!need(32)) continue;
            // Only the diagonal (m11 at byte 8, m22 at byte 20) and the offsets are read; the
            // shear terms at 12 and 16 are ignored.
            const double m11 = F32(rec.At(8)), m22 = F32(rec.At(20)), dx = F32(rec.At(24)), dy = F32(rec.At(28));
            // Set always replaces the transform. Modify reads its mode at byte 32, and a missing
            // mode becomes 0, which changes nothing.
            const uint32_t mode = type == kEmrSetWorldTransform ? 4 : (need(36) ? Le32(rec.At(32)) : 0);
            switch (mode) {
            case 1: state.m11 = state.m22 = 1; state.dx = state.dy = 0; break;                       // identity
            // Mode 2 applies the new transform before the existing one, so its offset is scaled by
            // the old scale. With existing m11 2 and dx 10, and new m11 3 and dx 5, this gives dx
            // 20 and m11 6. Then x 1 maps to 26, the same as 2 × (3 + 5) + 10.
            case 2: state.dx += dx * state.m11; state.dy += dy * state.m22; state.m11 *= m11; state.m22 *= m22; break; // left
            // Mode 3 applies the new transform after the existing one. With the same numbers this
            // gives dx 35 and m11 6, so x 1 maps to 41, the same as (2 + 10) × 3 + 5.
            case 3: state.dx = state.dx * m11 + dx; state.dy = state.dy * m22 + dy; state.m11 *= m11; state.m22 *= m22; break; // right
            case 4: state.m11 = m11; state.m22 = m22; state.dx = dx; state.dy = dy; break;           // set
            default: break;
            }
            continue;
        }
        case kEmrStretchDiBits:
            if (!need(80)) return Corrupt(kName, "a bitmap record is truncated");
            // After the bounds come the destination origin at 24, the source rectangle at 32–44,
            // the bitmap offsets at 48–60, the usage at 64 and the raster operation at 68. The
            // destination size is at 72 and 76.
            xd = i32(24); yd = i32(28);
            b.sx = i32(32); b.sy = i32(36); b.sw = i32(40); b.sh = i32(44);
            offBmi = Le32(rec.At(48)); cbBmi = Le32(rec.At(52)); offBits = Le32(rec.At(56)); cbBits = Le32(rec.At(60));
            usage = Le32(rec.At(64));
            b.rop = Le32(rec.At(68));
            wd = i32(72); hd = i32(76);
            b.sourceFromBottom = true;
            break;
        case kEmrSetDiBitsToDevice:
            if (!need(76)) return Corrupt(kName, "a bitmap record is truncated");
            xd = i32(24); yd = i32(28);
            // This record does not stretch, so the destination size equals the source size and the
            // raster operation keeps its default.
            b.sx = i32(32); b.sy = i32(36); b.sw = wd = i32(40); b.sh = hd = i32(44);
            offBmi = Le32(rec.At(48)); cbBmi = Le32(rec.At(52)); offBits = Le32(rec.At(56)); cbBits = Le32(rec.At(60));
            usage = Le32(rec.At(64));
            b.sourceFromBottom = true;
            break;
        case kEmrBitBlt:
        case kEmrStretchBlt:
            // Both blt records share a 100-byte fixed part; StretchBlt adds the source width and
            // height at bytes 100 and 104.
            if (!need(type == kEmrBitBlt ? 100 : 108)) return Corrupt(kName, "a bitmap record is truncated");
            xd = i32(8 + 16); yd = i32(28); wd = i32(32); hd = i32(36);
            b.rop = Le32(rec.At(40));
            b.sx = i32(44); b.sy = i32(48);
            usage = Le32(rec.At(80));
            offBmi = Le32(rec.At(84)); cbBmi = Le32(rec.At(88)); offBits = Le32(rec.At(92)); cbBits = Le32(rec.At(96));
            // BitBlt copies without stretching, so its source size is the destination size.
            b.sw = type == kEmrBitBlt ? wd : i32(100);
            b.sh = type == kEmrBitBlt ? hd : i32(104);
            break;
        default: continue; // drawing records are not rendered
        }
        // A blt record may have no source bitmap (cbBmi 0), but the two DIB records must have one.
        // Bitmap offsets are counted from the start of the record.
        if (cbBmi != 0) {
            if (!rec.Has(offBmi, cbBmi) || !rec.Has(offBits, cbBits)) return Corrupt(kName, "a bitmap record points outside itself");
            b.info = rec.Slice(offBmi, cbBmi);
            b.bits = rec.Slice(offBits, cbBits);
            // Usage 1 marks palette indices, which makes ParseDib refuse an indexed picture.
            b.paletteIndices = usage == 1;
        } else if (type == kEmrStretchDiBits || type == kEmrSetDiBitsToDevice) {
            return Corrupt(kName, "a bitmap record has no bitmap");
        }
        // Both destination corners go through the mapping, so negative extents can leave x1 below
        // x0 or y1 below y0.
        state.Map(static_cast<double>(xd), static_cast<double>(yd), b.x0, b.y0);
        state.Map(static_cast<double>(xd + wd), static_cast<double>(yd + hd), b.x1, b.y1);
        blits.push_back(b);
    }
    bool drawable = false;
    // Only a blit carrying bitmap info or a shape makes the picture drawable; blt records without
    // a bitmap do not count.
    for (const MetaBlit &b : blits) drawable = drawable || b.info.size != 0 || b.shape;
    if (!drawable) return Unsupported(kName, "the metafile holds nothing that can be drawn");

    // The canvas: the header's inclusive device bounds, else the drawing's own bounds.
    MetaView view;
    // The header bounds are used when they are non-empty and each side is under 2^24. They are
    // inclusive, so left 0 and right 99 give a width of 100.
    if (right >= left && bottom >= top && right - left < (1 << 24) && bottom - top < (1 << 24)) {
        view.originX = static_cast<double>(left);
        view.originY = static_cast<double>(top);
        view.width = right - left + 1;
        view.height = bottom - top + 1;
    } else {
        // The fallback box covers every shape point and both corners of every blit.
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        for (const MetaBlit &b : blits) {
            if (b.shape) {
                for (const auto &ring : b.shape->rings)
                    for (const MetaPoint &q : ring) {
                        minX = std::min(minX, q.x);
                        maxX = std::max(maxX, q.x);
                        minY = std::min(minY, q.y);
                        maxY = std::max(maxY, q.y);
                    }
                continue;
            }
            minX = std::min({minX, b.x0, b.x1});
            maxX = std::max({maxX, b.x0, b.x1});
            minY = std::min({minY, b.y0, b.y1});
            maxY = std::max({maxY, b.y0, b.y1});
        }
        view.originX = minX;
        view.originY = minY;
        // The span is capped at 1e9 before rounding, and the size is at least 1.
        view.width = std::max<int64_t>(1, std::llround(std::min(maxX - minX, 1e9)));
        view.height = std::max<int64_t>(1, std::llround(std::min(maxY - minY, 1e9)));
    }
    LimitMetaView(view);
    return PlayMetaBlits(blits, view, target, info, kName);
}

// The list of extensions ends with nullptr.
const char *const kEmfExtensions[] = {".emf", nullptr};

Status EncodeEmf(const OstraBitmapView &bitmap, const EncodeOptions &, std::vector<uint8_t> &out)
{
    Status s = CheckBitmapView(bitmap, kName);
    if (!s) return s;
    std::vector<uint8_t> dib;
    s = AppendDib24(bitmap, dib, kName);
    if (!s) return s;
    const uint32_t w = static_cast<uint32_t>(bitmap.width), h = static_cast<uint32_t>(bitmap.height);
    // The header is 108 bytes, the fixed part of EMR_STRETCHDIBITS is 80 bytes with the DIB
    // appended after it, and EMR_EOF is 20 bytes.
    constexpr uint32_t kHeaderBytes = 108, kStretchFixed = 80, kEofBytes = 20;
    const uint64_t total = kHeaderBytes + kStretchFixed + dib.size() + kEofBytes;
    // The total must fit the header's 32-bit byte count, which makes the later casts of total and
    // of the record size exact.
    if (total > 0xFFFFFFF0ull) return Fail(ErrorCode::TooLarge, kName, "picture is too large for a metafile");
    // 96-dpi reference device: frame in 0.01 mm, device 1920 x 1080 pixels over 508 x 286 mm.
    auto hundredthsMm = [](uint32_t px) { return static_cast<uint32_t>((static_cast<uint64_t>(px) * 2540 + 48) / 96); };

    out.clear();
    out.reserve(total);
    PutLe32(out, kEmrHeader);
    PutLe32(out, kHeaderBytes);
    // The bounds are inclusive, so a w-pixel picture ends at w - 1.
    PutLe32(out, 0); PutLe32(out, 0); PutLe32(out, w - 1); PutLe32(out, h - 1);    // bounds, inclusive
    PutLe32(out, 0); PutLe32(out, 0);
    PutLe32(out, hundredthsMm(w) - 1); PutLe32(out, hundredthsMm(h) - 1);           // frame, inclusive
    PutLe32(out, kSignature);
    PutLe32(out, 0x10000);                       // version
    PutLe32(out, static_cast<uint32_t>(total));  // bytes
    // Three records: the header, EMR_STRETCHDIBITS and EMR_EOF.
    PutLe32(out, 3);                             // records
    PutLe16(out, 1);                             // handles (index 0 is reserved)
    PutLe16(out, 0);
    PutLe32(out, 0); PutLe32(out, 0);            // no description
    PutLe32(out, 0);                             // no palette
    PutLe32(out, 1920); PutLe32(out, 1080);      // reference device, pixels
    PutLe32(out, 508); PutLe32(out, 286);        // and millimetres
    PutLe32(out, 0); PutLe32(out, 0); PutLe32(out, 0); // no pixel format, not OpenGL
    PutLe32(out, 508000); PutLe32(out, 286000);  // micrometres

    const uint32_t recordBytes = kStretchFixed + static_cast<uint32_t>(dib.size());
    PutLe32(out, kEmrStretchDiBits);
    PutLe32(out, recordBytes);
    PutLe32(out, 0); PutLe32(out, 0); PutLe32(out, w - 1); PutLe32(out, h - 1); // bounds
    PutLe32(out, 0); PutLe32(out, 0);            // destination x, y
    PutLe32(out, 0); PutLe32(out, 0);            // source x, y
    PutLe32(out, w); PutLe32(out, h);            // source size
    // The 40-byte BITMAPINFOHEADER starts right after the 80 fixed bytes. A 24-bit DIB has no
    // colour table, so the bits follow at byte 120 and fill the rest of the DIB.
    PutLe32(out, kStretchFixed);                 // header offset and size
    PutLe32(out, 40);
    PutLe32(out, kStretchFixed + 40);            // bits offset and size
    PutLe32(out, static_cast<uint32_t>(dib.size() - 40));
    PutLe32(out, 0);                             // DIB_RGB_COLORS
    PutLe32(out, 0x00CC0020);                    // SRCCOPY
    PutLe32(out, w); PutLe32(out, h);            // destination size
    out.insert(out.end(), dib.begin(), dib.end());

    // The palette offset of 16 points just past the four fields before it, and the record's last
    // field repeats its size.
    PutLe32(out, kEmrEof);
    PutLe32(out, kEofBytes);
    PutLe32(out, 0);  // palette entries
    PutLe32(out, 16); // their offset
    PutLe32(out, kEofBytes);
    return Status::Ok();
}

} // namespace

const Reader kEmfReader = {kName, ostra::imfEmf, SniffEmf, DecodeEmf};
const Writer kEmfWriter = {kName, kEmfExtensions, EncodeEmf};

} // namespace oimg
