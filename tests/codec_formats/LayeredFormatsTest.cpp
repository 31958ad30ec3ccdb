// SGI, PSD and Photo CD readers on hand-made files.
#include <gtest/gtest.h>

#include "FormatTestUtil.h"

using namespace fmt_test;

namespace {

std::vector<uint8_t> SgiHeader(int storage, int bpc, int dimension, int x, int y, int z)
{
    Buf b;
    // Fields are big-endian. Padding to 512 bytes puts the RLE tables or the verbatim samples
    // right after the header.
    b.be16(474).u8(storage).u8(bpc).be16(dimension).be16(x).be16(y).be16(z).be32(0).be32(255).pad(512);
    return b.b;
}

TEST(SgiReader, RleRgbRowsBottomUp)
{
    // Rows in channel order, stored bottom row first: red channel, green, blue.
    const std::vector<std::vector<uint8_t>> rows = {
        {0x03, 255, 0x00},           // red, bottom: run of 255
        {0x83, 10, 20, 30, 0x00},    // red, top: literal
        {0x03, 0, 0x00}, {0x03, 0, 0x00}, {0x03, 0, 0x00}, {0x03, 0, 0x00}};
    Buf f;
    f.append(SgiHeader(1, 1, 3, 3, 2, 3));
    // Two rows times three channels give six row-start words and six row-length words, so the
    // first row begins at 512 + 48 = 560.
    uint32_t offset = 512 + 6 * 8;
    // The start table comes first, then the length table, then the row bytes in the same order. In
    // each count byte, the low seven bits give the length, a set high bit means literal, and zero
    // ends the row.
    for (const auto &r : rows) { f.be32(offset); offset += r.size(); }
    for (const auto &r : rows) f.be32(r.size());
    for (const auto &r : rows) f.append(r);
    const Decoded d = Decode(oimg::kSgiReader, f.b);
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    // The top row comes from the red literal 10, 20, 30 stored second, so x 0 and x 2 give 0a0000
    // and 1e0000. Green and blue are all zero.
    EXPECT_EQ(d.image.Hex(0, 0) + d.image.Hex(2, 0), "0a00001e0000");
    EXPECT_EQ(d.image.Hex(1, 1), "ff0000");

    // Byte 512 + 12 + 3 is the low byte of the fourth start entry (green, top row). Its value 571
    // becomes 0x2F0 = 752, past the end of the 580-byte file.
    f.b[512 + 4 * 3 + 3] = 0xF0; // a row start beyond the file
    EXPECT_EQ(Decode(oimg::kSgiReader, f.b).status.code, oimg::ErrorCode::Corrupt);
}

TEST(SgiReader, VerbatimSixteenBitGrey)
{
    Buf f;
    f.append(SgiHeader(0, 2, 2, 2, 1, 1)).be16(0x1234).be16(0xFF00);
    const Decoded d = Decode(oimg::kSgiReader, f.b);
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    // Samples take two bytes each. The expected greys 0x12 and 0xFF are the high bytes of 0x1234
    // and 0xFF00.
    EXPECT_EQ(d.image.Hex(0, 0) + d.image.Hex(1, 0), "121212ffffff");
    // Dropping one byte leaves only half of the second sample in the file.
    f.b.pop_back();
    EXPECT_EQ(Decode(oimg::kSgiReader, f.b).status.code, oimg::ErrorCode::Corrupt);
}

Buf PsdStart(int channels, int height, int width, int depth, int mode, const std::vector<uint8_t> &modeData = {})
{
    Buf b;
    // Height is written before width. After depth and mode, the colour-mode data is
    // length-prefixed, and the resource and layer sections get zero lengths so the composite image
    // follows at once.
    b.str("8BPS").be16(1).fill(6, 0).be16(channels).be32(height).be32(width).be16(depth).be16(mode);
    b.be32(modeData.size()).append(modeData).be32(0).be32(0); // no resources, no layers
    return b;
}

TEST(PsdReader, RleComposite)
{
    // These are PackBits rows: 0xFF is -1, so the next byte repeats twice, while 0x01 means two
    // literal bytes follow.
    const std::vector<std::vector<uint8_t>> rows = {
        {0xFF, 200}, {0xFF, 10},       // red: repeat twice
        {0xFF, 0}, {0x01, 5, 6},       // green: literal of two
        {0xFF, 50}, {0xFF, 60}};       // blue
    Buf f = PsdStart(3, 2, 2, 8, 3);
    // Compression 1 is followed by one two-byte length per row per channel, six here, before the
    // packed rows.
    f.be16(1);
    for (const auto &r : rows) f.be16(r.size());
    for (const auto &r : rows) f.append(r);
    const Decoded d = Decode(oimg::kPsdReader, f.b);
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    // Row 0 takes red 200, green 0 and blue 50, giving c80032 for both pixels. Row 1 keeps the
    // green literal values 5 and 6.
    EXPECT_EQ(d.image.Hex(0, 0) + d.image.Hex(1, 0), "c80032c80032");
    EXPECT_EQ(d.image.Hex(0, 1) + d.image.Hex(1, 1), "0a053c0a063c");

    // The rows take 13 bytes and the lengths the 12 bytes before them, so size - 20 is the low
    // byte of the third length. That length rises from 2 to 127.
    f.b[f.b.size() - 20] = 0x7F; // a row length far beyond the data
    EXPECT_EQ(Decode(oimg::kPsdReader, f.b).status.code, oimg::ErrorCode::Corrupt);
}

TEST(PsdReader, RawModes)
{
    struct Case { const char *what; std::vector<uint8_t> file; std::string first; };
    Buf grey16 = PsdStart(1, 1, 2, 16, 1);
    grey16.be16(0).be16(0xAB00).be16(0x1200);
    std::vector<uint8_t> palette(768, 0);
    // The colour-mode data holds 256 reds, then 256 greens, then 256 blues, so index 1 maps to 1,
    // 2, 3.
    palette[1] = 1; palette[256 + 1] = 2; palette[512 + 1] = 3;
    Buf indexed = PsdStart(1, 1, 1, 8, 2, palette);
    indexed.be16(0).u8(1);
    Buf cmyk = PsdStart(4, 1, 1, 8, 4);
    cmyk.be16(0).bytes({255, 0, 255, 255}); // magenta ink only
    Buf bitmap = PsdStart(1, 1, 2, 1, 0);
    bitmap.be16(0).u8(0x80); // 1 is black
    const Case cases[] = {
        {"16-bit grey", grey16.b, "ababab"},
        {"indexed", indexed.b, "010203"},
        {"CMYK", cmyk.b, "ff00ff"},
        {"bitmap", bitmap.b, "000000"},
    };
    for (const Case &c : cases) {
        const Decoded d = Decode(oimg::kPsdReader, c.file);
        ASSERT_TRUE(d.status.ok()) << c.what << ": " << d.status.reason;
        EXPECT_EQ(d.image.Hex(0, 0), c.first) << c.what;
    }
}

TEST(PsdReader, CraftedHeadersFailCleanly)
{
    // Each file is well formed up to one bad value: zero channels, RGB mode with one channel, a
    // layer section length of 0xFFFFFFF0 in place of zero, and 20 raw bytes where 4 x 4 x 3 = 48
    // are needed.
    Buf noChannels = PsdStart(0, 1, 1, 8, 3);
    noChannels.be16(0).u8(0);
    Buf rgbOneChannel = PsdStart(1, 1, 1, 8, 3);
    rgbOneChannel.be16(0).u8(0);
    Buf hugeLayers = PsdStart(3, 1, 1, 8, 3);
    hugeLayers.b.resize(hugeLayers.b.size() - 4);
    hugeLayers.be32(0xFFFFFFF0);
    Buf truncatedRaw = PsdStart(3, 4, 4, 8, 3);
    truncatedRaw.be16(0).fill(20, 0);
    for (const auto &f : {noChannels.b, rgbOneChannel.b, hugeLayers.b, truncatedRaw.b}) {
        const Decoded d = Decode(oimg::kPsdReader, f);
        EXPECT_EQ(d.status.code, oimg::ErrorCode::Corrupt) << d.status.reason;
    }
}

// A Photo CD pack with the three base resolutions, each a flat grey of its own luma, and one
// bright pixel at the stored top-right corner of Base/16.
std::vector<uint8_t> PhotoCd(int rotation)
{
    // The buffer ends exactly where the 768 x 512 picture does. Each pair of rows holds two luma
    // rows plus half a row of each chroma plane.
    std::vector<uint8_t> f(0x30000 + 768 * 512 * 3 / 2, 0);
    std::memcpy(&f[2048], "PCD_IPI", 7);
    f[2048 + 0x602] = static_cast<uint8_t>(rotation);
    struct Res { int w, h; size_t offset; uint8_t luma; };
    for (const Res &r : {Res{192, 128, 0x2000, 50}, Res{384, 256, 0xB800, 75}, Res{768, 512, 0x30000, 100}}) {
        uint8_t *p = &f[r.offset];
        // Each pair of rows stores 2w luma bytes, then w/2 bytes of each chroma plane, so p moves
        // on by 3w.
        for (int pair = 0; pair < r.h / 2; ++pair) {
            std::memset(p, r.luma, 2 * r.w);
            std::memset(p + 2 * r.w, 156, r.w / 2);
            std::memset(p + 2 * r.w + r.w / 2, 137, r.w / 2);
            p += 3 * r.w;
        }
    }
    // Byte 191 is the last byte of the first luma row of the 192-wide Base/16, which is its stored
    // top-right pixel.
    f[0x2000 + 191] = 180;
    return f;
}

TEST(PcdReader, PicksTheSmallestResolutionThatCoversTheBox)
{
    const auto file = PhotoCd(0);
    struct Case { int maxW, maxH, w, h; std::string grey; };
    // Each box picks the smallest base that is at least as wide and as high as the box. 100x100 is
    // met by 192x128, width 300 needs 384, and 2000x2000 is met by none, so the largest is used.
    // Zero means no limit.
    const Case cases[] = {{0, 0, 768, 512, "888888"}, {100, 100, 192, 128, "444444"}, {300, 0, 384, 256, "666666"},
                          {2000, 2000, 768, 512, "888888"}};
    for (const Case &c : cases) {
        const Decoded d = Decode(oimg::kPcdReader, file, 0, c.maxW, c.maxH);
        ASSERT_TRUE(d.status.ok()) << d.status.reason;
        EXPECT_EQ(d.image.width, c.w) << c.maxW;
        EXPECT_EQ(d.image.height, c.h) << c.maxW;
        EXPECT_EQ(d.image.Hex(5, 5), c.grey) << c.maxW;
        // The reported width stays that of the largest picture, whichever resolution is decoded.
        EXPECT_EQ(d.info.width, 768);
    }
}

TEST(PcdReader, RotationFlagTurnsThePicture)
{
    const Decoded d = Decode(oimg::kPcdReader, PhotoCd(1), 0, 100, 100);
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    // Rotation swaps the decoded sizes to 128x192, and info.width reports the turned full size,
    // 512.
    EXPECT_EQ(d.image.width, 128);
    EXPECT_EQ(d.image.height, 192);
    EXPECT_EQ(d.info.width, 512);
    EXPECT_EQ(d.image.Hex(0, 0), "f5f5f5"); // the stored top-right corner, turned counter-clockwise

    auto truncated = PhotoCd(0);
    // Cutting the file 100 bytes into the Base/16 data must fail rather than decode a partial
    // picture.
    truncated.resize(0x2000 + 100);
    EXPECT_EQ(Decode(oimg::kPcdReader, truncated).status.code, oimg::ErrorCode::Corrupt);
}

} // namespace
