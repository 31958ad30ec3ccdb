/*
 * Parses the bitmap info header shared by BMP and related containers and turns its pixel bits into
 * BGR or BGRA rows. ParseDib fills a DibInfo with size, depth, compression, masks, palette and
 * where the colour table ends. The caller locates the bits itself and passes them with that
 * DibInfo to DecodeDibBits, which hands RLE data to DecodeRle and unpacks the rest row by row.
 * Output rows are always top-down, abort is polled about every 16 rows, and AppendDib24 goes the
 * other way, writing a 40-byte header and bottom-up 24-bit rows.
 */
#include "formats/BmpDib.h"

#include <algorithm>
#include <bit>

namespace oimg::lt {
namespace {

// The header sizes taken as Windows ones; any other size of 16 or more is read as OS/2 2.x when
// compression codes are checked.
bool IsWindowsHeaderSize(size_t size) { return size == 40 || size == 52 || size == 56 || size == 108 || size == 124; }

struct MaskChannel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    // shift is the lowest set bit and bits the width from there. For 0x03E0, shift is 5 and bits
    // is 5, and Get passes that 5-bit value to ScaleTo8. A zero mask reads as 0.
    explicit MaskChannel(uint32_t m) : mask(m)
    {
        if (m) {
            shift = std::countr_zero(m);
            bits = 32 - std::countl_zero(m >> shift);
        }
    }
    uint8_t Get(uint32_t px) const { return mask ? ScaleTo8((px & mask) >> shift, bits) : 0; }
};

// Writes alpha only when there are 4 channels.
inline void Put(uint8_t *p, int channels, Bgr c, uint8_t a = 255)
{
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
    if (channels == 4) p[3] = a;
}

// RLE4 and RLE8: runs and literal spans with end-of-line, end-of-picture and delta escapes.
Status DecodeRle(const DibInfo &dib, Bytes bits, uint8_t *out, size_t outStride, int channels, Target *abortSource,
                 const char *format)
{
    // Everything starts black, opaque in 4 channels, because deltas and early end-of-line or
    // end-of-picture marks leave pixels unwritten.
    const int w = dib.width, h = dib.height;
    const Bgr black;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Put(out + y * outStride + static_cast<size_t>(x) * channels, channels, black);

    const bool four = dib.compression == kBiRle4;
    // Indices past the palette read as black.
    auto colour = [&](unsigned index) { return index < dib.palette.size() ? dib.palette[index] : black; };
    int x = 0, y = 0; // y counts stored rows (bottom-up unless topDown)
    auto put = [&](unsigned index) {
        // Pixels outside the picture, for example after a delta past the edge, are dropped.
        // Bottom-up stored row y goes to output row h-1-y.
        if (x < w && y < h) {
            const int row = dib.topDown ? y : h - 1 - y;
            Put(out + row * outStride + static_cast<size_t>(x) * channels, channels, colour(index));
        }
        ++x;
    };
    size_t p = 0;
    int lastPolled = 0;
    while (y < h) {
        // Polled once y has moved 16 rows since the last poll.
        if (y - lastPolled >= 16) {
            lastPolled = y;
            if (abortSource && abortSource->Aborted()) return Fail(ErrorCode::Aborted, format, "decoding was cancelled");
        }
        // The data running out before the last row is reached is corrupt.
        if (!bits.Has(p, 2)) return Corrupt(format, "RLE data ends before the end-of-picture mark");
        const unsigned count = bits.data[p], value = bits.data[p + 1];
        p += 2;
        if (count > 0) {
            // A run: the same index (RLE8) or two alternating indices (RLE4).
            for (unsigned i = 0; i < count && x < w; ++i) put(four ? ((i & 1) ? (value & 15) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of picture
            break;
        } else if (value == 2) { // delta
            if (!bits.Has(p, 2)) return Corrupt(format, "RLE delta runs past the end of the data");
            // The next two bytes move right and on to later stored rows.
            x += bits.data[p];
            y += bits.data[p + 1];
            p += 2;
        } else { // a literal span of `value` pixels, padded to 16 bits
            // A literal takes value bytes in RLE8 or (value+1)/2 in RLE4, and the position then
            // rounds up to an even count: RLE4 value 5 uses 3 bytes and steps 4.
            const size_t bytes = four ? (value + 1) / 2 : value;
            if (!bits.Has(p, bytes)) return Corrupt(format, "RLE literal span runs past the end of the data");
            for (unsigned i = 0; i < value && x < w; ++i) {
                const uint8_t b = bits.data[p + (four ? i / 2 : i)];
                put(four ? ((i & 1) ? (b & 15) : (b >> 4)) : b);
            }
            p += (bytes + 1) & ~size_t(1);
        }
    }
    return Status::Ok();
}

} // namespace

Status ParseDib(Bytes info, const char *format, DibInfo &dib, bool paletteIndices)
{
    // Reset first so no field survives from a previous parse. A 12-byte header is the OS/2 1.x
    // form with 16-bit fields and 3-byte palette entries, while longer headers read only the
    // fields their size contains.
    dib = DibInfo();
    if (!info.Has(0, 4)) return Corrupt(format, "bitmap header is missing");
    const uint32_t headerSize = Le32(info.data);
    if (headerSize < 12 || headerSize > 4096) return Corrupt(format, "bitmap header size " + std::to_string(headerSize) + " is invalid");
    if (!info.Has(0, headerSize)) return Corrupt(format, "bitmap header is truncated");
    dib.headerSize = headerSize;
    const uint8_t *h = info.data;
    int64_t width = 0, height = 0;
    size_t entrySize = 4;
    uint32_t clrUsed = 0;
    if (headerSize == 12) { // OS/2 1.x BITMAPCOREHEADER
        width = Le16(h + 4);
        // Height is read signed even here, so a negative value marks top-down rows.
        height = SLe16(h + 6);
        dib.bitCount = Le16(h + 10);
        entrySize = 3;
    } else {
        if (headerSize < 16) return Corrupt(format, "bitmap header size " + std::to_string(headerSize) + " is invalid");
        width = SLe32(h + 4);
        height = SLe32(h + 8);
        dib.bitCount = Le16(h + 14);
        if (headerSize >= 20) dib.compression = Le32(h + 16);
        if (headerSize >= 24) dib.imageSize = Le32(h + 20);
        if (headerSize >= 36) clrUsed = Le32(h + 32);
        if (!IsWindowsHeaderSize(headerSize)) {
            // OS/2 2.x: its compression codes 3 and 4 are Huffman 1D and RLE24.
            if (dib.compression == 3) return Unsupported(format, "OS/2 Huffman-coded bitmaps are not supported");
            if (dib.compression == 4) return Unsupported(format, "OS/2 RLE24 bitmaps are not supported");
        }
    }
    if (height < 0) {
        dib.topDown = true;
        height = -height;
    }
    if (width <= 0 || height <= 0) return Corrupt(format, "picture size " + std::to_string(width) + " x " + std::to_string(height) + " is invalid");
    Status s = CheckDimensions(width, height);
    if (!s) return s;
    dib.width = static_cast<int>(width);
    dib.height = static_cast<int>(height);

    const bool embedded = dib.compression == kBiJpeg || dib.compression == kBiPng;
    switch (dib.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    case 2: break; // Windows CE allows it; treated like the other indexed depths
    case 0:
        // Depth 0 is allowed only with embedded JPEG or PNG, and then nothing past the header is
        // parsed.
        if (embedded) { // the JPEG or PNG stream describes itself
            dib.colourTableEnd = headerSize;
            return Status::Ok();
        }
        [[fallthrough]];
    default: return Corrupt(format, "bit depth " + std::to_string(dib.bitCount) + " is invalid");
    }
    switch (dib.compression) {
    case kBiRgb: break;
    case kBiRle8:
        if (dib.bitCount != 8) return Corrupt(format, "RLE8 needs 8 bits per pixel");
        break;
    case kBiRle4:
        if (dib.bitCount != 4) return Corrupt(format, "RLE4 needs 4 bits per pixel");
        break;
    case kBiBitfields:
    case kBiAlphaBitfields:
        if (dib.bitCount != 16 && dib.bitCount != 32) return Corrupt(format, "bit fields need 16 or 32 bits per pixel");
        break;
    case kBiJpeg:
    case kBiPng: break; // the caller hands the bits to the JPEG or PNG reader
    default: return Unsupported(format, "compression " + std::to_string(dib.compression) + " is not supported");
    }
    size_t pos = headerSize;
    // Masks: inside V2 and later headers; after a plain 40-byte header.
    if (dib.compression == kBiBitfields || dib.compression == kBiAlphaBitfields) {
        const int count = dib.compression == kBiAlphaBitfields ? 4 : 3;
        // Headers of 52 bytes or more hold the RGB masks at offset 40 and, from 56, alpha at 52.
        // After a shorter header, 3 or 4 masks follow it and pos moves past them.
        if (headerSize >= 52) {
            for (int i = 0; i < 3; ++i) dib.masks[i] = Le32(h + 40 + 4 * i);
            if (headerSize >= 56) dib.masks[3] = Le32(h + 52);
        } else {
            if (!info.Has(pos, 4u * count)) return Corrupt(format, "colour masks are missing");
            for (int i = 0; i < count; ++i) dib.masks[i] = Le32(info.At(pos + 4 * i));
            pos += 4u * count;
        }
    } else if (dib.bitCount == 16) {
        // Defaults: 5-5-5 for 16 bits, and 8-8-8 with the top byte as alpha for 32 bits.
        dib.masks[0] = 0x7C00; dib.masks[1] = 0x03E0; dib.masks[2] = 0x001F;
    } else if (dib.bitCount == 32) {
        dib.masks[0] = 0xFF0000; dib.masks[1] = 0xFF00; dib.masks[2] = 0xFF;
        dib.masks[3] = 0xFF000000; // used only where alpha is wanted (icons)
    }
    if (dib.bitCount == 16)
        for (auto &m : dib.masks) m &= 0xFFFF;

    // Colour table.
    if (dib.bitCount <= 8) {
        // The palette always has 2^bitCount entries, so any index the bits hold is in range. For 4
        // bits with clrUsed 6, six entries are read and ten stay black; a larger clrUsed is
        // stepped over but not read beyond the full size.
        const uint32_t full = 1u << dib.bitCount;
        if (paletteIndices) return Unsupported(format, "palette-indexed colours in a metafile bitmap are not supported");
        uint32_t entries = clrUsed == 0 ? full : clrUsed;
        if (entries > 65536) return Corrupt(format, "colour table size " + std::to_string(entries) + " is invalid");
        dib.palette.assign(full, Bgr());
        const uint32_t readable = std::min<uint32_t>(entries, full);
        for (uint32_t i = 0; i < readable; ++i) {
            if (!info.Has(pos + i * entrySize, 3)) break; // a short table leaves the rest black
            const uint8_t *e = info.At(pos + i * entrySize);
            dib.palette[i] = Bgr{e[0], e[1], e[2]};
        }
        // pos moves by the declared count even when the data is short, since colourTableEnd marks
        // where callers expect the bits.
        pos += static_cast<size_t>(entries) * entrySize;
    } else if (clrUsed > 0 && clrUsed <= 65536) {
        // For deeper formats, a table of up to 65536 entries is only stepped over.
        pos += static_cast<size_t>(clrUsed) * entrySize; // an optimisation table we do not need
    }
    dib.colourTableEnd = pos;
    return Status::Ok();
}

Status DecodeDibBits(const DibInfo &dib, Bytes bits, uint8_t *out, size_t outStride, int channels, Target *abortSource,
                     const char *format)
{
    // RLE data goes to DecodeRle. Embedded JPEG or PNG must be routed by the caller and is refused
    // here.
    if (dib.compression == kBiRle4 || dib.compression == kBiRle8)
        return DecodeRle(dib, bits, out, outStride, channels, abortSource, format);
    if (dib.compression == kBiJpeg || dib.compression == kBiPng)
        return Unsupported(format, "embedded JPEG or PNG bits are not supported here");

    const uint64_t rowBytes = dib.RowBytes();
    // All rows must fit before any row is written.
    if (!dib.UncompressedBitsFit(bits.size)) return Corrupt(format, "pixel data is truncated");

    const MaskChannel red(dib.masks[0]), green(dib.masks[1]), blue(dib.masks[2]), alpha(dib.masks[3]);
    const Bgr black;
    const int w = dib.width;
    for (int y = 0; y < dib.height; ++y) {
        if ((y & 15) == 0 && abortSource && abortSource->Aborted())
            return Fail(ErrorCode::Aborted, format, "decoding was cancelled");
        const uint8_t *src = bits.data + rowBytes * y;
        // Top-down rows keep their order; otherwise stored row y goes to output row height-1-y.
        uint8_t *dst = out + (dib.topDown ? y : dib.height - 1 - y) * outStride;
        switch (dib.bitCount) {
        case 1: case 2: case 4: case 8: {
            const int bpp = dib.bitCount, perByte = 8 / bpp, mask = (1 << bpp) - 1;
            for (int x = 0; x < w; ++x) {
                // Pixels are packed from the most significant bit: for 4 bits, x 3 reads byte 1
                // with shift 8-4*2 = 0, the low nibble.
                const unsigned index = (src[x / perByte] >> (8 - bpp * (x % perByte + 1))) & mask;
                Put(dst + x * channels, channels, index < dib.palette.size() ? dib.palette[index] : black);
            }
            break;
        }
        case 16:
            for (int x = 0; x < w; ++x) {
                const uint32_t px = Le16(src + 2 * x);
                // Alpha comes from the mask only when one is set; otherwise the pixel is opaque.
                Put(dst + x * channels, channels, Bgr{blue.Get(px), green.Get(px), red.Get(px)},
                    dib.masks[3] ? alpha.Get(px) : 255);
            }
            break;
        case 24:
            // Stored 24-bit pixels are already B, G, R, so 3-channel rows are copied whole.
            if (channels == 3) {
                std::memcpy(dst, src, static_cast<size_t>(w) * 3);
            } else {
                for (int x = 0; x < w; ++x) Put(dst + x * 4, 4, Bgr{src[3 * x], src[3 * x + 1], src[3 * x + 2]});
            }
            break;
        case 32:
            for (int x = 0; x < w; ++x) {
                const uint32_t px = Le32(src + 4 * x);
                Put(dst + x * channels, channels, Bgr{blue.Get(px), green.Get(px), red.Get(px)},
                    dib.masks[3] ? alpha.Get(px) : 255);
            }
            break;
        default: return Corrupt(format, "bit depth is invalid");
        }
    }
    return Status::Ok();
}

Status AppendDib24(const OstraBitmapView &bitmap, std::vector<uint8_t> &out, const char *format)
{
    Status s = CheckBitmapView(bitmap, format);
    if (!s) return s;
    // Rows are padded to 4 bytes, so width 5 gives 15 bytes rounded to 16. The caller adds any
    // file header before this 40-byte header.
    const uint64_t rowBytes = (static_cast<uint64_t>(bitmap.width) * 3 + 3) & ~uint64_t(3);
    const uint64_t imageBytes = rowBytes * static_cast<uint64_t>(bitmap.height);
    // Keeps the image size field, and a file size built on it, within 32 bits.
    if (imageBytes > 0xFFFFFFFFull - 1024) return Fail(ErrorCode::TooLarge, format, "picture is too large for a bitmap");
    PutLe32(out, 40);
    PutLe32(out, static_cast<uint32_t>(bitmap.width));
    PutLe32(out, static_cast<uint32_t>(bitmap.height));
    PutLe16(out, 1);
    PutLe16(out, 24);
    PutLe32(out, kBiRgb);
    PutLe32(out, static_cast<uint32_t>(imageBytes));
    PutLe32(out, 3780); // 96 dpi in pixels per metre
    PutLe32(out, 3780);
    // No colour table: the colours-used and colours-important fields are 0.
    PutLe32(out, 0);
    PutLe32(out, 0);
    const size_t start = out.size();
    out.resize(start + imageBytes, 0);
    for (int y = 0; y < bitmap.height; ++y)
        std::memcpy(out.data() + start + rowBytes * (bitmap.height - 1 - y), ViewRow(bitmap, y), static_cast<size_t>(bitmap.width) * 3);
    return Status::Ok();
}

} // namespace oimg::lt
