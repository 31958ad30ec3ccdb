// The device-independent bitmap (header, colour table, pixel bits) shared by BMP files, icon and
// cursor entries and the bitmap records of metafiles.
#pragma once
#include <vector>

#include "formats/LongTailCommon.h"

namespace oimg::lt {

enum DibCompression : uint32_t {
    kBiRgb = 0,
    kBiRle8 = 1,
    kBiRle4 = 2,
    kBiBitfields = 3,
    kBiJpeg = 4,
    kBiPng = 5,
    kBiAlphaBitfields = 6,
};

struct DibInfo {
    int width = 0;
    int height = 0; // always positive; topDown tells the row order
    bool topDown = false;
    int bitCount = 0;
    uint32_t compression = kBiRgb;
    uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha (16 and 32 bits per pixel)
    std::vector<Bgr> palette;         // 1 << bitCount entries for indexed pictures
    size_t headerSize = 0;
    size_t colourTableEnd = 0; // offset, from the header, of the first byte after the colour table
    uint32_t imageSize = 0;    // biSizeImage as stored (0 is allowed for uncompressed bits)

    // Bytes of one stored row of uncompressed bits.
    uint64_t RowBytes() const { return (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4; }
    // True when `size` bytes hold every row of uncompressed bits (the last row needs no padding).
    bool UncompressedBitsFit(uint64_t size) const
    {
        return RowBytes() * (height - 1) + (static_cast<uint64_t>(width) * bitCount + 7) / 8 <= size;
    }
    bool IsRle() const { return compression == kBiRle4 || compression == kBiRle8; }
};

// Reads the header and colour table at the start of `info` (which may run on to the end of the
// file). With paletteIndices (a metafile's DIB_PAL_COLORS) an indexed picture is refused, since
// its colours live in a logical palette we do not track.
Status ParseDib(Bytes info, const char *format, DibInfo &dib, bool paletteIndices = false);

// Decodes the pixel bits into `out`: top-down rows `outStride` bytes apart, `channels` 3 (BGR) or
// 4 (BGRA; alpha from 32-bit pixels or an alpha mask, else 255). Pixels an RLE picture skips are
// black. `abortSource` (may be null) is polled every 16 rows.
Status DecodeDibBits(const DibInfo &dib, Bytes bits, uint8_t *out, size_t outStride, int channels,
                     Target *abortSource, const char *format);

// Appends a BITMAPINFOHEADER and the picture's rows as bottom-up 24-bit BI_RGB bits.
Status AppendDib24(const OstraBitmapView &bitmap, std::vector<uint8_t> &out, const char *format);

} // namespace oimg::lt
