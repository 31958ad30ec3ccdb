// TGA, PCX, DCX, PNM and WBMP readers on hand-made files.
#include <gtest/gtest.h>

#include "FormatTestUtil.h"

using namespace fmt_test;

namespace {

std::vector<uint8_t> TgaHeader(int type, int w, int h, int depth, int descriptor, int mapLength = 0, int mapBits = 0)
{
    Buf b;
    b.u8(0).u8(mapLength ? 1 : 0).u8(type).u16(0).u16(mapLength).u8(mapBits).u16(0).u16(0).u16(w).u16(h).u8(depth).u8(descriptor);
    return b.b;
}

TEST(TgaReader, EveryOriginCornerLandsUpright)
{
    // Stored pixels A B / C D in file order; the origin bits say where the first one goes.
    struct Case { int descriptor; const char *topLeft, *topRight, *bottomLeft; };
    const Case cases[] = {
        {0x00, "0000c0", "0000d0", "0000a0"}, // bottom-left origin: first stored row is the bottom
        {0x10, "0000d0", "0000c0", "0000b0"}, // bottom-right
        {0x20, "0000a0", "0000b0", "0000c0"}, // top-left
        {0x30, "0000b0", "0000a0", "0000d0"}, // top-right
    };
    for (const Case &c : cases) {
        Buf f;
        f.append(TgaHeader(2, 2, 2, 24, c.descriptor));
        for (int v : {0xA0, 0xB0, 0xC0, 0xD0}) f.u8(v).u8(0).u8(0);
        const Decoded d = Decode(oimg::kTgaReader, f.b);
        ASSERT_TRUE(d.status.ok()) << d.status.reason;
        EXPECT_EQ(d.image.Hex(0, 0), c.topLeft) << c.descriptor;
        EXPECT_EQ(d.image.Hex(1, 0), c.topRight) << c.descriptor;
        EXPECT_EQ(d.image.Hex(0, 1), c.bottomLeft) << c.descriptor;
    }
}

TEST(TgaReader, RlePacketsCrossRowsAndColourMapAnd16Bit)
{
    // Colour-mapped RLE (type 9): a 3-pixel run crosses from the first row into the second.
    Buf f;
    f.append(TgaHeader(9, 2, 2, 8, 0x20, 2, 24));
    f.bytes({0, 0, 255, 0, 255, 0});  // map: red, green
    f.bytes({0x82, 1, 0x00, 0});      // run of three greens, literal of one red
    Decoded d = Decode(oimg::kTgaReader, f.b);
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    EXPECT_EQ(d.image.Hex(0, 0) + d.image.Hex(1, 0) + d.image.Hex(0, 1) + d.image.Hex(1, 1), "00ff0000ff0000ff00ff0000");

    // 16-bit true colour: 0x7C00 is full red, 0x001F full blue.
    Buf g;
    g.append(TgaHeader(2, 2, 1, 16, 0x20)).u16(0x7C00).u16(0x001F);
    d = Decode(oimg::kTgaReader, g.b);
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    EXPECT_EQ(d.image.Hex(0, 0) + d.image.Hex(1, 0), "ff00000000ff");

    // Grey (type 3).
    Buf k;
    k.append(TgaHeader(3, 1, 1, 8, 0)).u8(0x42);
    d = Decode(oimg::kTgaReader, k.b);
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    EXPECT_EQ(d.image.Hex(0, 0), "424242");
}

TEST(TgaReader, CraftedFilesFailCleanly)
{
    Buf truncated;
    truncated.append(TgaHeader(2, 4, 4, 24, 0)).fill(10, 1);
    Buf rleShort;
    rleShort.append(TgaHeader(10, 4, 4, 24, 0)).bytes({0x83, 1, 2, 3});
    Buf inconsistent;
    inconsistent.append(TgaHeader(1, 1, 1, 8, 0)).u8(0); // colour-mapped without a map
    for (const auto &file : {truncated.b, rleShort.b, inconsistent.b}) {
        const Decoded d = Decode(oimg::kTgaReader, file);
        EXPECT_EQ(d.status.code, oimg::ErrorCode::Corrupt) << d.status.reason;
    }
    EXPECT_FALSE(oimg::kTgaReader.Sniff(inconsistent.b.data(), inconsistent.b.size()));
}

std::vector<uint8_t> PcxHeader(int bpp, int planes, int w, int h, int bytesPerLine, int version = 5)
{
    Buf b;
    b.u8(0x0A).u8(version).u8(1).u8(bpp).u16(0).u16(0).u16(w - 1).u16(h - 1).u16(72).u16(72);
    b.fill(48, 0).u8(0).u8(planes).u16(bytesPerLine).u16(1).pad(128);
    return b.b;
}

TEST(PcxReader, EightBitPaletteAtTheEnd)
{
    Buf f;
    f.append(PcxHeader(8, 1, 3, 2, 4));
    f.bytes({0xC3, 1, 0});        // row 1: a run of three 1s, then the padding byte
    f.bytes({0xC4, 2});           // row 2: 2 2 2 2
    f.u8(0x0C);
    for (int i = 0; i < 256; ++i) f.u8(i == 1 ? 255 : 0).u8(i == 2 ? 255 : 0).u8(0);
    const Decoded d = Decode(oimg::kPcxReader, f.b);
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    EXPECT_EQ(d.image.Hex(0, 0) + d.image.Hex(2, 0), "ff0000ff0000");
    EXPECT_EQ(d.image.Hex(0, 1) + d.image.Hex(2, 1), "00ff0000ff00");
}

TEST(PcxReader, MonoAndFourPlaneEga)
{
    Buf mono;
    mono.append(PcxHeader(1, 1, 10, 1, 2)).bytes({0x80, 0x40}); // bit set is white
    Decoded d = Decode(oimg::kPcxReader, mono.b);
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    EXPECT_EQ(d.image.Hex(0, 0) + d.image.Hex(1, 0) + d.image.Hex(9, 0), "ffffff000000ffffff");

    // Four one-bit planes, empty header palette: the EGA colours apply. Pixel 0 has plane bits
    // 1,0,0,1 (index 9, light blue); pixel 1 has 0,1,0,0 (index 2, green).
    Buf ega;
    ega.append(PcxHeader(1, 4, 2, 1, 2, 2));
    ega.bytes({0x80, 0, 0x40, 0, 0, 0, 0x80, 0});
    d = Decode(oimg::kPcxReader, ega.b);
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    EXPECT_EQ(d.image.Hex(0, 0) + d.image.Hex(1, 0), "5555ff00aa00");
}

TEST(DcxReader, PagesAreFrames)
{
    auto page = [](uint8_t value) {
        Buf p;
        p.append(PcxHeader(8, 3, 2, 1, 2)).bytes({0xC2, value, 0xC2, 0, 0xC2, 0});
        return p.b;
    };
    const std::vector<uint8_t> p1 = page(0x10), p2 = page(0x20);
    Buf f;
    f.u32(0x3ADE68B1).u32(16).u32(16 + p1.size()).u32(0).append(p1).append(p2);
    for (int frame : {0, 1}) {
        const Decoded d = Decode(oimg::kDcxReader, f.b, frame);
        ASSERT_TRUE(d.status.ok()) << d.status.reason;
        EXPECT_EQ(d.info.frameCount, 2);
        EXPECT_EQ(d.image.Hex(1, 0), frame == 0 ? "100000" : "200000");
    }
    EXPECT_EQ(Decode(oimg::kDcxReader, f.b, 2).status.code, oimg::ErrorCode::NoSuchFrame);
    f.put32(8, 5000); // second page beyond the file
    EXPECT_EQ(Decode(oimg::kDcxReader, f.b, 0).status.code, oimg::ErrorCode::Corrupt);
}

std::vector<uint8_t> Text(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(PnmReader, AsciiAndBinaryVariants)
{
    struct Case { const char *what; std::vector<uint8_t> file; std::string first, last; };
    Buf p6;
    p6.str("P6\n2 1\n65535\n").bytes({0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0x7F, 0xFF});
    Buf p5;
    p5.str("P5 2 1 15\n").bytes({15, 5});
    Buf p4;
    p4.str("P4\n# comment\n9 1\n").bytes({0x80, 0x80});
    const Case cases[] = {
        {"P1 packed digits and comments", Text("P1\n# a comment\n3 1\n1#x\n01"), "000000", "000000"},
        {"P2 with maxval 100", Text("P2 2 1 100 50 100"), "808080", "ffffff"},
        {"P3 ascii colour", Text("P3\n2 1\n255\n255 0 0  0 0 255\n"), "ff0000", "0000ff"},
        {"P6 sixteen bit", p6.b, "ff8000", "00007f"},
        {"P5 small maxval", p5.b, "ffffff", "555555"},
        {"P4 bits", p4.b, "000000", "000000"},
    };
    for (const Case &c : cases) {
        const Decoded d = Decode(oimg::kPnmReader, c.file);
        ASSERT_TRUE(d.status.ok()) << c.what << ": " << d.status.reason;
        EXPECT_EQ(d.image.Hex(0, 0), c.first) << c.what;
        EXPECT_EQ(d.image.Hex(d.image.width - 1, 0), c.last) << c.what;
        EXPECT_TRUE(oimg::kPnmReader.Sniff(c.file.data(), c.file.size())) << c.what;
    }
}

TEST(PnmReader, CraftedHeadersFailCleanly)
{
    const std::vector<std::vector<uint8_t>> files = {
        Text("P5 2 2 70000\n"),                 // maxval beyond 16 bits
        Text("P6 2 2 255\nabc"),                 // raster too short
        Text("P2 9999 9999 255 1 2 3"),         // an ASCII raster that short cannot hold that
        Text("P3 2 1 255 1 2 3 4 5 x"),          // not a number
        Text("P5 99999999999 1 255\n"),         // size overflows
    };
    for (const auto &f : files) {
        const Decoded d = Decode(oimg::kPnmReader, f);
        EXPECT_EQ(d.status.code, oimg::ErrorCode::Corrupt) << std::string(f.begin(), f.end()) << ": " << d.status.reason;
    }
}

TEST(WbmpReader, BitsAreWhiteAndMultiByteWidth)
{
    Buf f;
    f.bytes({0, 0, 0x81, 0x00, 1}); // width 128 (two-byte integer), height 1
    f.fill(16, 0).b[5] = 0x80;      // first pixel white
    const Decoded d = Decode(oimg::kWbmpReader, f.b);
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    EXPECT_EQ(d.image.width, 128);
    EXPECT_EQ(d.image.Hex(0, 0) + d.image.Hex(1, 0), "ffffff000000");
    EXPECT_TRUE(oimg::kWbmpReader.Sniff(f.b.data(), f.b.size()));
    f.b.resize(10);
    EXPECT_EQ(Decode(oimg::kWbmpReader, f.b).status.code, oimg::ErrorCode::Corrupt);
}

} // namespace
