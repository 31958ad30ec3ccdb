// QOI, the "Quite OK Image" format: a 14-byte header, then a byte stream of six operations
// (literal RGB or RGBA, an index into 64 recent colours, small and luma-based differences, runs)
// and an 8-byte end mark. Alpha is composited on white.
#include <algorithm>

#include "formats/LongTailCommon.h"
#include "formats/LongTailFormats.h"

namespace oimg {
namespace lt {
namespace {

constexpr const char *kName = "QOI";
constexpr size_t kHeaderSize = 14;

bool SniffQoi(const uint8_t *d, size_t n) { return n >= kHeaderSize && std::memcmp(d, "qoif", 4) == 0; }

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

inline int HashOf(Rgba p) { return (p.r * 3 + p.g * 5 + p.b * 7 + p.a * 11) & 63; }

Status DecodeQoi(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    const Bytes all(file);
    if (!all.Has(0, kHeaderSize)) return Truncated(kName, "header is truncated");
    if (std::memcmp(all.data, "qoif", 4) != 0) return Corrupt(kName, "signature is missing");
    const uint32_t width = Be32(all.At(4)), height = Be32(all.At(8));
    const int channels = all.data[12], colourspace = all.data[13];
    if (channels != 3 && channels != 4) return Corrupt(kName, "channel count " + std::to_string(channels) + " is invalid");
    if (colourspace > 1) return Corrupt(kName, "colour space " + std::to_string(colourspace) + " is invalid");
    info.width = static_cast<int>(std::min<uint32_t>(width, INT32_MAX));
    info.height = static_cast<int>(std::min<uint32_t>(height, INT32_MAX));
    info.frameCount = 1;
    if (Status s = CheckDimensions(width, height); !s) return s;
    if (request.frameIndex > 0) return Fail(ErrorCode::NoSuchFrame, kName, "the picture has a single frame");
    // One byte gives at most 62 pixels (a run): a short file cannot claim a huge picture.
    const uint64_t streamBytes = all.size - kHeaderSize;
    if (streamBytes * 62 < uint64_t{width} * height) return Truncated(kName, "pixel data is truncated");

    Frame frame(target, kName);
    if (Status s = frame.Begin(width, height); !s) return s;
    Rgba index[64] = {};
    Rgba px{0, 0, 0, 255};
    size_t pos = kHeaderSize;
    int run = 0;
    for (int y = 0; y < frame.Height(); ++y) {
        if (frame.AbortedAt(y)) return frame.AbortStatus();
        uint8_t *out = frame.Row(y);
        for (int x = 0; x < frame.Width(); ++x, out += 3) {
            if (run > 0) {
                --run;
            } else {
                if (pos >= all.size) return Truncated(kName, "pixel data is truncated");
                const uint8_t op = all.data[pos++];
                if (op == 0xFE || op == 0xFF) {
                    const size_t n = op == 0xFE ? 3 : 4;
                    if (!all.Has(pos, n)) return Truncated(kName, "pixel data is truncated");
                    px.r = all.data[pos];
                    px.g = all.data[pos + 1];
                    px.b = all.data[pos + 2];
                    if (op == 0xFF) px.a = all.data[pos + 3];
                    pos += n;
                } else if ((op >> 6) == 0) {
                    px = index[op & 63];
                } else if ((op >> 6) == 1) {
                    px.r = static_cast<uint8_t>(px.r + ((op >> 4) & 3) - 2);
                    px.g = static_cast<uint8_t>(px.g + ((op >> 2) & 3) - 2);
                    px.b = static_cast<uint8_t>(px.b + (op & 3) - 2);
                } else if ((op >> 6) == 2) {
                    if (pos >= all.size) return Truncated(kName, "pixel data is truncated");
                    const uint8_t next = all.data[pos++];
                    const int dg = (op & 63) - 32;
                    px.r = static_cast<uint8_t>(px.r + dg - 8 + (next >> 4));
                    px.g = static_cast<uint8_t>(px.g + dg);
                    px.b = static_cast<uint8_t>(px.b + dg - 8 + (next & 15));
                } else {
                    run = op & 63; // this pixel and `run` more
                }
                index[HashOf(px)] = px;
            }
            out[0] = OverWhite(px.b, px.a);
            out[1] = OverWhite(px.g, px.a);
            out[2] = OverWhite(px.r, px.a);
        }
    }
    // The 8-byte end mark is not required: a file whose pixels are complete is shown.
    return Status::Ok();
}

} // namespace
} // namespace lt

const Reader kQoiReader = {lt::kName, ostra::imfQoi, lt::SniffQoi, lt::DecodeQoi};

} // namespace oimg
