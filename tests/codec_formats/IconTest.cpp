// ICO and CUR readers: every entry a frame, largest first, masks over white, PNG entries.
#include <gtest/gtest.h>

#include "FormatTestUtil.h"

using namespace fmt_test;

namespace {

// A DIB entry: header with doubled height, palette, colour bits, AND mask.
std::vector<uint8_t> DibEntry(int w, int h, int bpp, const std::vector<uint32_t> &palette,
                              const std::vector<uint8_t> &colourBits, const std::vector<uint8_t> &mask)
{
    // The 40-byte info header stores twice the picture height because the colour rows are followed
    // by the AND-mask rows. The colours-used field carries the palette size, so an empty palette
    // writes zero.
    Buf b;
    b.u32(40).u32(w).u32(2 * h).u16(1).u16(bpp).u32(0).u32(0).u32(0).u32(0).u32(palette.size()).u32(0);
    for (uint32_t c : palette) b.u32(c);
    // Palette entries go out as little-endian words, so 0xFF0000 becomes the bytes 00 00 FF 00,
    // which is red in blue-green-red order. Colour bits and mask are appended as given, so callers
    // must supply rows already padded to four bytes.
    return b.append(colourBits).append(mask).b;
}

std::vector<uint8_t> IconFile(int type, const std::vector<std::vector<uint8_t>> &entries,
                              const std::vector<std::pair<int, int>> &sizes)
{
    Buf f;
    f.u16(0).u16(type).u16(entries.size());
    // Pixel data starts after the 6-byte header and one 16-byte directory entry per image. With
    // four entries the first image sits at 6 + 64 = 70, and each later offset adds the previous
    // entry's length.
    uint32_t offset = 6 + 16 * entries.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        // The width and height bytes come from sizes, not from the entry, so sizes needs one pair
        // per entry. The directory always claims 32 bits per pixel, whatever the entry holds.
        f.u8(sizes[i].first).u8(sizes[i].second).u8(0).u8(0).u16(1).u16(32).u32(entries[i].size()).u32(offset);
        offset += entries[i].size();
    }
    for (const auto &e : entries) f.append(e);
    return f.b;
}

// Each 1-bit row takes four bytes. 0xA0 is binary 1010 and 0x50 is 0101, and the mask byte 0x30 is
// 0011, marking the last two pixels of the bottom row.
std::vector<uint8_t> MaskedOneBit()
{
    // 4 x 2, palette black and red. Bottom row stored first: 1 0 1 0 with pixels 2 and 3
    // transparent; top row 0 1 0 1, opaque.
    return DibEntry(4, 2, 1, {0x000000, 0xFF0000}, {0xA0, 0, 0, 0, 0x50, 0, 0, 0}, {0x30, 0, 0, 0, 0x00, 0, 0, 0});
}

// Each pixel is blue at alpha 128 in blue-green-red-alpha order, which over white gives 7f7fff.
// The mask is one zeroed four-byte row per picture row, so every pixel is opaque.
std::vector<uint8_t> HalfAlphaBlue(int side)
{
    std::vector<uint8_t> bits;
    for (int i = 0; i < side * side; ++i) bits.insert(bits.end(), {255, 0, 0, 128});
    return DibEntry(side, side, 32, {}, bits, std::vector<uint8_t>(4 * side, 0));
}

std::vector<uint8_t> GreenWithoutMask(int side)
{
    std::vector<uint8_t> bits;
    // Rounds 24-bit rows up to four bytes: for side 6, 18 bytes become (18 + 3) & ~3 = 20.
    const int row = (side * 3 + 3) & ~3;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) bits.insert(bits.end(), {0, 255, 0});
        bits.resize(static_cast<size_t>(row) * (y + 1), 0);
    }
    // The mask is left empty, and the test still expects this entry to decode.
    return DibEntry(side, side, 24, {}, bits, {});
}

TEST(IcoReader, EntriesComeLargestFirstWithMasksOverWhite)
{
    std::vector<uint8_t> png;
    const oimg::Writer *pngWriter = oimg::FindWriterForExtension(".png");
    ASSERT_NE(pngWriter, nullptr);
    const Image yellow = Solid(3, 3, 0, 255, 255);
    ASSERT_TRUE(pngWriter->Encode(yellow.View(), {}, png).ok());

    // Entries are stored out of size order, so the frame order must come from size. By area they
    // run 8x8 (64), 6x6 (36), 3x3 (9) and 4x2 (8).
    const auto file = IconFile(1, {MaskedOneBit(), GreenWithoutMask(6), png, HalfAlphaBlue(8)},
                               {{4, 2}, {6, 6}, {3, 3}, {8, 8}});
    struct Expect { int w, h; std::string topLeft; };
    const Expect order[] = {{8, 8, "7f7fff"}, {6, 6, "00ff00"}, {3, 3, "ffff00"}, {4, 2, "000000"}};
    for (int i = 0; i < 4; ++i) {
        const Decoded d = Decode(oimg::kIcoReader, file, i);
        ASSERT_TRUE(d.status.ok()) << i << ": " << d.status.reason;
        EXPECT_EQ(d.info.frameCount, 4);
        EXPECT_EQ(d.image.width, order[i].w) << i;
        EXPECT_EQ(d.image.height, order[i].h) << i;
        EXPECT_EQ(d.image.Hex(0, 0), order[i].topLeft) << i;
    }
    // The masked entry: transparent pixels show white, a transparent set pixel inverts.
    const Decoded masked = Decode(oimg::kIcoReader, file, 3);
    // The top row is the one stored second (0101) and is fully opaque. In the bottom row, red
    // under the mask inverts to 00ffff and black under the mask shows white.
    EXPECT_EQ(masked.image.Hex(0, 0) + masked.image.Hex(1, 0) + masked.image.Hex(2, 0) + masked.image.Hex(3, 0),
              "000000ff0000000000ff0000");
    EXPECT_EQ(masked.image.Hex(0, 1) + masked.image.Hex(1, 1) + masked.image.Hex(2, 1) + masked.image.Hex(3, 1),
              "ff000000000000ffffffffff");
    // Four entries give frame indices 0 to 3, so index 4 must be rejected rather than clamped.
    EXPECT_EQ(Decode(oimg::kIcoReader, file, 4).status.code, oimg::ErrorCode::NoSuchFrame);
}

TEST(CurReader, ReadsCursorEntries)
{
    const auto file = IconFile(2, {MaskedOneBit()}, {{4, 2}});
    EXPECT_TRUE(oimg::kCurReader.Sniff(file.data(), file.size()));
    // Type 2 in the header makes this a cursor, which the ICO reader's sniff refuses.
    EXPECT_FALSE(oimg::kIcoReader.Sniff(file.data(), file.size()));
    const Decoded d = Decode(oimg::kCurReader, file);
    ASSERT_TRUE(d.status.ok()) << d.status.reason;
    EXPECT_EQ(d.image.Hex(1, 0), "ff0000");
}

TEST(IcoReader, CraftedFilesFailCleanly)
{
    auto beyond = IconFile(1, {MaskedOneBit()}, {{4, 2}});
    // Bytes 18 and 19 are the low half of the first entry's data offset: the entry starts at 6 and
    // its offset field 12 bytes later. The offset becomes 65535 in an 86-byte file.
    beyond[18] = 0xFF; beyond[19] = 0xFF; // data offset past the end
    // A 64x64 24-bit entry needs 64 rows of 192 bytes, but only three colour bytes follow its
    // header.
    auto shortBits = IconFile(1, {DibEntry(64, 64, 24, {}, {1, 2, 3}, {})}, {{64, 64}});
    auto noEntries = std::vector<uint8_t>{0, 0, 1, 0, 0, 0};
    // The header claims five entries, but only three directory bytes follow instead of 80.
    auto shortDirectory = std::vector<uint8_t>{0, 0, 1, 0, 5, 0, 1, 2, 3};
    for (const auto &f : {beyond, shortBits, noEntries, shortDirectory}) {
        const Decoded d = Decode(oimg::kIcoReader, f);
        EXPECT_EQ(d.status.code, oimg::ErrorCode::Corrupt) << d.status.reason;
    }
}

} // namespace
