// Wireless bitmap, type 0: one bit per pixel, 1 is white, rows padded to whole bytes.
#include "formats/LongTailCommon.h"
#include "formats/LongTailFormats.h"

namespace oimg {
namespace {

using namespace lt;
constexpr const char *kName = "WBMP";

// A multi-byte integer: 7 bits per byte, high bit set on every byte but the last.
bool ReadUintvar(Bytes b, size_t &pos, uint32_t &value, bool minimal)
{
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (!b.Has(pos, 1)) return false;
        const uint8_t c = b.data[pos++];
        if (minimal && i == 0 && c == 0x80) return false; // a leading zero group
        value = (value << 7) | (c & 0x7F);
        if (!(c & 0x80)) return true;
    }
    return false;
}

struct WbmpHeader {
    uint32_t width = 0, height = 0;
    size_t dataOffset = 0;
};

bool ParseHeader(Bytes b, WbmpHeader &h, bool strict)
{
    size_t pos = 0;
    uint32_t type = 0;
    if (!ReadUintvar(b, pos, type, strict) || type != 0) return false;
    if (!b.Has(pos, 1) || b.data[pos] != 0) return false; // type 0 has no extension headers
    ++pos;
    if (!ReadUintvar(b, pos, h.width, strict) || !ReadUintvar(b, pos, h.height, strict)) return false;
    h.dataOffset = pos;
    return h.width > 0 && h.height > 0;
}

// The format has no signature; only a type-0 header with a modest size passes.
bool SniffWbmp(const uint8_t *data, size_t size)
{
    WbmpHeader h;
    return size >= 5 && data[0] == 0 && ParseHeader(Bytes(data, size), h, true) && h.width <= 16384 && h.height <= 16384;
}

Status DecodeWbmp(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    const Bytes all(file);
    if (request.frameIndex != 0) return Fail(ErrorCode::NoSuchFrame, kName, "a WBMP file has one frame");
    WbmpHeader h;
    if (!ParseHeader(all, h, false)) return Corrupt(kName, "header is not a type-0 wireless bitmap header");
    Status s = CheckDimensions(h.width, h.height);
    if (!s) return s;
    const uint64_t rowBytes = (h.width + 7) / 8;
    if (!all.Has(h.dataOffset, rowBytes * h.height)) return Corrupt(kName, "pixel data is truncated");
    info.frameCount = 1;
    info.width = static_cast<int>(h.width);
    info.height = static_cast<int>(h.height);
    info.orientation = 1;
    Frame frame(target, kName);
    s = frame.Begin(h.width, h.height);
    if (!s) return s;
    for (int y = 0; y < frame.Height(); ++y) {
        if (frame.AbortedAt(y)) return frame.AbortStatus();
        const uint8_t *src = all.At(h.dataOffset + rowBytes * y);
        uint8_t *row = frame.Row(y);
        for (int x = 0; x < frame.Width(); ++x) {
            const uint8_t v = ((src[x / 8] >> (7 - x % 8)) & 1) ? 255 : 0;
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
        }
    }
    return Status::Ok();
}

} // namespace

const Reader kWbmpReader = {kName, ostra::imfWbmp, SniffWbmp, DecodeWbmp};

} // namespace oimg
