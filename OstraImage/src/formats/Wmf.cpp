// Windows metafiles (.wmf), with or without the placeable header. The bitmap records
// (META_STRETCHDIB, META_DIBSTRETCHBLT, META_DIBBITBLT, META_SETDIBTODEV) and the simple shapes
// (rectangle, ellipse, polygon, polypolygon, polyline, lines) in solid pens and brushes from the
// object table are played onto a white canvas through the window origin and extent in force;
// text, curves, regions and raster operations on shapes are skipped. The canvas is the placeable
// frame at 96 dpi, else the window extent, else the drawing's bounds.
// Written as a placeable metafile (one logical unit per pixel at 96 dpi) holding the picture as
// one META_STRETCHDIB record of a 24-bit DIB.
#include <algorithm>
#include <cmath>

#include "formats/BmpDib.h"
#include "formats/LongTailFormats.h"
#include "formats/MetaCanvas.h"

namespace oimg {
namespace {

using namespace lt;
constexpr const char *kName = "WMF";
// This is the first little-endian 32-bit word of a placeable file. Both the sniffer and the
// decoder compare against it.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

// For the bitmap records, the high byte of the function number equals the count of parameter words
// the record has when it carries no bitmap. For example, 0x0B41 has 11 parameter words, so 14
// words in all; a longer record carries a DIB (see hasBitmap).
enum : uint16_t {
    kMetaEof = 0x0000,
    kMetaSetPolyFillMode = 0x0106,
    kMetaSelectObject = 0x012D,
    kMetaDeleteObject = 0x01F0,
    kMetaLineTo = 0x0213,
    kMetaMoveTo = 0x0214,
    kMetaEllipse = 0x0418,
    kMetaRectangle = 0x041B,
    kMetaPolygon = 0x0324,
    kMetaPolyline = 0x0325,
    kMetaPolyPolygon = 0x0538,
    kMetaCreatePenIndirect = 0x02FA,
    kMetaCreateBrushIndirect = 0x02FC,
    kMetaCreatePalette = 0x00F7,
    kMetaCreatePatternBrush = 0x01F9,
    kMetaCreateFontIndirect = 0x02FB,
    kMetaCreateRegion = 0x06FF,
    kMetaDibCreatePatternBrush = 0x0142,
    kMetaSetWindowOrg = 0x020B,
    kMetaSetWindowExt = 0x020C,
    kMetaDibBitBlt = 0x0940,
    kMetaDibStretchBlt = 0x0B41,
    kMetaSetDibToDev = 0x0D33,
    kMetaStretchDib = 0x0F43,
};

// Accepts header type 1 or 2, a header of exactly 9 words, and version 0x0100 or 0x0300. The
// caller must supply at least 6 bytes; both callers check for 18.
bool IsMetaHeader(const uint8_t *p)
{
    const int type = Le16(p), headerWords = Le16(p + 2), version = Le16(p + 4);
    return (type == 1 || type == 2) && headerWords == 9 && (version == 0x0100 || version == 0x0300);
}

bool SniffWmf(const uint8_t *data, size_t size)
{
    // A placeable file is recognised from its first 4 bytes alone. A plain metafile needs its
    // whole 18-byte header.
    if (size >= 4 && Le32(data) == kPlaceableKey) return true;
    return size >= 18 && IsMetaHeader(data);
}

struct Window {
    // A point is mapped to the canvas as (logical - org) * canvas / ext.
    double orgX = 0, orgY = 0, extX = 0, extY = 0;
    // Set only when both extents are nonzero, so the divisions in the mapping never divide by
    // zero.
    bool known = false;
};

// A bitmap record before the canvas is known: logical corners and the window at that time.
struct PendingBlit {
    // Records are gathered during the pass and mapped afterwards, because the canvas can depend on
    // the bounds of the whole drawing. Each record keeps a copy of the window in force at that
    // moment, since later window records may change it.
    MetaBlit blit;
    Window window;
};

Status DecodeWmf(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    const Bytes all(file);
    if (request.frameIndex != 0) return Fail(ErrorCode::NoSuchFrame, kName, "a metafile has one frame");
    size_t pos = 0;
    bool placeable = false;
    double frameW = 0, frameH = 0;
    Window window;
    // The placeable header is 22 bytes. The bounding box is stored as signed 16-bit left, top,
    // right, bottom at bytes 6 to 12, followed by units per inch at byte 14; its checksum is not
    // verified. For example, a box from 0,0 to 2880,1440 at 1440 units per inch gives a frame of
    // 192 x 96 pixels.
    if (all.Has(0, 22) && Le32(all.data) == kPlaceableKey) {
        placeable = true;
        const int left = SLe16(all.At(6)), top = SLe16(all.At(8)), right = SLe16(all.At(10)), bottom = SLe16(all.At(12));
        int inch = Le16(all.At(14));
        // A zero units-per-inch value falls back to 1440, which avoids a division by zero.
        if (inch == 0) inch = 1440;
        frameW = std::abs(right - left) * 96.0 / inch;
        frameH = std::abs(bottom - top) * 96.0 / inch;
        // Until the file sets its own window, the frame is the window.
        window = Window{double(left), double(top), double(right - left), double(bottom - top), right != left && bottom != top};
        pos = 22;
    }
    if (!all.Has(pos, 18) || !IsMetaHeader(all.At(pos))) return Corrupt(kName, "metafile header is invalid");
    // The object count sits at byte 10 of the metafile header. It fixes the table size, and a
    // create record beyond it fails.
    std::vector<MetaObject> objects(Le16(all.At(pos + 10)));
    pos += 18;
    MetaPaint paint;
    MetaPoint current;
    MetaShapeBudget shapeBudget;

    std::vector<PendingBlit> pending;
    bool sawWindowExt = false;
    double firstExtX = 0, firstExtY = 0;
    size_t firstFree = 0;
    uint32_t records = 0;
    // Each record is a 32-bit size in 16-bit words, a 16-bit function number, then parameters.
    // Reading stops at the EOF record or when fewer than 6 bytes remain.
    while (all.Has(pos, 6)) {
        // Cancellation is polled only once every 1024 records.
        if ((++records & 1023) == 0 && target.Aborted()) return Fail(ErrorCode::Aborted, kName, "decoding was cancelled");
        const uint64_t words = Le32(all.At(pos));
        const uint16_t function = Le16(all.At(pos + 4));
        // Every record has at least the 3 header words. The size is held in 64 bits, so doubling a
        // 32-bit count cannot wrap.
        if (words < 3 || !all.Has(pos, words * 2)) return Corrupt(kName, "a record runs past the end of the file");
        const Bytes rec = all.Slice(pos, static_cast<size_t>(words * 2));
        pos += static_cast<size_t>(words * 2);
        const Bytes params = rec.From(6);
        if (function == kMetaEof) break;
        // A bitmap is present when the record is longer than its fixed parameters.
        const bool hasBitmap = words != static_cast<uint64_t>(function >> 8) + 3;
        // Parameter word i is read as signed 16-bit and widened to 64 bits, so sums such as xd +
        // wd cannot overflow.
        auto p16 = [&](size_t i) { return static_cast<int64_t>(SLe16(params.At(2 * i))); };
        PendingBlit b;
        size_t dibAt = 0;
        int64_t xd = 0, yd = 0, wd = 0, hd = 0;
        auto draw = [&](std::shared_ptr<const MetaShape> shape) {
            // A null shape from paint.Shape draws nothing but is not an error. Only a refusal by
            // the shape budget stops decoding.
            if (!shape) return true;
            if (!shapeBudget.Take(*shape)) return false;
            PendingBlit p;
            p.blit.shape = std::move(shape);
            p.window = window;
            pending.push_back(std::move(p));
            return true;
        };
        // `count` points (x, y) from parameter word `at`.
        auto points = [&](size_t at, size_t count, std::vector<MetaPoint> &ring) {
            // Each point takes 4 bytes, starting at byte 2 * at of the parameters.
            if (!params.Has(2 * at, 4 * count)) return false;
            ring.resize(count);
            for (size_t i = 0; i < count; ++i) ring[i] = MetaPoint{double(p16(at + 2 * i)), double(p16(at + 2 * i + 1))};
            return true;
        };
        // The lowest empty slot, as the format wants; every slot below firstFree is taken, so a
        // file of many create records does not rescan the whole table each time.
        auto create = [&](MetaObject object) {
            // After a slot is filled, firstFree moves past it. If the table is full, firstFree
            // ends at the table size.
            for (; firstFree < objects.size(); ++firstFree)
                if (objects[firstFree].kind == MetaObject::Empty) {
                    objects[firstFree++] = object;
                    return true;
                }
            return false;
        };
        auto noSlot = [] { return Corrupt(kName, "the metafile creates more objects than its table holds"); };
        auto badIndex = [] { return Corrupt(kName, "a record names an object that does not exist"); };
        auto tooMany = [] { return Corrupt(kName, "the metafile draws far more than its picture holds"); };
        auto badPoints = [] { return Corrupt(kName, "a shape's point count does not match its record"); };
        switch (function) {
        case kMetaCreatePenIndirect: // style, width (x, y), colour
            if (!params.Has(0, 10)) return Corrupt(kName, "a pen record is truncated");
            // The pen style is at byte 0 and the colour at byte 6, after the width point.
            if (!create(PenObject(Le16(params.data), Le32(params.At(6))))) return noSlot();
            continue;
        case kMetaCreateBrushIndirect: // style, colour, hatch
            if (!params.Has(0, 8)) return Corrupt(kName, "a brush record is truncated");
            // The brush style is at byte 0 and the colour at byte 2.
            if (!create(BrushObject(Le16(params.data), Le32(params.At(2))))) return noSlot();
            continue;
        case kMetaCreatePatternBrush:
        case kMetaDibCreatePatternBrush:
            // Pattern brushes still take a brush slot, so later object indices match the file's
            // own numbering, but they carry no colour.
            if (!create(MetaObject{MetaObject::Brush, false, {}})) return noSlot();
            continue;
        case kMetaCreatePalette:
        case kMetaCreateFontIndirect:
        case kMetaCreateRegion:
            // These objects are never drawn. They are created only to keep the slot numbering in
            // step.
            if (!create(MetaObject{MetaObject::Other, false, {}})) return noSlot();
            continue;
        case kMetaSelectObject:
        case kMetaDeleteObject: {
            if (!params.Has(0, 2)) return Corrupt(kName, "an object record is truncated");
            // Deleting a slot empties it and lowers firstFree, so the next create reuses it. For
            // example, deleting slot 2 while firstFree is 5 makes the next create land in slot 2.
            const size_t index = Le16(params.data);
            if (index >= objects.size()) return badIndex();
            if (function == kMetaDeleteObject) {
                objects[index] = MetaObject{};
                firstFree = std::min(firstFree, index);
            } else {
                // Selecting an empty slot counts as a bad index, just as an index past the table
                // does.
                if (objects[index].kind == MetaObject::Empty) return badIndex();
                paint.Select(objects[index]);
            }
            continue;
        }
        case kMetaSetPolyFillMode:
            if (!params.Has(0, 2)) return Corrupt(kName, "a fill mode record is truncated");
            // Value 2 selects winding fill; any other value leaves alternate fill.
            paint.winding = Le16(params.data) == 2;
            continue;
        case kMetaMoveTo:
        case kMetaLineTo: { // y, x
            if (!params.Has(0, 4)) return Corrupt(kName, "a line record is truncated");
            // The parameters are stored y first, then x.
            const MetaPoint to{double(p16(1)), double(p16(0))};
            // LineTo draws an open, unfilled segment from the current point. Both records then
            // move the current point.
            if (function == kMetaLineTo && !draw(paint.Shape({{current, to}}, false, false))) return tooMany();
            current = to;
            continue;
        }
        case kMetaRectangle:
        case kMetaEllipse: { // bottom, right, top, left
            if (!params.Has(0, 8)) return Corrupt(kName, "a shape record is truncated");
            const double bottom = p16(0), right = p16(1), top = p16(2), left = p16(3);
            const MetaBox box = function == kMetaEllipse ? MetaBox::Ellipse : MetaBox::Rectangle;
            if (!draw(paint.Shape({{{left, top}, {right, top}, {right, bottom}, {left, bottom}}}, true, true, box)))
                return tooMany();
            continue;
        }
        case kMetaPolygon:
        case kMetaPolyline: {
            if (!params.Has(0, 2)) return Corrupt(kName, "a shape record is truncated");
            std::vector<MetaPoint> ring;
            // The first word is the point count and the points follow from word 1. A count of 3
            // therefore needs 12 bytes from byte 2. A negative count is rejected after being
            // clamped to zero for the size check.
            if (!points(1, static_cast<size_t>(p16(0) < 0 ? 0 : p16(0)), ring) || p16(0) < 0) return badPoints();
            if (!draw(paint.Shape({std::move(ring)}, function == kMetaPolygon, function == kMetaPolygon))) return tooMany();
            continue;
        }
        case kMetaPolyPolygon: { // polygon count, point counts, points
            if (!params.Has(0, 2)) return Corrupt(kName, "a shape record is truncated");
            const size_t polygons = Le16(params.data);
            // The per-polygon counts follow the polygon count, and the points start at word 1 +
            // polygons. For example, with 2 polygons of 3 and 4 points, the counts are words 1 and
            // 2, the first ring starts at word 3, and the second at word 9.
            if (!params.Has(2, 2 * polygons)) return badPoints();
            std::vector<std::vector<MetaPoint>> rings(polygons);
            size_t at = 1 + polygons;
            for (size_t i = 0; i < polygons; ++i) {
                const size_t count = Le16(params.At(2 + 2 * i));
                if (!points(at, count, rings[i])) return badPoints();
                at += 2 * count;
            }
            if (!draw(paint.Shape(std::move(rings), true, true))) return tooMany();
            continue;
        }
        case kMetaSetWindowOrg:
            if (!params.Has(0, 4)) return Corrupt(kName, "a window record is truncated");
            window.orgY = p16(0);
            window.orgX = p16(1);
            continue;
        case kMetaSetWindowExt:
            if (!params.Has(0, 4)) return Corrupt(kName, "a window record is truncated");
            window.extY = p16(0);
            window.extX = p16(1);
            // Only the first extent sets the fallback canvas size, using absolute values so a
            // negative (flipped) extent still gives a size. Later extents affect only the mapping
            // of the records that follow.
            window.known = window.extX != 0 && window.extY != 0;
            if (!sawWindowExt) {
                sawWindowExt = true;
                firstExtX = std::abs(window.extX);
                firstExtY = std::abs(window.extY);
            }
            continue;
        case kMetaStretchDib: // rop, usage, srcH, srcW, ySrc, xSrc, destH, destW, yDest, xDest
            // The raster operation takes words 0 and 1 and the usage is word 2. A usage of 1 means
            // the colour table holds palette indices. The DIB starts at byte 22.
            if (!params.Has(0, 22)) return Corrupt(kName, "a bitmap record is truncated");
            b.blit.rop = Le32(params.data);
            b.blit.paletteIndices = Le16(params.At(4)) == 1;
            b.blit.sh = p16(3); b.blit.sw = p16(4); b.blit.sy = p16(5); b.blit.sx = p16(6);
            hd = p16(7); wd = p16(8); yd = p16(9); xd = p16(10);
            b.blit.sourceFromBottom = true;
            dibAt = 22;
            break;
        case kMetaDibStretchBlt: // rop, srcH, srcW, ySrc, xSrc, destH, destW, yDest, xDest
            // A DibStretchBlt record without a bitmap is skipped.
            if (!hasBitmap) continue;
            if (!params.Has(0, 20)) return Corrupt(kName, "a bitmap record is truncated");
            b.blit.rop = Le32(params.data);
            b.blit.sh = p16(2); b.blit.sw = p16(3); b.blit.sy = p16(4); b.blit.sx = p16(5);
            hd = p16(6); wd = p16(7); yd = p16(8); xd = p16(9);
            dibAt = 20;
            break;
        case kMetaDibBitBlt: // rop, ySrc, xSrc, height, width, yDest, xDest
            if (!hasBitmap) continue;
            if (!params.Has(0, 16)) return Corrupt(kName, "a bitmap record is truncated");
            b.blit.rop = Le32(params.data);
            b.blit.sy = p16(2); b.blit.sx = p16(3);
            // BitBlt does not stretch, so the source and destination share one width and height.
            b.blit.sh = hd = p16(4); b.blit.sw = wd = p16(5);
            yd = p16(6); xd = p16(7);
            dibAt = 16;
            break;
        case kMetaSetDibToDev: // usage, scanCount, startScan, yDib, xDib, height, width, yDest, xDest
            if (!params.Has(0, 18)) return Corrupt(kName, "a bitmap record is truncated");
            // This record has no raster operation field, so blit.rop keeps its default. The scan
            // count and start scan are not read.
            b.blit.paletteIndices = Le16(params.data) == 1;
            b.blit.sy = p16(3); b.blit.sx = p16(4);
            b.blit.sh = hd = p16(5); b.blit.sw = wd = p16(6);
            yd = p16(7); xd = p16(8);
            b.blit.sourceFromBottom = true;
            dibAt = 18;
            break;
        default: continue; // drawing records are not rendered
        }
        const Bytes dib = params.From(dibAt);
        DibInfo parsed;
        // ParseDib checks the DIB header, and the colour table must then fit inside the record.
        // The pixel bits begin right after the table.
        Status s = ParseDib(dib, kName, parsed, b.blit.paletteIndices);
        if (!s) return s;
        if (parsed.colourTableEnd > dib.size) return Corrupt(kName, "a bitmap record's colour table is truncated");
        b.blit.info = dib;
        b.blit.bits = dib.From(parsed.colourTableEnd);
        b.blit.x0 = static_cast<double>(xd);
        b.blit.y0 = static_cast<double>(yd);
        // The destination corners are stored as x..x+w and y..y+h in logical units; they are
        // mapped to the canvas after the loop.
        b.blit.x1 = static_cast<double>(xd + wd);
        b.blit.y1 = static_cast<double>(yd + hd);
        b.window = window;
        pending.push_back(b);
    }
    // A file whose records are all skipped (text, curves, regions, bitmapless blits) is reported
    // as Unsupported rather than as an empty white picture.
    if (pending.empty()) return Unsupported(kName, "the metafile holds nothing that can be drawn");

    // The canvas: the placeable frame, else the first window extent, else the drawing's bounds.
    MetaView view;
    // The bounds cover every shape point and every blit corner in logical units. They are used
    // only for records with no known window and for the last-resort canvas size.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const PendingBlit &p : pending) {
        if (p.blit.shape) {
            for (const auto &ring : p.blit.shape->rings)
                for (const MetaPoint &q : ring) {
                    minX = std::min(minX, q.x);
                    maxX = std::max(maxX, q.x);
                    minY = std::min(minY, q.y);
                    maxY = std::max(maxY, q.y);
                }
            continue;
        }
        minX = std::min({minX, p.blit.x0, p.blit.x1});
        maxX = std::max({maxX, p.blit.x0, p.blit.x1});
        minY = std::min({minY, p.blit.y0, p.blit.y1});
        maxY = std::max({maxY, p.blit.y0, p.blit.y1});
    }
    double canvasW, canvasH;
    // Frame or extent sizes below 1 fall through to the next choice. For example, a file with no
    // placeable header and a first extent of -800, 600 gives an 800 x 600 canvas.
    if (placeable && frameW >= 1 && frameH >= 1) {
        canvasW = frameW;
        canvasH = frameH;
    } else if (sawWindowExt && firstExtX >= 1 && firstExtY >= 1) {
        canvasW = firstExtX;
        canvasH = firstExtY;
    } else {
        canvasW = maxX - minX;
        canvasH = maxY - minY;
    }
    // The canvas is rounded to whole pixels and is never smaller than 1 x 1.
    view.width = std::max<int64_t>(1, std::llround(canvasW));
    view.height = std::max<int64_t>(1, std::llround(canvasH));
    std::vector<MetaBlit> blits;
    for (PendingBlit &p : pending) {
        MetaBlit b = p.blit;
        if (b.shape) {
            // The shape is shared and const, so it is copied before its points are mapped. For
            // example, with window origin 0,0, extent 1000 x 500 and a 200 x 100 canvas, the point
            // (500, 250) maps to (100, 50).
            auto shape = std::make_shared<MetaShape>(*b.shape);
            for (auto &ring : shape->rings)
                for (MetaPoint &q : ring) {
                    if (p.window.known) {
                        q.x = (q.x - p.window.orgX) * (view.width / p.window.extX);
                        q.y = (q.y - p.window.orgY) * (view.height / p.window.extY);
                    } else {
                        q.x -= minX;
                        q.y -= minY;
                    }
                }
            b.shape = std::move(shape);
            blits.push_back(b);
            continue;
        }
        if (p.window.known) { // logical to canvas through the window in force
            // Bitmap corners use the same mapping as shape points. A negative extent flips that
            // axis.
            const double fx = view.width / p.window.extX, fy = view.height / p.window.extY;
            b.x0 = (b.x0 - p.window.orgX) * fx;
            b.x1 = (b.x1 - p.window.orgX) * fx;
            b.y0 = (b.y0 - p.window.orgY) * fy;
            b.y1 = (b.y1 - p.window.orgY) * fy;
        } else {
            b.x0 -= minX;
            b.x1 -= minX;
            b.y0 -= minY;
            b.y1 -= minY;
        }
        blits.push_back(b);
    }
    LimitMetaView(view);
    return PlayMetaBlits(blits, view, target, info, kName);
}

const char *const kWmfExtensions[] = {".wmf", nullptr};

// Writes a record header: the size in 16-bit words, then the function number.
void PutRecordHeader(std::vector<uint8_t> &out, uint32_t words, uint16_t function)
{
    PutLe32(out, words);
    PutLe16(out, function);
}

Status EncodeWmf(const OstraBitmapView &bitmap, const EncodeOptions &, std::vector<uint8_t> &out)
{
    Status s = CheckBitmapView(bitmap, kName);
    if (!s) return s;
    // Sizes are written into signed 16-bit fields, so anything larger cannot be stored.
    if (bitmap.width > 32767 || bitmap.height > 32767)
        return Fail(ErrorCode::TooLarge, kName, "a metafile holds at most 32767 x 32767 pixels");
    std::vector<uint8_t> dib;
    s = AppendDib24(bitmap, dib, kName);
    if (!s) return s;
    if (dib.size() & 1) dib.push_back(0); // records are whole 16-bit words

    out.clear();
    // Placeable header: frame 0,0 to width,height at 96 units per inch, then its checksum.
    PutLe32(out, kPlaceableKey);
    // Handle 0, then the left and top of the frame, both 0.
    PutLe16(out, 0);
    PutLe16(out, 0);
    PutLe16(out, 0);
    PutLe16(out, static_cast<uint32_t>(bitmap.width));
    PutLe16(out, static_cast<uint32_t>(bitmap.height));
    PutLe16(out, 96);
    // This is the reserved word that precedes the checksum.
    PutLe32(out, 0);
    uint16_t checksum = 0;
    // The checksum is the XOR of the first ten 16-bit words (the 20 bytes written so far).
    for (int i = 0; i < 10; ++i) checksum ^= Le16(out.data() + 2 * i);
    PutLe16(out, checksum);

    // A StretchDib record is 3 header words, then 11 parameter words, then the DIB. The DIB was
    // padded above to a whole number of words.
    const uint32_t stretchWords = 3 + 11 + static_cast<uint32_t>(dib.size() / 2);
    // The total counts the 9-word header, two 5-word window records, the StretchDib record and the
    // 3-word EOF record.
    const uint32_t totalWords = 9 + 5 + 5 + stretchWords + 3;
    const size_t headerAt = out.size();
    PutLe16(out, 1);      // in memory
    PutLe16(out, 9);      // header words
    PutLe16(out, 0x0300); // version
    PutLe32(out, totalWords);
    PutLe16(out, 0); // objects
    // The largest record, which is the StretchDib.
    PutLe32(out, stretchWords);
    // The last header word, written as zero.
    PutLe16(out, 0);

    // The window origin is 0,0 and the extent equals the bitmap size, so one logical unit is one
    // pixel. DecodeWmf then maps the picture back to the same size. The extent is written y first,
    // as the decoder reads it.
    PutRecordHeader(out, 5, kMetaSetWindowOrg);
    PutLe16(out, 0);
    PutLe16(out, 0);
    PutRecordHeader(out, 5, kMetaSetWindowExt);
    PutLe16(out, static_cast<uint32_t>(bitmap.height));
    PutLe16(out, static_cast<uint32_t>(bitmap.width));

    PutRecordHeader(out, stretchWords, kMetaStretchDib);
    PutLe32(out, 0x00CC0020); // SRCCOPY
    PutLe16(out, 0);          // DIB_RGB_COLORS
    PutLe16(out, static_cast<uint32_t>(bitmap.height)); // source height, width, y, x
    PutLe16(out, static_cast<uint32_t>(bitmap.width));
    PutLe16(out, 0);
    PutLe16(out, 0);
    PutLe16(out, static_cast<uint32_t>(bitmap.height)); // destination height, width, y, x
    PutLe16(out, static_cast<uint32_t>(bitmap.width));
    PutLe16(out, 0);
    PutLe16(out, 0);
    out.insert(out.end(), dib.begin(), dib.end());

    PutRecordHeader(out, 3, kMetaEof);
    // Compares the bytes actually written after the placeable header against the word count
    // declared in the metafile header.
    if ((out.size() - headerAt) / 2 != totalWords) return Fail(ErrorCode::WriteFailed, kName, "metafile size mismatch");
    return Status::Ok();
}

} // namespace

const Reader kWmfReader = {kName, ostra::imfWmf, SniffWmf, DecodeWmf};
const Writer kWmfWriter = {kName, kWmfExtensions, EncodeWmf};

} // namespace oimg
