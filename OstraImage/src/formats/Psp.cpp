// Paint Shop Pro pictures (file version 3 and later): the full-size composite kept in the
// composite image bank, or, when a file has none, its only raster layer when that layer covers
// the whole canvas. 24-bit RGB (one plane per channel) and 8-bit paletted or grey pictures, raw,
// RLE or zlib compressed. Transparency masks are not applied; several layers, 1/4/48-bit
// pictures and JPEG composites are refused with Unsupported.
#include <algorithm>
#include <climits>
#include <zlib.h>

#include "formats/LongTailCommon.h"
#include "formats/LongTailFormats.h"

namespace oimg {
namespace {

using namespace lt;
constexpr const char *kName = "PSP";
const char kSignature[] = "Paint Shop Pro Image File\n\x1a";
constexpr size_t kFileHeaderSize = 36; // 32-byte signature field, major and minor version

enum BlockId : uint16_t {
    kImageBlock = 0,
    kColourBlock = 2,
    kLayerBankBlock = 3,
    kLayerBlock = 4,
    kChannelBlock = 5,
    kCompositeBankBlock = 16,
    kCompositeAttributesBlock = 17,
    kJpegBlock = 18,
};
enum Compression { kNone = 0, kRle = 1, kLz77 = 2, kJpeg = 3 };
// Bitmap types of channels that carry picture colours (a layer's image, a composite); masks,
// thumbnails and the like have other types.
constexpr uint16_t kImageBitmap = 0, kCompositeBitmap = 8;

bool SniffPsp(const uint8_t *data, size_t size)
{
    return size >= sizeof kSignature - 1 && std::memcmp(data, kSignature, sizeof kSignature - 1) == 0;
}

// One block: its id and its contents (header excluded). Files of version 3 give the length of
// the block's first data chunk in the header; later ones start each chunk with its length.
struct Block {
    uint16_t id = 0;
    Bytes body;
    uint32_t initialLength = 0;
};

class Blocks {
public:
    Blocks(Bytes area, int major) : area_(area), major_(major) {}
    // False at the end of the area; a broken header sets status.
    bool Next(Block &block, Status &status)
    {
        if (pos_ >= area_.size) return false;
        const size_t header = major_ >= 4 ? 10 : 14;
        if (!area_.Has(pos_, header)) {
            status = Corrupt(kName, "block header at the end is truncated");
            return false;
        }
        const uint8_t *p = area_.At(pos_);
        if (std::memcmp(p, "~BK\0", 4) != 0) {
            status = Corrupt(kName, "block marker is missing");
            return false;
        }
        block.id = Le16(p + 4);
        block.initialLength = major_ >= 4 ? 0 : Le32(p + 6);
        const uint32_t total = Le32(p + header - 4);
        if (!area_.Has(pos_ + header, total)) {
            status = Corrupt(kName, "block " + std::to_string(block.id) + " runs past its container");
            return false;
        }
        if (major_ < 4 && block.initialLength > total) {
            status = Corrupt(kName, "block " + std::to_string(block.id) + " has a first chunk longer than itself");
            return false;
        }
        block.body = area_.Slice(pos_ + header, total);
        pos_ += header + total;
        return true;
    }

private:
    Bytes area_;
    int major_;
    size_t pos_ = 0;
};

// Where a block's fields start and where what follows its first chunk starts.
struct Chunk {
    Bytes fields;
    size_t end = 0;
};

bool FirstChunk(const Block &block, int major, Chunk &chunk)
{
    if (major < 4) {
        chunk.fields = block.body.Slice(0, block.initialLength);
        chunk.end = block.initialLength;
        return true;
    }
    if (!block.body.Has(0, 4)) return false;
    const uint32_t length = Le32(block.body.data);
    if (length < 4 || !block.body.Has(0, length)) return false;
    chunk.fields = block.body.Slice(4, length - 4);
    chunk.end = length;
    return true;
}

struct Channel {
    uint16_t bitmapType = 0;
    uint16_t channelType = 0; // 0 grey or palette index, 1 red, 2 green, 3 blue
    Bytes data;
};

// The picture chosen for decoding, with the blocks it needs.
struct Source {
    int64_t width = 0, height = 0;
    int depth = 0;
    int compression = 0;
    Bytes palette; // 4-byte entries: blue, green, red, unused
    bool hasPalette = false;
    std::vector<Channel> channels;
};

Status ReadPalette(const Block &block, int major, Source &source)
{
    Chunk chunk;
    if (!FirstChunk(block, major, chunk) || !chunk.fields.Has(0, 4)) return Corrupt(kName, "palette block is truncated");
    const uint32_t entries = Le32(chunk.fields.data);
    const Bytes rest = block.body.From(chunk.end);
    if (entries > 256 || !rest.Has(0, uint64_t{entries} * 4)) return Corrupt(kName, "palette has an invalid size");
    source.palette = rest.Slice(0, entries * 4u);
    source.hasPalette = true;
    return Status::Ok();
}

Status ReadChannel(const Block &block, int major, Source &source)
{
    Chunk chunk;
    if (!FirstChunk(block, major, chunk) || !chunk.fields.Has(0, 12)) return Corrupt(kName, "channel block is truncated");
    const uint32_t compressed = Le32(chunk.fields.data);
    const Bytes rest = block.body.From(chunk.end);
    if (!rest.Has(0, compressed)) return Corrupt(kName, "channel data runs past its block");
    source.channels.push_back({Le16(chunk.fields.At(8)), Le16(chunk.fields.At(10)), rest.Slice(0, compressed)});
    return Status::Ok();
}

// The full-size composite from the composite image bank (files of version 4 and later).
// Leaves source.channels empty when the bank holds none.
Status ReadCompositeBank(const Block &bank, int major, int64_t width, int64_t height, Source &source)
{
    Chunk chunk;
    if (!FirstChunk(bank, major, chunk)) return Corrupt(kName, "composite image bank is truncated");
    Blocks blocks(bank.body.From(chunk.end), major);
    Block block;
    Status status;
    bool inComposite = false; // the blocks after the full-size composite's attributes
    bool done = false;
    Source found;
    bool jpeg = false;
    while (!done && blocks.Next(block, status)) {
        if (block.id == kCompositeAttributesBlock) {
            if (inComposite) done = true;
            Chunk attributes;
            if (!FirstChunk(block, major, attributes) || !attributes.fields.Has(0, 20))
                return Corrupt(kName, "composite attributes are truncated");
            const Bytes f = attributes.fields;
            const bool full = Le16(f.At(18)) == 0 && SLe32(f.At(0)) == width && SLe32(f.At(4)) == height;
            if (full && !done) {
                inComposite = true;
                found.width = width;
                found.height = height;
                found.depth = Le16(f.At(8));
                found.compression = Le16(f.At(10));
            }
        } else if (inComposite && !done) {
            if (block.id == kColourBlock) {
                status = ReadPalette(block, major, found);
            } else if (block.id == kChannelBlock) {
                status = ReadChannel(block, major, found);
            } else if (block.id == kJpegBlock) {
                jpeg = true;
            }
            if (!status) return status;
        }
    }
    if (!status) return status;
    if (!inComposite) return Status::Ok();
    if (jpeg || found.compression == kJpeg) return Unsupported(kName, "JPEG-compressed composite pictures are not supported");
    if (source.hasPalette && !found.hasPalette) {
        found.palette = source.palette;
        found.hasPalette = true;
    }
    source = found;
    return Status::Ok();
}

// The only layer of the layer bank, when it is a raster layer covering the whole canvas.
Status ReadSingleLayer(const Block &bank, int major, int64_t width, int64_t height, Source &source)
{
    Blocks blocks(bank.body, major);
    Block block, layer;
    Status status;
    int layers = 0;
    while (blocks.Next(block, status)) {
        if (block.id == kLayerBlock && ++layers == 1) layer = block;
    }
    if (!status) return status;
    if (layers == 0) return Corrupt(kName, "the file holds no layer and no composite picture");
    if (layers > 1) return Unsupported(kName, "pictures with several layers and no composite are not supported");

    size_t typeAt = 0, subBlocks = 0;
    Bytes info;
    if (major < 4) {
        info = layer.body.Slice(0, layer.initialLength);
        typeAt = 256; // fixed-size name
        subBlocks = layer.initialLength;
    } else {
        Chunk first, second;
        if (!FirstChunk(layer, major, first) || !first.fields.Has(0, 2)) return Corrupt(kName, "layer block is truncated");
        info = first.fields;
        typeAt = 2u + Le16(info.data);
        Block rest{layer.id, layer.body.From(first.end), 0};
        if (!FirstChunk(rest, major, second)) return Corrupt(kName, "layer bitmap chunk is truncated");
        subBlocks = first.end + second.end;
    }
    if (!info.Has(typeAt, 17)) return Corrupt(kName, "layer information is truncated");
    const uint8_t type = info.data[typeAt];
    if ((major < 4 && type != 0) || (major >= 4 && type != 1))
        return Unsupported(kName, "only raster layers are supported");
    const uint8_t *rect = info.At(typeAt + 1);
    if (SLe32(rect) != 0 || SLe32(rect + 4) != 0 || SLe32(rect + 8) != width || SLe32(rect + 12) != height)
        return Unsupported(kName, "a layer that does not cover exactly the canvas is not supported");

    Blocks channels(layer.body.From(subBlocks), major);
    while (channels.Next(block, status)) {
        if (block.id == kChannelBlock) {
            status = ReadChannel(block, major, source);
            if (!status) return status;
        }
    }
    return status;
}

// One channel's bytes as width x height samples.
Status UnpackChannel(Bytes data, int compression, size_t width, size_t height, std::vector<uint8_t> &plane)
{
    const size_t length = width * height;
    plane.assign(length, 0);
    if (compression == kNone) {
        // Raw rows are padded to four bytes; tolerate writers that pack them.
        const size_t padded = (width + 3) / 4 * 4;
        const size_t stride = data.Has(0, uint64_t{padded} * height) ? padded : width;
        if (!data.Has(0, uint64_t{stride} * height)) return Corrupt(kName, "channel data is truncated");
        for (size_t y = 0; y < height; ++y) std::memcpy(plane.data() + y * width, data.At(y * stride), width);
        return Status::Ok();
    }
    if (compression == kRle) {
        // n > 128: the next byte n-128 times; otherwise n literal bytes.
        size_t pos = 0, out = 0;
        while (out < length) {
            if (!data.Has(pos, 1)) return Corrupt(kName, "RLE channel data is truncated");
            const uint8_t n = data.data[pos++];
            if (n > 128) {
                if (!data.Has(pos, 1)) return Corrupt(kName, "RLE channel data is truncated");
                const size_t count = std::min<size_t>(n - 128u, length - out);
                std::memset(plane.data() + out, data.data[pos++], count);
                out += count;
            } else {
                if (!data.Has(pos, n)) return Corrupt(kName, "RLE channel data is truncated");
                const size_t count = std::min<size_t>(n, length - out);
                std::memcpy(plane.data() + out, data.At(pos), count);
                pos += n;
                out += count;
            }
        }
        return Status::Ok();
    }
    // zlib: the output never grows past the plane, whatever the stream claims.
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return Fail(ErrorCode::OutOfMemory, kName, "zlib could not start");
    z.next_in = const_cast<Bytef *>(data.data);
    z.avail_in = static_cast<uInt>(std::min<size_t>(data.size, UINT_MAX));
    size_t out = 0;
    int rc = Z_OK;
    while (out < length && rc == Z_OK) {
        const size_t chunk = std::min<size_t>(length - out, UINT_MAX);
        z.next_out = plane.data() + out;
        z.avail_out = static_cast<uInt>(chunk);
        rc = inflate(&z, Z_NO_FLUSH);
        out += chunk - z.avail_out;
        if (rc == Z_BUF_ERROR && z.avail_out == 0) rc = Z_OK; // more output room next round
    }
    inflateEnd(&z);
    if (out < length) return Corrupt(kName, "compressed channel data is damaged or truncated");
    return Status::Ok();
}

Status DecodePsp(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    const Bytes all(file);
    if (!SniffPsp(file.data, file.size)) return Corrupt(kName, "Paint Shop Pro signature is missing");
    if (!all.Has(0, kFileHeaderSize)) return Corrupt(kName, "file header is truncated");
    const int major = Le16(all.At(32));
    if (major < 3)
        return Unsupported(kName, "Paint Shop Pro file version " + std::to_string(major) + " is too old to read");
    if (request.frameIndex != 0) return Fail(ErrorCode::NoSuchFrame, kName, "only the composite picture is read");

    Block block, attributes, layerBank, compositeBank;
    bool hasAttributes = false, hasLayers = false, hasComposite = false;
    Source source;
    Status status;
    Blocks top(all.From(kFileHeaderSize), major);
    while (top.Next(block, status)) {
        if (block.id == kImageBlock && !hasAttributes) {
            attributes = block;
            hasAttributes = true;
        } else if (block.id == kColourBlock && !source.hasPalette) {
            status = ReadPalette(block, major, source);
            if (!status) return status;
        } else if (block.id == kLayerBankBlock && !hasLayers) {
            layerBank = block;
            hasLayers = true;
        } else if (block.id == kCompositeBankBlock && !hasComposite) {
            compositeBank = block;
            hasComposite = true;
        }
    }
    if (!status) return status;
    if (!hasAttributes) return Corrupt(kName, "general image attributes are missing");

    Chunk chunk;
    if (!FirstChunk(attributes, major, chunk) || !chunk.fields.Has(0, 28))
        return Corrupt(kName, "general image attributes are truncated");
    const Bytes f = chunk.fields;
    const int64_t width = SLe32(f.At(0)), height = SLe32(f.At(4));
    const bool grey = f.data[27] != 0;
    status = CheckDimensions(width, height);
    if (!status) return status;

    if (hasComposite && major >= 4) {
        status = ReadCompositeBank(compositeBank, major, width, height, source);
        if (!status) return status;
    }
    if (source.channels.empty()) {
        if (!hasLayers) return Corrupt(kName, "the file holds no layer and no composite picture");
        source.width = width;
        source.height = height;
        source.compression = Le16(f.At(17));
        source.depth = Le16(f.At(19));
        status = ReadSingleLayer(layerBank, major, width, height, source);
        if (!status) return status;
    }

    if (source.compression == kJpeg) return Unsupported(kName, "JPEG-compressed pictures are not supported");
    if (source.compression > kJpeg)
        return Corrupt(kName, "compression type " + std::to_string(source.compression) + " is invalid");
    if (source.depth != 24 && source.depth != 8)
        return Unsupported(kName, "bit depth " + std::to_string(source.depth) + " is not supported");

    // The channel for each output plane: blue, green, red for RGB, one index plane otherwise.
    const Channel *planes[3] = {};
    for (const Channel &c : source.channels) {
        if (c.bitmapType != kImageBitmap && c.bitmapType != kCompositeBitmap) continue;
        if (source.depth == 24 && c.channelType >= 1 && c.channelType <= 3 && !planes[3 - c.channelType])
            planes[3 - c.channelType] = &c;
        else if (source.depth == 8 && c.channelType == 0 && !planes[0])
            planes[0] = &c;
    }
    const int planeCount = source.depth == 24 ? 3 : 1;
    for (int i = 0; i < planeCount; ++i)
        if (!planes[i]) return Corrupt(kName, "a colour channel of the picture is missing");
    if (source.depth == 8 && !grey && !source.hasPalette) return Corrupt(kName, "the palette is missing");
    // Before asking for storage: a channel too short to fill the picture in its compression
    // cannot be right, and a tiny file must not make us reserve a huge one.
    const uint64_t perByte = source.compression == kNone ? 1 : source.compression == kRle ? 64 : 1100;
    for (int i = 0; i < planeCount; ++i)
        if ((planes[i]->data.size + 1) * perByte < static_cast<uint64_t>(width) * static_cast<uint64_t>(height))
            return Corrupt(kName, "channel data is too short for the picture size");

    info.frameCount = 1;
    info.width = static_cast<int>(width);
    info.height = static_cast<int>(height);
    info.orientation = 1;
    Frame frame(target, kName);
    status = frame.Begin(width, height);
    if (!status) return status;

    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    std::vector<uint8_t> plane;
    for (int i = 0; i < planeCount; ++i) {
        if (frame.AbortedNow()) return frame.AbortStatus();
        status = UnpackChannel(planes[i]->data, source.compression, w, h, plane);
        if (!status) return status;
        for (size_t y = 0; y < h; ++y) {
            if (frame.AbortedAt(static_cast<int>(y))) return frame.AbortStatus();
            const uint8_t *in = plane.data() + y * w;
            uint8_t *out = frame.Row(static_cast<int>(y));
            if (source.depth == 24) {
                for (size_t x = 0; x < w; ++x) out[x * 3 + i] = in[x];
            } else if (grey && !source.hasPalette) {
                for (size_t x = 0; x < w; ++x) out[x * 3] = out[x * 3 + 1] = out[x * 3 + 2] = in[x];
            } else {
                const size_t entries = source.palette.size / 4;
                for (size_t x = 0; x < w; ++x) {
                    const uint8_t *p = in[x] < entries ? source.palette.At(in[x] * 4u) : nullptr;
                    out[x * 3] = p ? p[0] : 0;
                    out[x * 3 + 1] = p ? p[1] : 0;
                    out[x * 3 + 2] = p ? p[2] : 0;
                }
            }
        }
    }
    return Status::Ok();
}

} // namespace

const Reader kPspReader = {kName, ostra::imfPsp, SniffPsp, DecodePsp};

} // namespace oimg
