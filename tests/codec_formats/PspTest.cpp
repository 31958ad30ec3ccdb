// Paint Shop Pro reader: composite and single-layer pictures in each compression, palettes, and
// files that must fail cleanly.
#include <gtest/gtest.h>
#include <zlib.h>

#include "FormatTestUtil.h"

using namespace fmt_test;

namespace {

// These are the compression codes written into the attribute and composite fields. The failure
// test also writes 3, which must come back as Unsupported.
enum Comp { kRaw = 0, kRle = 1, kZlib = 2 };

std::vector<uint8_t> Header(int major)
{
    Buf b;
    // The signature area is padded to 32 bytes and followed by the major and minor version, so the
    // first block starts at byte 36.
    b.str("Paint Shop Pro Image File\n\x1a").pad(32).u16(major).u16(0);
    return b.b;
}

// A block; version 3 files carry the first chunk's length in the header.
std::vector<uint8_t> Block(int major, int id, const std::vector<uint8_t> &body, uint32_t firstChunk = 0)
{
    Buf b;
    // A block begins with the four-byte marker and a 16-bit id. The length written last counts
    // only the body.
    b.str(std::string("~BK\0", 4)).u16(id);
    // Only version 3 has this extra field, so a version 5 block header is 10 bytes and a version 3
    // header is 14.
    if (major < 4) b.u32(firstChunk);
    b.u32(static_cast<uint32_t>(body.size())).append(body);
    return b.b;
}

// Version 4+ chunks start with their length, itself included.
std::vector<uint8_t> Chunk(const std::vector<uint8_t> &fields)
{
    // The length includes its own four bytes, so 12 field bytes give 16.
    return Buf().u32(static_cast<uint32_t>(fields.size() + 4)).append(fields).b;
}

std::vector<uint8_t> Attributes(int major, int w, int h, int comp, int depth, bool grey = false)
{
    Buf f;
    // Writes width, height, eight resolution bytes, a metric byte, compression, depth, planes (3
    // for 24-bit) and colour count (256 below 24 bits).
    f.u32(w).u32(h).fill(8, 0).u8(0).u16(comp).u16(depth).u16(depth == 24 ? 3 : 1).u32(depth == 24 ? 0 : 256);
    f.u8(grey ? 1 : 0).u32(0).u32(0).u16(1).u32(1);
    // Version 3 keeps the fields bare and reports their size in the block header, while later
    // versions wrap them in a chunk.
    return Block(major, 0, major < 4 ? f.b : Chunk(f.b), static_cast<uint32_t>(f.size()));
}

std::vector<uint8_t> Encode(const std::vector<uint8_t> &plane, int w, int comp)
{
    Buf out;
    if (comp == kRaw) {
        // Raw rows are each padded to a multiple of four bytes, so a 3-wide row becomes 4 bytes.
        for (size_t y = 0; y < plane.size() / w; ++y) {
            out.b.insert(out.b.end(), plane.begin() + y * w, plane.begin() + (y + 1) * w);
            out.pad((out.size() + 3) / 4 * 4);
        }
    } else if (comp == kRle) {
        for (size_t i = 0; i < plane.size();) {
            size_t run = 1;
            while (i + run < plane.size() && plane[i + run] == plane[i] && run < 127) ++run;
            // A run byte is 128 plus the count, capped at 127 repeats, and single bytes go out as
            // a literal of length 1. For example, kBlue {0,0,255,0,10,40} becomes 130 0, 1 255, 1
            // 0, 1 10, 1 40.
            if (run > 1) out.u8(128 + run).u8(plane[i]);
            else out.u8(1).u8(plane[i]);
            i += run;
        }
    } else {
        // Compresses the whole plane into one zlib stream, then trims it to the size compress
        // reports.
        uLongf size = compressBound(plane.size());
        out.b.resize(size);
        compress(out.b.data(), &size, plane.data(), plane.size());
        out.b.resize(size);
    }
    return out.b;
}

std::vector<uint8_t> ChannelBlock(int major, int bitmapType, int channelType, const std::vector<uint8_t> &data)
{
    Buf f;
    // Writes the compressed length, a zero uncompressed length, the bitmap type and the channel
    // type. In version 5 the compressed length sits 14 bytes into the block, after the 10-byte
    // block header and the 4-byte chunk length.
    f.u32(static_cast<uint32_t>(data.size())).u32(0).u16(bitmapType).u16(channelType);
    Buf body;
    body.append(major < 4 ? f.b : Chunk(f.b)).append(data);
    return Block(major, 5, body.b, static_cast<uint32_t>(f.size()));
}

std::vector<uint8_t> CompositeAttributes(int w, int h, int depth, int comp, int type)
{
    // Writes width, height, depth, compression, planes, a zero and the composite type.
    // CompositeFile uses type 1 for its thumbnail and 0 for the full picture.
    return Block(5, 17, Chunk(Buf().u32(w).u32(h).u16(depth).u16(comp).u16(depth == 24 ? 3 : 1).u32(0).u16(type).b));
}

// 3x2 RGB: red, green, blue planes.
const std::vector<uint8_t> kRed = {255, 255, 255, 0, 10, 20};
// Read across the three planes, the top row is ff0000, ff8000, ff00ff and the row below is 000000,
// 0a0a0a, 141e28.
const std::vector<uint8_t> kGreen = {0, 128, 0, 0, 10, 30};
const std::vector<uint8_t> kBlue = {0, 0, 255, 0, 10, 40};

std::vector<uint8_t> RgbChannels(int major, int bitmapType, int comp)
{
    // Channel types 1, 2 and 3 tag red, green and blue, and each plane is encoded on its own.
    return Buf()
        .append(ChannelBlock(major, bitmapType, 1, Encode(kRed, 3, comp)))
        .append(ChannelBlock(major, bitmapType, 2, Encode(kGreen, 3, comp)))
        .append(ChannelBlock(major, bitmapType, 3, Encode(kBlue, 3, comp)))
        .b;
}

// A composite bank holding a 1x1 thumbnail before the full picture, as real files order them.
std::vector<uint8_t> CompositeFile(int comp)
{
    Buf bank;
    // The bank opens with a count chunk of two composites.
    bank.append(Chunk(Buf().u32(2).b));
    bank.append(CompositeAttributes(1, 1, 24, kRaw, 1));
    // The thumbnail's single raw byte is padded to four, as Encode pads raw rows.
    bank.append(ChannelBlock(5, 5, 1, {9, 0, 0, 0}));
    bank.append(CompositeAttributes(3, 2, 24, comp, 0));
    bank.append(RgbChannels(5, 8, comp));
    return Buf().append(Header(5)).append(Attributes(5, 3, 2, comp, 24)).append(Block(5, 16, bank.b)).b;
}

std::vector<uint8_t> LayerBlock(int major, int comp, int width = 3)
{
    Buf info;
    // Version 3 names are a fixed 256-byte field followed by a type byte. Later versions store a
    // length, the text and the type.
    if (major < 4) info.fill(256, 0).u8(0);
    else info.u16(5).str("Layer").u8(1);
    // Writes the rectangle 0,0 to width,2, then 64 zero bytes. A width below 3 makes the layer
    // narrower than the canvas.
    info.u32(0).u32(0).u32(width).u32(2).fill(64, 0);
    Buf body;
    if (major < 4) {
        // Bitmap count 1 and channel count 3. In version 3 these sit in the same info fields, so
        // the first-chunk size includes them.
        info.u16(1).u16(3);
        body.append(info.b);
    } else {
        body.append(Chunk(info.b)).append(Chunk(Buf().u16(1).u16(3).b));
    }
    body.append(RgbChannels(major, 0, comp));
    return Block(major, 4, body.b, static_cast<uint32_t>(info.size()));
}

std::vector<uint8_t> LayerFile(int major, int comp)
{
    return Buf().append(Header(major)).append(Attributes(major, 3, 2, comp, 24)).append(Block(major, 3, LayerBlock(major, comp))).b;
}

void ExpectRgbPicture(const Decoded &d, const std::string &what)
{
    ASSERT_TRUE(d.status.ok()) << what << ": " << d.status.reason;
    ASSERT_EQ(d.image.width, 3) << what;
    ASSERT_EQ(d.image.height, 2) << what;
    const char *expected[] = {"ff0000", "ff8000", "ff00ff", "000000", "0a0a0a", "141e28"};
    // Pixels are checked row by row, with i % 3 as x and i / 3 as y.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d.image.Hex(i % 3, i / 3), expected[i]) << what << " pixel " << i;
}

TEST(PspReader, ReadsRgbCompositesAndSingleLayersInEveryCompression)
{
    for (int comp : {kRaw, kRle, kZlib}) {
        const std::string tag = " compression " + std::to_string(comp);
        ExpectRgbPicture(Decode(oimg::kPspReader, CompositeFile(comp)), "composite" + tag);
        ExpectRgbPicture(Decode(oimg::kPspReader, LayerFile(5, comp)), "layer" + tag);
        ExpectRgbPicture(Decode(oimg::kPspReader, LayerFile(3, comp)), "version 3 layer" + tag);
    }
}

TEST(PspReader, ReadsPalettedAndGreyPictures)
{
    // Indices are 0, 1, 2 on the top row and 2, 1, 0 below, so (0,1) repeats index 2, which is
    // blue. The palette block holds a count chunk of 3, then four-byte entries.
    const std::vector<uint8_t> index = {0, 1, 2, 2, 1, 0};
    // Entries are blue, green, red, unused: red, green, blue.
    const std::vector<uint8_t> paletteBlock =
        Block(5, 2, Buf().append(Chunk(Buf().u32(3).b)).bytes({0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0}).b);

    Buf bank;
    // Writes a count chunk of one composite, then the 8-bit composite attributes, the palette, and
    // the single index channel of type 0.
    bank.append(Chunk(Buf().u32(1).b)).append(CompositeAttributes(3, 2, 8, kRle, 0)).append(paletteBlock);
    bank.append(ChannelBlock(5, 8, 0, Encode(index, 3, kRle)));
    const std::vector<uint8_t> paletted =
        Buf().append(Header(5)).append(Attributes(5, 3, 2, kRle, 8)).append(Block(5, 16, bank.b)).b;
    const Decoded p = Decode(oimg::kPspReader, paletted);
    ASSERT_TRUE(p.status.ok()) << p.status.reason;
    EXPECT_EQ(p.image.Hex(0, 0), "ff0000");
    EXPECT_EQ(p.image.Hex(1, 0), "00ff00");
    EXPECT_EQ(p.image.Hex(2, 0), "0000ff");
    EXPECT_EQ(p.image.Hex(0, 1), "0000ff");

    Buf greyBank;
    greyBank.append(Chunk(Buf().u32(1).b)).append(CompositeAttributes(3, 2, 8, kRaw, 0));
    greyBank.append(ChannelBlock(5, 8, 0, Encode({0, 50, 100, 150, 200, 250}, 3, kRaw)));
    // The greyscale flag in the attributes turns the same 8-bit channel into grey levels: 50 gives
    // 323232 and 250 gives fafafa.
    const std::vector<uint8_t> grey =
        Buf().append(Header(5)).append(Attributes(5, 3, 2, kRaw, 8, true)).append(Block(5, 16, greyBank.b)).b;
    const Decoded g = Decode(oimg::kPspReader, grey);
    ASSERT_TRUE(g.status.ok()) << g.status.reason;
    EXPECT_EQ(g.image.Hex(1, 0), "323232");
    EXPECT_EQ(g.image.Hex(2, 1), "fafafa");
}

TEST(PspReader, BrokenFilesFailAsCorruptAndUnreadableOnesAsUnsupported)
{
    using oimg::ErrorCode;
    const std::vector<uint8_t> good = CompositeFile(kZlib);
    // The 36-byte file header ends at this offset.
    const size_t firstBlock = 36;

    auto truncatedHeader = Header(5);
    // Cutting to 34 bytes splits the version field in half.
    truncatedHeader.resize(34);
    auto badMarker = good;
    // Replaces the '~' of the first block marker.
    badMarker[firstBlock] = 'x';
    auto blockPastEnd = good;
    // Dropping the last byte leaves the outer block shorter than its length says.
    blockPastEnd.resize(good.size() - 1);
    // A composite bank of zero images, with no attribute block.
    auto noAttributes = Buf().append(Header(5)).append(Block(5, 16, Chunk(Buf().u32(0).b))).b;
    auto zeroWidth = Buf().append(Header(5)).append(Attributes(5, 0, 2, kRaw, 24)).b;
    // Attributes, but no picture block at all.
    auto noPicture = Buf().append(Header(5)).append(Attributes(5, 3, 2, kRaw, 24)).b;
    // The channel's data length points past its block.
    auto channelPastBlock = CompositeFile(kRaw);
    {
        const std::vector<uint8_t> lastChannel = ChannelBlock(5, 8, 3, Encode(kBlue, 3, kRaw));
        // The last channel block ends the file, and its compressed-length field lies 14 bytes in.
        // Setting it to 1000 points far past the 8 raw data bytes.
        const size_t at = channelPastBlock.size() - lastChannel.size() + 14;
        Buf tmp{channelPastBlock};
        tmp.put32(at, 1000);
        channelPastBlock = tmp.b;
    }
    // The last channel's zlib stream header is broken.
    auto damagedZlib = good;
    // Flips the first byte of the last zlib stream, which ends the file.
    damagedZlib[damagedZlib.size() - Encode(kBlue, 3, kZlib).size()] ^= 0xFF;
    auto rleShort = Buf()
                        .append(Header(5))
                        .append(Attributes(5, 3, 2, kRle, 24))
                        .append(Block(5, 3, LayerBlock(5, kRle)))
                        .b;
    {
        // The last channel's RLE stream ends a pixel early: its final byte was a one-byte literal.
        const std::vector<uint8_t> blue = Encode(kBlue, 3, kRle);
        Buf tmp{rleShort};
        // The channel block is 26 bytes of headers (10 for the block, 16 for the chunk) plus the
        // data, so this is its start. The shortened length drops the final pair 1 40, leaving five
        // of the six pixels.
        const size_t channelStart = tmp.size() - (blue.size() + 26);
        tmp.put32(channelStart + 14, static_cast<uint32_t>(blue.size() - 2));
        rleShort = tmp.b;
    }
    // Compression 3 and depth 48 are well formed but not readable, so the test expects Unsupported
    // rather than Corrupt.
    auto jpeg = Buf().append(Header(5)).append(Attributes(5, 3, 2, 3, 24)).append(Block(5, 3, LayerBlock(5, kRaw))).b;
    auto deep = Buf().append(Header(5)).append(Attributes(5, 3, 2, kRaw, 48)).append(Block(5, 3, LayerBlock(5, kRaw))).b;
    // The test expects Unsupported both for two layers and for one layer narrower than the canvas.
    auto twoLayers = Buf()
                         .append(Header(5))
                         .append(Attributes(5, 3, 2, kRaw, 24))
                         .append(Block(5, 3, Buf().append(LayerBlock(5, kRaw)).append(LayerBlock(5, kRaw)).b))
                         .b;
    auto partialLayer =
        Buf().append(Header(5)).append(Attributes(5, 3, 2, kRaw, 24)).append(Block(5, 3, LayerBlock(5, kRaw, 2))).b;

    const struct {
        const char *what;
        std::vector<uint8_t> file;
        ErrorCode code;
    } cases[] = {
        {"truncated header", truncatedHeader, ErrorCode::Corrupt},
        {"bad block marker", badMarker, ErrorCode::Corrupt},
        {"block past end", blockPastEnd, ErrorCode::Corrupt},
        {"no attributes", noAttributes, ErrorCode::Corrupt},
        {"zero width", zeroWidth, ErrorCode::Corrupt},
        {"no picture", noPicture, ErrorCode::Corrupt},
        {"channel past block", channelPastBlock, ErrorCode::Corrupt},
        {"damaged zlib", damagedZlib, ErrorCode::Corrupt},
        {"short RLE", rleShort, ErrorCode::Corrupt},
        {"JPEG compression", jpeg, ErrorCode::Unsupported},
        {"48-bit", deep, ErrorCode::Unsupported},
        {"two layers", twoLayers, ErrorCode::Unsupported},
        {"layer smaller than canvas", partialLayer, ErrorCode::Unsupported},
    };
    for (const auto &c : cases) {
        const Decoded d = Decode(oimg::kPspReader, c.file);
        EXPECT_EQ(d.status.code, c.code) << c.what << ": " << d.status.reason;
        // Every failure, Corrupt or Unsupported, must carry a reason.
        EXPECT_FALSE(d.status.reason.empty()) << c.what;
    }
}

TEST(PspReader, StopsWhenTheCallerAborts)
{
    const std::vector<uint8_t> file = CompositeFile(kRaw);
    ImageTarget target;
    // Zero makes the first Aborted() call return true, since polls++ >= 0 holds at once.
    target.abortAfterPolls = 0;
    oimg::DecodeInfo info;
    // Calls the reader directly so that this target, with its abort setting, is the one polled.
    const oimg::Status s = oimg::kPspReader.Decode({file.data(), file.size()}, {}, target, info);
    EXPECT_EQ(s.code, oimg::ErrorCode::Aborted) << s.reason;
}

} // namespace
