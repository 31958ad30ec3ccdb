// WMF and EMF readers: bitmap records and solid shapes placed through the metafile's mapping onto white.
#include <gtest/gtest.h>

#include "FormatTestUtil.h"

using namespace fmt_test;

namespace {

// A bottom-up 24-bit DIB of one row of pixels (0xRRGGBB).
std::vector<uint8_t> RowDib(const std::vector<uint32_t> &colours)
{
    Buf b;
    // One-row header: width is the colour count, height is 1, depth is 24 bits and colours-used is
    // zero.
    b.u32(40).u32(colours.size()).u32(1).u16(1).u16(24).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
    for (uint32_t c : colours) b.u8(c).u8(c >> 8).u8(c >> 16);
    // Pads to a four-byte row: two colours take 6 bytes, padded to 8, for 48 bytes in all.
    b.pad(40 + ((colours.size() * 3 + 3) & ~size_t(3)));
    return b.b;
}

Buf WmfStart(int right, int bottom, int inch, int objects = 0)
{
    Buf f;
    // Writes a bounding box from (0, 0) to (right, bottom) and its units per inch, then the
    // standard header. The header's object-count field sets how many object slots records may
    // fill.
    f.u32(0x9AC6CDD7).u16(0).u16(0).u16(0).u16(right).u16(bottom).u16(inch).u32(0).u16(0);
    f.u16(1).u16(9).u16(0x300).u32(0).u16(objects).u32(0).u16(0);
    return f;
}

void WmfRecord(Buf &f, uint16_t function, const std::vector<int> &params, const std::vector<uint8_t> &tail = {})
{
    // Record sizes count 16-bit words: three for the size and function fields, plus one per
    // parameter and half the tail. The tail must therefore have an even length, which RowDib's
    // padding gives.
    f.u32(3 + params.size() + tail.size() / 2).u16(function);
    for (int p : params) f.u16(static_cast<uint16_t>(p));
    f.append(tail);
}

TEST(WmfReader, StretchDibGoesThroughTheWindowMapping)
{
    // A frame of one inch by half an inch in twips: 96 x 48 pixels. The DIB (red, blue) fills
    // the right half.
    Buf f = WmfStart(1440, 720, 1440);
    WmfRecord(f, 0x020B, {0, 0});
    WmfRecord(f, 0x020C, {720, 1440});
    // Parameters run last to first: destination x 720, y 0, width and height 720, then source
    // origin 0,0 and source size 2 x 1. At 15 units per pixel, 720 units are 48 pixels, so the two
    // source pixels stretch over columns 48-71 and 72-95 and down every row.
    WmfRecord(f, 0x0F43, {0x0020, 0x00CC, 0, 1, 2, 0, 0, 720, 720, 0, 720}, RowDib({0xFF0000, 0x0000FF}));
    WmfRecord(f, 0x0000, {});
    const Decoded d = Decode(oimg::kWmfReader, f.b);
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    EXPECT_EQ(d.image.width, 96);
    EXPECT_EQ(d.image.height, 48);
    // Column 10 lies left of the bitmap, so it keeps the white background.
    EXPECT_EQ(d.image.Hex(10, 10), "ffffff");
    EXPECT_EQ(d.image.Hex(50, 10), "ff0000");
    EXPECT_EQ(d.image.Hex(90, 40), "0000ff");
}

// Pixels as "x,y=rrggbb" so that a failure shows every point at once.
std::string Pixels(const Decoded &d, const std::vector<std::pair<int, int>> &points)
{
    std::string out;
    // Each entry ends with a space. Callers compare against Pixels(d, {}) + literal, where the
    // empty call only turns the literal into a std::string.
    for (auto [x, y] : points) out += std::to_string(x) + "," + std::to_string(y) + "=" + d.image.Hex(x, y) + " ";
    return out;
}

enum : uint16_t {
    kWmfSelect = 0x012D, kWmfDelete = 0x01F0, kWmfPen = 0x02FA, kWmfBrush = 0x02FC, kWmfRectangle = 0x041B,
    kWmfEllipse = 0x0418, kWmfPolygon = 0x0324, kWmfPolyPolygon = 0x0538, kWmfMoveTo = 0x0214, kWmfLineTo = 0x0213,
};

TEST(WmfReader, DrawsSolidShapesWithTheSelectedPenAndBrush)
{
    Buf f = WmfStart(20, 20, 96, 2);
    // A colour is a 32-bit red-green-blue word split into two 16-bit parameters, low word first.
    // So 0x00FF, 0x0000 here is red, and 0x0000, 0x00FF on the pen below is blue.
    WmfRecord(f, kWmfBrush, {0, 0x00FF, 0x0000, 0}); // solid red, slot 0
    WmfRecord(f, kWmfSelect, {0});
    WmfRecord(f, kWmfPen, {5, 0, 0, 0, 0});          // PS_NULL, slot 1
    WmfRecord(f, kWmfSelect, {1});
    // The rectangle covers 2 to 7 in each direction, because its right and bottom edges are left
    // out.
    WmfRecord(f, kWmfRectangle, {8, 8, 2, 2});       // bottom, right, top, left
    WmfRecord(f, kWmfDelete, {1});
    // After slot 1 is deleted, the new pen takes the lowest free slot, which is slot 1 again.
    WmfRecord(f, kWmfPen, {0, 1, 1, 0x0000, 0x00FF}); // solid blue, back in slot 1
    WmfRecord(f, kWmfSelect, {1});
    WmfRecord(f, kWmfDelete, {0});
    WmfRecord(f, kWmfBrush, {0, 0xFF00, 0x0000, 0}); // solid green, back in slot 0
    WmfRecord(f, kWmfSelect, {0});
    // Drawn with the blue pen and green brush selected: the centre 15,15 fills, the box corner
    // 10,10 stays white, and the top point 15,10 falls on the pen.
    WmfRecord(f, kWmfEllipse, {20, 20, 10, 10});
    // Point count 3, then x,y pairs (10,0), (18,0), (10,8). Pixel 12,2 lies inside, 17,7 lies
    // beyond the hypotenuse, and 10,0 lies on an edge.
    WmfRecord(f, kWmfPolygon, {3, 10, 0, 18, 0, 10, 8}); // green triangle, blue edges
    WmfRecord(f, kWmfMoveTo, {18, 0});               // y, x
    // The line from (0,18) to (8,18) paints x 0 to 7, and the end pixel 8 stays white.
    WmfRecord(f, kWmfLineTo, {18, 8});
    WmfRecord(f, 0x0000, {});
    const Decoded d = Decode(oimg::kWmfReader, f.b);
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    ASSERT_EQ(d.image.width, 20);
    // Rectangle: right and bottom edges excluded. Ellipse: centre filled, box corner untouched,
    // top point on the pen. Triangle: inside filled, beyond the hypotenuse white. Line: last
    // pixel left out.
    EXPECT_EQ(Pixels(d, {{2, 2}, {7, 7}, {8, 8}, {1, 5}, {15, 15}, {10, 10}, {15, 10}, {12, 2}, {17, 7}, {10, 0},
                         {0, 18}, {7, 18}, {8, 18}}),
              Pixels(d, {}) + "2,2=ff0000 7,7=ff0000 8,8=ffffff 1,5=ffffff 15,15=00ff00 10,10=ffffff 15,10=0000ff "
                              "12,2=00ff00 17,7=ffffff 10,0=0000ff 0,18=0000ff 7,18=0000ff 8,18=ffffff ");
}

TEST(WmfReader, PolyPolygonFillModeDecidesTheHole)
{
    for (int mode : {1, 2}) { // ALTERNATE leaves the inner square empty, WINDING fills it
        Buf f = WmfStart(10, 10, 96, 2);
        // A null pen in slot 0 keeps outlines off the checked pixels.
        WmfRecord(f, kWmfPen, {5, 0, 0, 0, 0});
        WmfRecord(f, kWmfSelect, {0});
        WmfRecord(f, kWmfBrush, {0, 0, 0, 0}); // solid black
        WmfRecord(f, kWmfSelect, {1});
        WmfRecord(f, 0x0106, {mode});
        // Two rings of four points: the outer square 0 to 10 and the inner square 3 to 7, both
        // listed in the same turning direction. At 5,5 the winding count is 2, so only alternate
        // fill leaves a hole.
        WmfRecord(f, kWmfPolyPolygon, {2, 4, 4, 0, 0, 10, 0, 10, 10, 0, 10, 3, 3, 7, 3, 7, 7, 3, 7});
        const Decoded d = Decode(oimg::kWmfReader, f.b);
        ASSERT_TRUE(d.status.ok()) << d.status.reason;
        EXPECT_EQ(d.image.Hex(1, 1), "000000") << mode;
        EXPECT_EQ(d.image.Hex(5, 5), mode == 1 ? "ffffff" : "000000") << mode;
    }
}

TEST(WmfReader, NothingDrawableOrBrokenFilesAreRefused)
{
    // With no drawing record the file has nothing to show, which is Unsupported rather than
    // Corrupt.
    Buf nothing = WmfStart(100, 100, 96);
    WmfRecord(nothing, 0x020B, {0, 0});
    WmfRecord(nothing, 0x0000, {});
    EXPECT_EQ(Decode(oimg::kWmfReader, nothing.b).status.code, oimg::ErrorCode::Unsupported);

    struct Case {
        const char *what;
        int objects;
        std::vector<std::pair<uint16_t, std::vector<int>>> records;
    };
    // The count -1 goes out as 0xFFFF. The polygon cases claim more points than their parameters
    // hold, and the truncated rectangle has only two of its four values.
    const Case cases[] = {
        {"select beyond the table", 2, {{kWmfSelect, {2}}}},
        {"select an empty slot", 2, {{kWmfSelect, {1}}}},
        {"delete beyond the table", 1, {{kWmfDelete, {7}}}},
        {"create into a full table", 1, {{kWmfBrush, {0, 0, 0, 0}}, {kWmfBrush, {0, 0, 0, 0}}}},
        {"polygon count past the record", 0, {{kWmfPolygon, {3, 0, 0, 5, 5}}}},
        {"negative polygon count", 0, {{kWmfPolygon, {-1, 0, 0}}}},
        {"polypolygon counts past the record", 0, {{kWmfPolyPolygon, {2, 3, 300, 0, 0, 5, 0, 5, 5}}}},
        {"polypolygon count past the record", 0, {{kWmfPolyPolygon, {40, 3}}}},
        {"truncated rectangle", 0, {{kWmfRectangle, {5, 5}}}},
    };
    for (const Case &c : cases) {
        Buf f = WmfStart(100, 100, 96, c.objects);
        for (const auto &[function, params] : c.records) WmfRecord(f, function, params);
        // A valid rectangle follows every case so the file would be drawable. The Corrupt result
        // must therefore come from the record under test.
        WmfRecord(f, kWmfRectangle, {10, 10, 0, 0});
        WmfRecord(f, 0x0000, {});
        EXPECT_EQ(Decode(oimg::kWmfReader, f.b).status.code, oimg::ErrorCode::Corrupt) << c.what;
    }

    Buf overrun = WmfStart(100, 100, 96);
    // A size of 5000 words claims 10000 bytes, while only the function and 10 bytes follow.
    overrun.u32(5000).u16(0x0F43).fill(10, 0);
    EXPECT_EQ(Decode(oimg::kWmfReader, overrun.b).status.code, oimg::ErrorCode::Corrupt);

    Buf badDib = WmfStart(100, 100, 96);
    // The tail holds only the bitmap's header-size field, with neither the rest of the header nor
    // any pixels.
    WmfRecord(badDib, 0x0F43, {0x0020, 0x00CC, 0, 1, 2, 0, 0, 1, 2, 0, 0}, {40, 0, 0, 0});
    EXPECT_EQ(Decode(oimg::kWmfReader, badDib.b).status.code, oimg::ErrorCode::Corrupt);
}

TEST(WmfReader, EndlessOverdrawIsRefused)
{
    // Twenty records each stretching one pixel over a 1000 x 1000 canvas: a tiny file that would
    // otherwise paint twenty times its picture (and thousands of times with more records).
    Buf f = WmfStart(1000, 1000, 96);
    // Each record stretches one pixel over 1000 x 1000, a million painted pixels per record. The
    // test expects Corrupt, so twenty million pixels of painting on a million-pixel canvas must be
    // refused.
    for (int i = 0; i < 20; ++i)
        WmfRecord(f, 0x0F43, {0x0020, 0x00CC, 0, 1, 1, 0, 0, 1000, 1000, 0, 0}, RowDib({0x808080}));
    WmfRecord(f, 0x0000, {});
    const Decoded d = Decode(oimg::kWmfReader, f.b);
    EXPECT_EQ(d.status.code, oimg::ErrorCode::Corrupt) << d.status.reason;

    // The same with filled rectangles over the whole canvas.
    Buf fills = WmfStart(1000, 1000, 96);
    // Filled rectangles covering the whole canvas must be refused the same way.
    for (int i = 0; i < 20; ++i) WmfRecord(fills, kWmfRectangle, {1000, 1000, 0, 0});
    WmfRecord(fills, 0x0000, {});
    EXPECT_EQ(Decode(oimg::kWmfReader, fills.b).status.code, oimg::ErrorCode::Corrupt);
}

Buf EmfHeader(int right, int bottom, int handles = 1)
{
    Buf f;
    // Writes record type 1 of 88 bytes with inclusive bounds 0 to right and 0 to bottom, so 9
    // gives a 10-pixel canvas. Handles sets the size of the object table, whose slot 0 the later
    // tests treat as the metafile itself.
    f.u32(1).u32(88).u32(0).u32(0).u32(right).u32(bottom).fill(16, 0).u32(0x464D4520).u32(0x10000);
    f.u32(0).u32(0).u16(handles).u16(0).u32(0).u32(0).u32(0).u32(1920).u32(1080).u32(508).u32(286);
    return f;
}

void EmfStretchDiBits(Buf &f, int x, int y, int cx, int cy, const std::vector<uint8_t> &dib, int srcW)
{
    // The fixed part is 80 bytes: type, size, 16 bounds bytes and 14 fields. The info header is
    // placed at offset 80 of the record, and the bits at 120, right after the 40-byte header.
    f.u32(81).u32(80 + dib.size()).fill(16, 0);
    // Fields in order: destination x and y, source origin 0,0, source width srcW and height 1,
    // header offset and size, bits offset and size, usage 0, raster operation, then destination
    // width and height.
    f.u32(x).u32(y).u32(0).u32(0).u32(srcW).u32(1).u32(80).u32(40).u32(120).u32(dib.size() - 40).u32(0)
        .u32(0x00CC0020).u32(cx).u32(cy);
    f.append(dib);
}

void EmfRecord(Buf &f, uint32_t type, const std::vector<int32_t> &params)
{
    // The size covers the 8-byte type and size fields plus four bytes per parameter.
    f.u32(type).u32(8 + 4 * params.size());
    for (int32_t p : params) f.u32(static_cast<uint32_t>(p));
}

TEST(EmfReader, PlacesBitmapsInDeviceSpaceIncludingMirrorsAndMapping)
{
    Buf f = EmfHeader(9, 9); // a 10 x 10 canvas
    // A 1x1 green source stretched over 3x3 at (2,2) fills 2 to 4, so 4,4 is green and 5,5 stays
    // white.
    EmfStretchDiBits(f, 2, 2, 3, 3, RowDib({0x00FF00}), 1);
    // Width -2 from x 9 covers columns 7 and 8, flipped, so blue lands at 7 and red at 8.
    EmfStretchDiBits(f, 9, 6, -2, 1, RowDib({0xFF0000, 0x0000FF}), 2); // mirrored: blue left of red
    EmfRecord(f, 17, {8});              // MM_ANISOTROPIC
    EmfRecord(f, 9, {100, 100});        // window extent
    EmfRecord(f, 11, {10, 10});         // viewport extent: a tenth
    // With window 100 and viewport 10, each logical unit is a tenth of a pixel, so (0,80) sized 10
    // x 10 becomes the single pixel (0,8).
    EmfStretchDiBits(f, 0, 80, 10, 10, RowDib({0x123456}), 1);
    // Type 14 closes every EMF file in these tests.
    EmfRecord(f, 14, {0, 16, 20});
    const Decoded d = Decode(oimg::kEmfReader, f.b);
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    EXPECT_EQ(d.image.width, 10);
    EXPECT_EQ(d.image.Hex(0, 0), "ffffff");
    EXPECT_EQ(d.image.Hex(2, 2) + d.image.Hex(4, 4), "00ff0000ff00");
    EXPECT_EQ(d.image.Hex(5, 5), "ffffff");
    EXPECT_EQ(d.image.Hex(7, 6) + d.image.Hex(8, 6), "0000ffff0000");
    EXPECT_EQ(d.image.Hex(0, 8) + d.image.Hex(1, 8), "123456ffffff");
}

// Object indices with the top bit set name stock objects instead of table slots.
constexpr int32_t kStock = int32_t(0x80000000u);

TEST(EmfReader, DrawsSolidShapesWithTableAndStockObjects)
{
    // Three handles: slot 0 for the metafile, and slots 1 and 2 for created objects.
    Buf f = EmfHeader(19, 19, 3);
    EmfRecord(f, 39, {1, 0, 0x0000FF, 0});   // EMR_CREATEBRUSHINDIRECT: solid red in 1
    EmfRecord(f, 37, {1});                   // EMR_SELECTOBJECT
    EmfRecord(f, 37, {kStock | 8});          // NULL_PEN
    // With the null pen, the red fill covers 2 to 7, and 8,8 lies outside.
    EmfRecord(f, 43, {2, 2, 8, 8});          // EMR_RECTANGLE
    EmfRecord(f, 37, {kStock | 4});          // BLACK_BRUSH
    // The ellipse uses the stock black brush: its centre 15,15 is black and its corner 10,10 is
    // white.
    EmfRecord(f, 42, {10, 10, 20, 20});      // EMR_ELLIPSE
    EmfRecord(f, 38, {2, 0, 1, 0, 0xFF0000}); // EMR_CREATEPEN: blue in 2
    EmfRecord(f, 37, {2});
    // Reselects the red brush in slot 1, while the blue pen in slot 2 stays selected.
    EmfRecord(f, 37, {1});
    // Four bounds values, count 3, then points (10,0), (18,0), (10,8). Pixel 12,2 fills red, 17,7
    // stays white, and the vertex 10,0 is blue.
    EmfRecord(f, 3, {0, 0, 0, 0, 3, 10, 0, 18, 0, 10, 8}); // EMR_POLYGON
    // Box 0,10 to 6,16: the blue pen covers 0,10 and, since right and bottom are exclusive, also
    // 5,15. Inside, 3,13 is red, and 6,16 lies outside.
    EmfRecord(f, 43, {0, 10, 6, 16});        // the pen runs inside the box
    // Deleting the selected brush does not affect the line below, which is drawn with the pen.
    EmfRecord(f, 40, {1});                   // EMR_DELETEOBJECT
    EmfRecord(f, 27, {0, 18});               // EMR_MOVETOEX
    // Draws blue from x 0 to 7 on row 18, leaving out the end point 8.
    EmfRecord(f, 54, {8, 18});               // EMR_LINETO
    EmfRecord(f, 14, {0, 16, 20});
    const Decoded d = Decode(oimg::kEmfReader, f.b);
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    ASSERT_EQ(d.image.width, 20);
    EXPECT_EQ(Pixels(d, {{2, 2}, {7, 7}, {8, 8}, {15, 15}, {10, 10}, {12, 2}, {17, 7}, {10, 0}, {0, 18}, {7, 18}, {8, 18},
                         {0, 10}, {5, 15}, {3, 13}, {6, 16}}),
              Pixels(d, {}) + "2,2=ff0000 7,7=ff0000 8,8=ffffff 15,15=000000 10,10=ffffff 12,2=ff0000 17,7=ffffff "
                              "10,0=0000ff 0,18=0000ff 7,18=0000ff 8,18=ffffff 0,10=0000ff 5,15=0000ff 3,13=ff0000 "
                              "6,16=ffffff ");
}

TEST(EmfReader, ShapesFollowTheMappingAndSixteenBitRecords)
{
    // A tenth-scale mapping; POLYPOLYGON16 with the default alternate fill leaves a hole.
    Buf f = EmfHeader(9, 9, 2);
    EmfRecord(f, 17, {8});
    EmfRecord(f, 9, {100, 100});
    EmfRecord(f, 11, {10, 10});
    EmfRecord(f, 39, {1, 0, 0x00FF00, 0});
    EmfRecord(f, 37, {1});
    EmfRecord(f, 37, {kStock | 8});
    // Packs x into the low 16 bits and y into the high 16 bits of one parameter, as the 16-bit
    // records store points.
    const auto pair = [](int x, int y) { return int32_t((x & 0xFFFF) | (y << 16)); };
    // Four bounds values, 2 polygons, 8 points in total, counts 4 and 4, then the outer square 0
    // to 100 and the inner square 30 to 70. The tenth-scale mapping turns these into 0 to 9 and a
    // hole around 5,5.
    EmfRecord(f, 91, {0, 0, 0, 0, 2, 8, 4, 4, pair(0, 0), pair(100, 0), pair(100, 100), pair(0, 100), pair(30, 30),
                      pair(70, 30), pair(70, 70), pair(30, 70)});
    const Decoded d = Decode(oimg::kEmfReader, f.b);
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    EXPECT_EQ(Pixels(d, {{1, 1}, {9, 9}, {5, 5}}), Pixels(d, {}) + "1,1=00ff00 9,9=00ff00 5,5=ffffff ");
}

TEST(EmfReader, BadObjectsAndPointCountsAreCorrupt)
{
    struct Case {
        const char *what;
        std::vector<std::pair<uint32_t, std::vector<int32_t>>> records;
    };
    // With three handles, index 3 is out of range, slot 2 was never created, and slot 0 is the
    // metafile. 0x40000000 four-byte points come to 2^32 bytes, and the last polypolygon case has
    // one polygon of 3 points while its total says 4.
    const Case cases[] = {
        {"select beyond the table", {{37, {3}}}},
        {"select an empty slot", {{37, {2}}}},
        {"select the metafile itself", {{37, {0}}}},
        {"create beyond the table", {{39, {3, 0, 0, 0}}}},
        {"delete beyond the table", {{40, {9}}}},
        {"polygon count past the record", {{3, {0, 0, 0, 0, 3, 0, 0, 5, 5}}}},
        {"huge polygon16 count", {{86, {0, 0, 0, 0, 0x40000000, 0}}}},
        {"polypolygon counts that miss the total", {{8, {0, 0, 0, 0, 1, 4, 3, 0, 0, 5, 0, 5, 5}}}},
        {"polypolygon count past the record", {{8, {0, 0, 0, 0, 0x7FFFFFFF, 3}}}},
        {"truncated pen", {{38, {1, 0}}}},
    };
    for (const Case &c : cases) {
        Buf f = EmfHeader(9, 9, 3);
        for (const auto &[type, params] : c.records) EmfRecord(f, type, params);
        // A valid rectangle and the closing record follow each case, so the failure must come from
        // the case's own record.
        EmfRecord(f, 43, {0, 0, 5, 5});
        EmfRecord(f, 14, {0, 16, 20});
        EXPECT_EQ(Decode(oimg::kEmfReader, f.b).status.code, oimg::ErrorCode::Corrupt) << c.what;
    }
}

TEST(EmfReader, BrokenRecordsFailCleanly)
{
    Buf tiny = EmfHeader(9, 9);
    // Size 4 is smaller than the record's own 8-byte type and size fields.
    tiny.u32(81).u32(4);
    Buf outside = EmfHeader(9, 9);
    const auto dib = RowDib({0});
    EmfStretchDiBits(outside, 0, 0, 1, 1, dib, 1);
    // Offset 56 within the record, which starts at 88, is the bits-offset field. The value 5000
    // points far past the 124-byte record.
    outside.put32(88 + 56, 5000); // bits offset beyond the record
    Buf nothing = EmfHeader(9, 9);
    // A mapping record alone draws nothing, so the result is Unsupported.
    EmfRecord(nothing, 9, {100, 100}); // only a window extent
    EXPECT_EQ(Decode(oimg::kEmfReader, tiny.b).status.code, oimg::ErrorCode::Corrupt);
    EXPECT_EQ(Decode(oimg::kEmfReader, outside.b).status.code, oimg::ErrorCode::Corrupt);
    EXPECT_EQ(Decode(oimg::kEmfReader, nothing.b).status.code, oimg::ErrorCode::Unsupported);
}

} // namespace
