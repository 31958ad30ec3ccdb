// BMP reader on hand-made files: RLE, bit fields, row order, OS/2 headers, palette bounds.
#include <gtest/gtest.h>

#include "FormatTestUtil.h"

using namespace fmt_test;

namespace {

// Describes one BMP for MakeBmp to assemble. The default is a 1x1, 24-bit, uncompressed picture
// with a 40-byte header and a file header.
struct BmpSpec {
    uint32_t headerSize = 40;
    int32_t width = 1, height = 1;
    int bpp = 24;
    uint32_t compression = 0;
    uint32_t clrUsed = 0;
    std::vector<uint32_t> palette;       // 0x00RRGGBB
    std::vector<uint32_t> masks;         // written after a 40-byte header, or inside a larger one
    std::vector<uint8_t> bits;
    bool fileHeader = true;
};

// A 12-byte header is written in the core layout, with 16-bit sizes and three-byte palette
// entries. Any other size gets the 40-byte fields, and a larger header holds four masks, with
// zeros for those not given, and is padded up to headerSize. The 14-byte file header points at the
// bits that follow the DIB.
std::vector<uint8_t> MakeBmp(const BmpSpec &s)
{
    Buf dib;
    if (s.headerSize == 12) {
        dib.u32(12).u16(s.width).u16(s.height).u16(1).u16(s.bpp);
        for (uint32_t c : s.palette) dib.u8(c).u8(c >> 8).u8(c >> 16);
    } else {
        dib.u32(s.headerSize).u32(s.width).u32(s.height).u16(1).u16(s.bpp).u32(s.compression).u32(s.bits.size())
            .u32(2835).u32(2835).u32(s.clrUsed).u32(0);
        if (s.headerSize > 40) {
            for (size_t i = 0; i < 4; ++i) dib.u32(i < s.masks.size() ? s.masks[i] : 0);
            dib.pad(s.headerSize);
        } else {
            for (uint32_t m : s.masks) dib.u32(m);
        }
        for (uint32_t c : s.palette) dib.u32(c);
    }
    if (!s.fileHeader) return dib.append(s.bits).b;
    Buf f;
    // The bits offset is 14 plus the DIB's size. For example, a 40-byte header with no palette or
    // masks puts the bits at 54.
    f.str("BM").u32(14 + dib.size() + s.bits.size()).u32(0).u32(14 + dib.size());
    return f.append(dib.b).append(s.bits).b;
}

// Palette entries written as 0x00RRGGBB: index 0 black, 1 red, 2 green, 3 blue.
const std::vector<uint32_t> kFour = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

// Collects the decoded rows as text, top row first, so a test can compare the whole picture at
// once.
std::vector<std::string> Rows(const Image &img)
{
    std::vector<std::string> rows;
    for (int y = 0; y < img.height; ++y) {
        std::string r;
        for (int x = 0; x < img.width; ++x) r += (x ? " " : "") + img.Hex(x, y);
        rows.push_back(r);
    }
    return rows;
}

TEST(BmpReader, Rle8RunsLiteralsDeltaAndEndOfLine)
{
    BmpSpec s;
    s.width = 4; s.height = 3; s.bpp = 8; s.compression = 1; s.clrUsed = 4; s.palette = kFour;
    // The bottom row comes first in the bits. The 0,3 literal takes three indices plus one pad
    // byte to keep an even count. The 0,2 delta moves two right without writing, and those two
    // pixels come out black.
    s.bits = {4, 1, 0, 0,                 // bottom: four reds, end of line
              0, 3, 2, 3, 2, 0, 1, 1, 0, 0, // literal green blue green (padded), one red
              0, 2, 2, 0, 2, 3, 0, 1};      // delta two right, two blues, end of picture
    const Decoded d = Decode(oimg::kBmpReader, MakeBmp(s));
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    EXPECT_EQ(Rows(d.image), (std::vector<std::string>{"000000 000000 0000ff 0000ff",
                                                        "00ff00 0000ff 00ff00 ff0000",
                                                        "ff0000 ff0000 ff0000 ff0000"}));
}

TEST(BmpReader, Rle4AlternatesNibbles)
{
    BmpSpec s;
    s.width = 5; s.height = 2; s.bpp = 4; s.compression = 2;
    s.palette.assign(16, 0);
    for (int i = 0; i < 16; ++i) s.palette[i] = static_cast<uint32_t>(i * 0x111111);
    // A run of 5 with byte 0x12 alternates its two nibbles: 1 2 1 2 1. The literal 3 holds 3, 4
    // and 5 in two bytes, the last low nibble being unused.
    s.bits = {5, 0x12, 0, 0,          // bottom: 1 2 1 2 1
              0, 3, 0x34, 0x50,       // top: literal 3 4 5
              2, 0x66, 0, 1};         // then 6 6
    const Decoded d = Decode(oimg::kBmpReader, MakeBmp(s));
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    EXPECT_EQ(Rows(d.image), (std::vector<std::string>{"333333 444444 555555 666666 666666",
                                                        "111111 222222 111111 222222 111111"}));
}

TEST(BmpReader, BitFieldsAfterHeaderAndInsideV5Header)
{
    BmpSpec s565;
    s565.width = 3; s565.bpp = 16; s565.compression = 3; s565.masks = {0xF800, 0x07E0, 0x001F};
    // The three 16-bit values are stored little-endian. Blue is 0x10, which is 16 of 31, and it
    // scales to 16*255/31 = 131.6, rounded to 132 (0x84).
    s565.bits = {0x00, 0xF8, 0xE0, 0x07, 0x10, 0x00, 0, 0}; // red, green, blue at 16/31
    Decoded d = Decode(oimg::kBmpReader, MakeBmp(s565));
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    EXPECT_EQ(Rows(d.image), (std::vector<std::string>{"ff0000 00ff00 000084"}));

    BmpSpec v5;
    v5.headerSize = 124; v5.width = 1; v5.bpp = 32; v5.compression = 3;
    v5.masks = {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF};
    // The four bytes read little-endian as 0x11223344, so the masks pick red 0x11, green 0x22 and
    // blue 0x33, leaving 0x44 to the fourth mask.
    v5.bits = {0x44, 0x33, 0x22, 0x11};
    d = Decode(oimg::kBmpReader, MakeBmp(v5));
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    EXPECT_EQ(d.image.Hex(0, 0), "112233");
}

TEST(BmpReader, TopDownRowsAndHeaderlessDib)
{
    BmpSpec s;
    // A negative height stores the rows top first. Each 3-byte pixel is padded to a 4-byte row,
    // and the reported height must still be positive.
    s.width = 1; s.height = -2; s.bpp = 24;
    s.bits = {0, 0, 255, 0, 0, 255, 0, 0}; // first stored row red, then green (rows padded to 4)
    Decoded d = Decode(oimg::kBmpReader, MakeBmp(s));
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    EXPECT_EQ(Rows(d.image), (std::vector<std::string>{"ff0000", "00ff00"}));
    EXPECT_EQ(d.info.height, 2);

    s.fileHeader = false; // a packed DIB saved as .dib, reached through its extension
    d = Decode(oimg::kBmpReader, MakeBmp(s));
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    EXPECT_EQ(Rows(d.image), (std::vector<std::string>{"ff0000", "00ff00"}));
}

TEST(BmpReader, Os2CoreHeaderWithThreeByteColours)
{
    BmpSpec s;
    s.headerSize = 12; s.width = 9; s.height = 1; s.bpp = 1;
    s.palette = {0x102030, 0xFFFFFF};
    // At 1 bit per pixel, 0xAA gives pixels 1 to 8 as alternating indices 1 and 0, and the top bit
    // of 0x80 gives pixel 9. Index 1 is white; the row is padded to 4 bytes.
    s.bits = {0xAA, 0x80, 0, 0};
    const Decoded d = Decode(oimg::kBmpReader, MakeBmp(s));
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    EXPECT_EQ(Rows(d.image)[0], "ffffff 102030 ffffff 102030 ffffff 102030 ffffff 102030 ffffff");
}

TEST(BmpReader, IndexBeyondAShortPaletteIsBlack)
{
    BmpSpec s;
    s.width = 2; s.bpp = 8; s.clrUsed = 2; s.palette = {0xFFFFFF, 0x00FF00};
    // Index 200 lies past the two palette entries that clrUsed declares, so that pixel decodes as
    // black.
    s.bits = {1, 200, 0, 0};
    const Decoded d = Decode(oimg::kBmpReader, MakeBmp(s));
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    EXPECT_EQ(Rows(d.image)[0], "00ff00 000000");
}

TEST(BmpReader, EmbeddedPngBitsGoToThePngReader)
{
    const oimg::Writer *png = oimg::FindWriterForExtension(".png");
    ASSERT_NE(png, nullptr);
    const Image src = Pattern(5, 4);
    BmpSpec s;
    // Compression 5 with a depth of 0 marks the bits as a whole embedded file, filled here by the
    // PNG writer's output.
    s.width = 5; s.height = 4; s.bpp = 0; s.compression = 5;
    ASSERT_TRUE(png->Encode(src.View(), {}, s.bits).ok());
    const Decoded d = Decode(oimg::kBmpReader, MakeBmp(s));
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    EXPECT_EQ(d.image.bgr, src.bgr);

    // Only JPEG or PNG may fill that slot: bitmaps nested in one another would recurse as deep
    // as the file is long.
    BmpSpec nested = s;
    // The nested case puts a complete BMP where the embedded file belongs, and it must be refused
    // as Corrupt.
    nested.bits = MakeBmp(s);
    EXPECT_EQ(Decode(oimg::kBmpReader, MakeBmp(nested)).status.code, oimg::ErrorCode::Corrupt);
}

TEST(BmpReader, CraftedFilesFailCleanly)
{
    BmpSpec good;
    good.width = 2; good.height = 2; good.bits.assign(16, 7);
    const std::vector<uint8_t> base = MakeBmp(good);

    std::vector<uint8_t> offsetBeyond = base;
    // Bytes 10 and 11 are the low half of the file header's bits offset; here they are raised far
    // past the end of the file.
    offsetBeyond[10] = 0xFF; offsetBeyond[11] = 0xFF;
    std::vector<uint8_t> truncated(base.begin(), base.end() - 5);
    std::vector<uint8_t> badHeader = base;
    // Byte 14 is the low byte of the DIB header size, which follows the 14-byte file header.
    badHeader[14] = 5;
    BmpSpec rle = good;
    // Two reds and an end of line are followed by a lone 2 with no colour byte and no
    // end-of-picture code.
    rle.bpp = 8; rle.compression = 1; rle.palette = kFour; rle.clrUsed = 4; rle.bits = {2, 1, 0, 0, 2};
    BmpSpec badDepth = good;
    badDepth.bpp = 7;
    BmpSpec rleDepth = good;
    rleDepth.compression = 1; // RLE8 with 24 bits

    struct Case { const char *what; std::vector<uint8_t> file; oimg::ErrorCode code; };
    const Case cases[] = {
        {"bits offset beyond the file", offsetBeyond, oimg::ErrorCode::Corrupt},
        {"truncated bits", truncated, oimg::ErrorCode::Corrupt},
        {"header size 5", badHeader, oimg::ErrorCode::Corrupt},
        {"RLE without end", MakeBmp(rle), oimg::ErrorCode::Corrupt},
        {"7 bits per pixel", MakeBmp(badDepth), oimg::ErrorCode::Corrupt},
        {"RLE8 at 24 bits", MakeBmp(rleDepth), oimg::ErrorCode::Corrupt},
        {"only the signature", {'B', 'M'}, oimg::ErrorCode::Corrupt},
    };
    for (const Case &c : cases) {
        const Decoded d = Decode(oimg::kBmpReader, c.file);
        EXPECT_EQ(d.status.code, c.code) << c.what << ": " << d.status.reason;
        EXPECT_FALSE(d.status.reason.empty()) << c.what;
    }
}

TEST(BmpReader, AbsurdSizeFailsBeforeAskingForStorage)
{
    BmpSpec s;
    // The 100000 by 100000 size is declared, yet only four bytes of bits follow.
    s.width = 100000; s.height = 100000; s.bpp = 1; s.compression = 0;
    s.palette = {0, 0xFFFFFF};
    s.bits = {0, 0, 0, 0};
    ImageTarget target;
    oimg::DecodeInfo info;
    const std::vector<uint8_t> file = MakeBmp(s);
    const oimg::Status st = oimg::kBmpReader.Decode({file.data(), file.size()}, {}, target, info);
    EXPECT_EQ(st.code, oimg::ErrorCode::TooLarge) << st.reason;
    // begins stays 0 only if the reader refused before asking the target for any storage.
    EXPECT_EQ(target.begins, 0);
}

} // namespace
