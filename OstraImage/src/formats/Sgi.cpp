// SGI image files (.sgi, .bw, .rgb, .rgba): verbatim or RLE, 1 to 4 channels (grey, grey and
// alpha, RGB, RGBA; alpha is not applied), 8 or 16 bits per sample (16-bit samples keep their
// high byte). Only the normal colour-map type; the obsolete dithered and screen types are refused.
#include <algorithm>

#include "formats/LongTailCommon.h"
#include "formats/LongTailFormats.h"

namespace oimg {
namespace {

using namespace lt;
constexpr const char *kName = "SGI";
constexpr size_t kHeaderSize = 512;

bool SniffSgi(const uint8_t *data, size_t size)
{
    // Needs 12 bytes: the 474 signature, storage 0 or 1, 1 or 2 bytes per sample, and a dimension
    // from 1 to 3.
    return size >= 12 && Be16(data) == 474 && data[2] <= 1 && (data[3] == 1 || data[3] == 2) && Be16(data + 4) >= 1 &&
           Be16(data + 4) <= 3;
}

// Unpacks one RLE row of `width` samples (1 or 2 bytes) from `src` into `dst` (8-bit samples).
bool UnpackRow(Bytes src, int bpc, int width, uint8_t *dst)
{
    size_t pos = 0;
    int x = 0;
    auto sample = [&](size_t at) -> uint8_t { return src.data[at]; }; // big-endian: the high byte comes first
    while (true) {
        if (!src.Has(pos, bpc)) return false;
        // Each control code is one sample wide: the low 7 bits are a count, and the high bit marks
        // a literal span instead of a run.
        const unsigned code = bpc == 2 ? Be16(src.At(pos)) : src.data[pos];
        pos += bpc;
        const unsigned count = code & 0x7F;
        // A zero count ends the row, which succeeds only when exactly width samples were written.
        // Example, 8-bit, width 5: 0x83 a b c, 0x02 d, 0x00 gives a b c d d with x = 5.
        if (count == 0) return x == width;
        // Spans that would run past the row are refused, so dst never overflows.
        if (x + static_cast<int>(count) > width) return false;
        if (code & 0x80) { // a literal span
            if (!src.Has(pos, static_cast<uint64_t>(count) * bpc)) return false;
            for (unsigned i = 0; i < count; ++i) dst[x++] = sample(pos + i * bpc);
            pos += static_cast<size_t>(count) * bpc;
        } else { // a run
            if (!src.Has(pos, bpc)) return false;
            // A run repeats the high byte of its single sample count times.
            std::memset(dst + x, sample(pos), count);
            x += static_cast<int>(count);
            pos += bpc;
        }
    }
}

Status DecodeSgi(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    const Bytes all(file);
    // The header is a fixed 512 bytes, and pixel data or RLE tables start right after it.
    if (!all.Has(0, kHeaderSize)) return Corrupt(kName, "header is truncated");
    const uint8_t *h = all.data;
    if (Be16(h) != 474) return Corrupt(kName, "signature is missing");
    if (request.frameIndex != 0) return Fail(ErrorCode::NoSuchFrame, kName, "an SGI file has one frame");
    const int storage = h[2], bpc = h[3], dimension = Be16(h + 4);
    int width = Be16(h + 6), height = Be16(h + 8), channels = Be16(h + 10);
    const uint32_t colormap = Be32(h + 104);
    if (storage > 1) return Corrupt(kName, "storage type " + std::to_string(storage) + " is invalid");
    if (bpc != 1 && bpc != 2) return Corrupt(kName, "bytes per sample " + std::to_string(bpc) + " is invalid");
    if (dimension < 1 || dimension > 3) return Corrupt(kName, "dimension " + std::to_string(dimension) + " is invalid");
    if (colormap != 0) return Unsupported(kName, "colour-map type " + std::to_string(colormap) + " is not supported");
    // A one-dimensional file is a single row, and a file with fewer than three dimensions has one
    // channel, whatever the header's other fields say.
    if (dimension == 1) height = 1;
    if (dimension < 3) channels = 1;
    if (width == 0 || height == 0 || channels == 0) return Corrupt(kName, "picture size is zero");
    Status s = CheckDimensions(width, height);
    if (!s) return s;
    // One or two channels decode one plane; three or more decode three, and a fourth channel is
    // never read.
    const int used = std::min(channels, 3) == 2 ? 1 : std::min(channels, 3); // grey+alpha shows as grey

    std::vector<uint32_t> starts, lengths;
    if (storage == 0) {
        // Verbatim data is stored plane by plane, each plane being height rows of width * bpc
        // bytes; the 64-bit product avoids overflow.
        if (!all.Has(kHeaderSize, static_cast<uint64_t>(width) * height * channels * bpc))
            return Corrupt(kName, "pixel data is truncated");
    } else {
        // RLE files hold a table of height * channels 4-byte start offsets followed by an equal
        // table of lengths, indexed by channel * height + row.
        const uint64_t rows = static_cast<uint64_t>(height) * channels;
        if (!all.Has(kHeaderSize, rows * 8)) return Corrupt(kName, "RLE row tables are truncated");
        starts.resize(rows);
        lengths.resize(rows);
        for (uint64_t i = 0; i < rows; ++i) {
            starts[i] = Be32(all.At(kHeaderSize + 4 * i));
            lengths[i] = Be32(all.At(kHeaderSize + 4 * rows + 4 * i));
            // Each row's byte range is checked against the file here, so UnpackRow only has to
            // check within its slice.
            if (!all.Has(starts[i], lengths[i])) return Corrupt(kName, "an RLE row lies outside the file");
        }
    }

    info.frameCount = 1;
    info.width = width;
    info.height = height;
    info.orientation = 1;
    Frame frame(target, kName);
    s = frame.Begin(width, height);
    if (!s) return s;
    // One row's worth of each used channel, laid out plane after plane, is reused for every output
    // row.
    std::vector<uint8_t> planes(static_cast<size_t>(width) * used);
    for (int y = 0; y < height; ++y) { // stored bottom row first
        if (frame.AbortedAt(y)) return frame.AbortStatus();
        // Output row y reads stored row height-1-y, so y = 0 takes the last stored row.
        const int stored = height - 1 - y;
        for (int c = 0; c < used; ++c) {
            uint8_t *dst = planes.data() + static_cast<size_t>(width) * c;
            const size_t rowIndex = static_cast<size_t>(c) * height + stored;
            if (storage == 0) {
                // Taking every bpc-th byte keeps only the high byte of 16-bit big-endian samples.
                const uint8_t *src = all.At(kHeaderSize + rowIndex * width * bpc);
                for (int x = 0; x < width; ++x) dst[x] = src[static_cast<size_t>(x) * bpc];
            } else if (!UnpackRow(all.Slice(starts[rowIndex], lengths[rowIndex]), bpc, width, dst)) {
                return Corrupt(kName, "an RLE row is damaged");
            }
        }
        uint8_t *row = frame.Row(y);
        for (int x = 0; x < width; ++x) {
            // Channel 0 is red, so planes go out in reverse to give blue, green, red.
            if (used == 3) {
                row[3 * x] = planes[2 * static_cast<size_t>(width) + x];
                row[3 * x + 1] = planes[static_cast<size_t>(width) + x];
                row[3 * x + 2] = planes[x];
            } else {
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = planes[x];
            }
        }
    }
    return Status::Ok();
}

} // namespace

const Reader kSgiReader = {kName, ostra::imfSgi, SniffSgi, DecodeSgi};

} // namespace oimg
