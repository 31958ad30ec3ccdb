// WMF and EMF readers: bitmap records placed through the metafile's mapping onto white.
#include <gtest/gtest.h>

#include "FormatTestUtil.h"

using namespace fmt_test;

namespace {

// A bottom-up 24-bit DIB of one row of pixels (0xRRGGBB).
std::vector<uint8_t> RowDib(const std::vector<uint32_t> &colours)
{
    Buf b;
    b.u32(40).u32(colours.size()).u32(1).u16(1).u16(24).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
    for (uint32_t c : colours) b.u8(c).u8(c >> 8).u8(c >> 16);
    b.pad(40 + ((colours.size() * 3 + 3) & ~size_t(3)));
    return b.b;
}

Buf WmfStart(int right, int bottom, int inch)
{
    Buf f;
    f.u32(0x9AC6CDD7).u16(0).u16(0).u16(0).u16(right).u16(bottom).u16(inch).u32(0).u16(0);
    f.u16(1).u16(9).u16(0x300).u32(0).u16(0).u32(0).u16(0);
    return f;
}

void WmfRecord(Buf &f, uint16_t function, const std::vector<int> &params, const std::vector<uint8_t> &tail = {})
{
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
    WmfRecord(f, 0x0F43, {0x0020, 0x00CC, 0, 1, 2, 0, 0, 720, 720, 0, 720}, RowDib({0xFF0000, 0x0000FF}));
    WmfRecord(f, 0x0000, {});
    const Decoded d = Decode(oimg::kWmfReader, f.b);
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    EXPECT_EQ(d.image.width, 96);
    EXPECT_EQ(d.image.height, 48);
    EXPECT_EQ(d.image.Hex(10, 10), "ffffff");
    EXPECT_EQ(d.image.Hex(50, 10), "ff0000");
    EXPECT_EQ(d.image.Hex(90, 40), "0000ff");
}

TEST(WmfReader, VectorOnlyOrBrokenFilesAreRefused)
{
    Buf vector = WmfStart(100, 100, 96);
    WmfRecord(vector, 0x041B, {0, 0, 10, 10}); // META_RECTANGLE
    WmfRecord(vector, 0x0000, {});
    EXPECT_EQ(Decode(oimg::kWmfReader, vector.b).status.code, oimg::ErrorCode::Unsupported);

    Buf overrun = WmfStart(100, 100, 96);
    overrun.u32(5000).u16(0x0F43).fill(10, 0);
    EXPECT_EQ(Decode(oimg::kWmfReader, overrun.b).status.code, oimg::ErrorCode::Corrupt);

    Buf badDib = WmfStart(100, 100, 96);
    WmfRecord(badDib, 0x0F43, {0x0020, 0x00CC, 0, 1, 2, 0, 0, 1, 2, 0, 0}, {40, 0, 0, 0});
    EXPECT_EQ(Decode(oimg::kWmfReader, badDib.b).status.code, oimg::ErrorCode::Corrupt);
}

TEST(WmfReader, EndlessOverdrawIsRefused)
{
    // Twenty records each stretching one pixel over a 1000 x 1000 canvas: a tiny file that would
    // otherwise paint twenty times its picture (and thousands of times with more records).
    Buf f = WmfStart(1000, 1000, 96);
    for (int i = 0; i < 20; ++i)
        WmfRecord(f, 0x0F43, {0x0020, 0x00CC, 0, 1, 1, 0, 0, 1000, 1000, 0, 0}, RowDib({0x808080}));
    WmfRecord(f, 0x0000, {});
    const Decoded d = Decode(oimg::kWmfReader, f.b);
    EXPECT_EQ(d.status.code, oimg::ErrorCode::Corrupt) << d.status.reason;
}

Buf EmfHeader(int right, int bottom)
{
    Buf f;
    f.u32(1).u32(88).u32(0).u32(0).u32(right).u32(bottom).fill(16, 0).u32(0x464D4520).u32(0x10000);
    f.u32(0).u32(0).u16(1).u16(0).u32(0).u32(0).u32(0).u32(1920).u32(1080).u32(508).u32(286);
    return f;
}

void EmfStretchDiBits(Buf &f, int x, int y, int cx, int cy, const std::vector<uint8_t> &dib, int srcW)
{
    f.u32(81).u32(80 + dib.size()).fill(16, 0);
    f.u32(x).u32(y).u32(0).u32(0).u32(srcW).u32(1).u32(80).u32(40).u32(120).u32(dib.size() - 40).u32(0)
        .u32(0x00CC0020).u32(cx).u32(cy);
    f.append(dib);
}

void EmfRecord(Buf &f, uint32_t type, const std::vector<int32_t> &params)
{
    f.u32(type).u32(8 + 4 * params.size());
    for (int32_t p : params) f.u32(static_cast<uint32_t>(p));
}

TEST(EmfReader, PlacesBitmapsInDeviceSpaceIncludingMirrorsAndMapping)
{
    Buf f = EmfHeader(9, 9); // a 10 x 10 canvas
    EmfStretchDiBits(f, 2, 2, 3, 3, RowDib({0x00FF00}), 1);
    EmfStretchDiBits(f, 9, 6, -2, 1, RowDib({0xFF0000, 0x0000FF}), 2); // mirrored: blue left of red
    EmfRecord(f, 17, {8});              // MM_ANISOTROPIC
    EmfRecord(f, 9, {100, 100});        // window extent
    EmfRecord(f, 11, {10, 10});         // viewport extent: a tenth
    EmfStretchDiBits(f, 0, 80, 10, 10, RowDib({0x123456}), 1);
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

TEST(EmfReader, BrokenRecordsFailCleanly)
{
    Buf tiny = EmfHeader(9, 9);
    tiny.u32(81).u32(4);
    Buf outside = EmfHeader(9, 9);
    const auto dib = RowDib({0});
    EmfStretchDiBits(outside, 0, 0, 1, 1, dib, 1);
    outside.put32(88 + 56, 5000); // bits offset beyond the record
    Buf vectorOnly = EmfHeader(9, 9);
    EmfRecord(vectorOnly, 43, {0, 0, 5, 5}); // EMR_RECTANGLE
    EXPECT_EQ(Decode(oimg::kEmfReader, tiny.b).status.code, oimg::ErrorCode::Corrupt);
    EXPECT_EQ(Decode(oimg::kEmfReader, outside.b).status.code, oimg::ErrorCode::Corrupt);
    EXPECT_EQ(Decode(oimg::kEmfReader, vectorOnly.b).status.code, oimg::ErrorCode::Unsupported);
}

} // namespace
