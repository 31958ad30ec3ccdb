// Netpbm PBM, PGM and PPM (P1 to P6): ASCII and binary, maxval up to 65535, comments anywhere in
// the header. Written binary: PBM black where the luma is below 128, PGM the Rec. 601 luma, PPM
// the colours as they are.
#include <string>

#include "formats/LongTailCommon.h"
#include "formats/LongTailFormats.h"

namespace oimg {
namespace {

using namespace lt;
constexpr const char *kName = "PNM";

// The six ASCII white-space characters that separate Netpbm header fields.
inline bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

class Scanner {
public:
    explicit Scanner(Bytes b) : b_(b) {}
    // Starts at 2, past the 'P' and the kind digit that DecodePnm has already checked.
    size_t pos = 2;

    // Skips white space and comments.
    void SkipSpace()
    {
        // A '#' comment runs to the end of its line; the line break itself is then skipped as
        // white space on the next round.
        while (pos < b_.size) {
            if (IsSpace(b_.data[pos])) {
                ++pos;
            } else if (b_.data[pos] == '#') {
                while (pos < b_.size && b_.data[pos] != '\n' && b_.data[pos] != '\r') ++pos;
            } else {
                break;
            }
        }
    }
    // A decimal number no larger than `max`; false when absent or too large.
    bool Number(uint32_t max, uint32_t &value)
    {
        SkipSpace();
        if (pos >= b_.size || b_.data[pos] < '0' || b_.data[pos] > '9') return false;
        // The 64-bit accumulator is checked after every digit, so even with max 0xFFFFFFFF it
        // cannot overflow; with max 0x7FFFFFFF, "3000000000" fails at its tenth digit.
        uint64_t v = 0;
        while (pos < b_.size && b_.data[pos] >= '0' && b_.data[pos] <= '9') {
            v = v * 10 + (b_.data[pos++] - '0');
            if (v > max) return false;
        }
        value = static_cast<uint32_t>(v);
        return true;
    }
    // One '0' or '1' of a P1 raster, which need not be separated.
    bool Bit(uint32_t &value)
    {
        SkipSpace();
        // Only one character is taken, so "0110" yields four bits.
        if (pos >= b_.size || (b_.data[pos] != '0' && b_.data[pos] != '1')) return false;
        value = b_.data[pos++] - '0';
        return true;
    }

private:
    Bytes b_;
};

bool SniffPnm(const uint8_t *data, size_t size)
{
    // Accepts P1 to P6 followed by white space or '#'; P7 is not claimed here, though DecodePnm
    // names it when asked.
    return size >= 3 && data[0] == 'P' && data[1] >= '1' && data[1] <= '6' && (IsSpace(data[2]) || data[2] == '#');
}

Status DecodePnm(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    const Bytes all(file);
    if (!all.Has(0, 3) || all.data[0] != 'P') return Corrupt(kName, "signature is missing");
    const int kind = all.data[1] - '0';
    if (kind == 7) return Unsupported(kName, "PAM (P7) files are not supported");
    if (kind < 1 || kind > 6) return Corrupt(kName, "signature is invalid");
    if (request.frameIndex != 0) return Fail(ErrorCode::NoSuchFrame, kName, "only the first picture of a file is read");
    const bool bitmap = kind == 1 || kind == 4;
    const bool colour = kind == 3 || kind == 6;
    const bool binary = kind >= 4;

    Scanner sc(all);
    uint32_t width = 0, height = 0, maxval = 1;
    // Sides are capped at 0x7FFFFFFF so the later int casts cannot wrap.
    if (!sc.Number(0x7FFFFFFF, width) || !sc.Number(0x7FFFFFFF, height)) return Corrupt(kName, "picture size is missing");
    // PBM kinds have no maximum value, and maxval stays 1.
    if (!bitmap && !sc.Number(0xFFFFFFFF, maxval)) return Corrupt(kName, "maximum value is missing");
    // Refusing zero here also keeps the division in scale defined.
    if (maxval == 0 || maxval > 65535) return Corrupt(kName, "maximum value " + std::to_string(maxval) + " is out of range");
    if (width == 0 || height == 0) return Corrupt(kName, "picture size is zero");
    Status s = CheckDimensions(width, height);
    if (!s) return s;
    // SkipSpace is not called after the last header number, so sc.pos points at the separator
    // itself.
    if (binary) {
        // Exactly one white-space character separates the header from the raster.
        if (sc.pos >= all.size || !IsSpace(all.data[sc.pos])) return Corrupt(kName, "raster does not follow the header");
        ++sc.pos;
    }
    const int channels = colour ? 3 : 1;
    // Samples above 255 take two bytes, read big-endian.
    const int sampleBytes = maxval > 255 ? 2 : 1;
    // P4 packs eight pixels per byte, each row padded to a whole byte: width 10 gives 2 bytes per
    // row. P1 never uses rowBytes, being ASCII.
    const uint64_t rowBytes = kind == 4 ? (width + 7) / 8 : static_cast<uint64_t>(width) * channels * sampleBytes;
    if (binary && !all.Has(sc.pos, rowBytes * height)) return Corrupt(kName, "raster is truncated");
    // Every ASCII sample takes at least one digit, so a short file cannot claim a huge picture.
    if (!binary && all.size - sc.pos < static_cast<uint64_t>(width) * height * channels)
        return Corrupt(kName, "raster is truncated");

    info.frameCount = 1;
    info.width = static_cast<int>(width);
    info.height = static_cast<int>(height);
    info.orientation = 1;
    Frame frame(target, kName);
    s = frame.Begin(width, height);
    if (!s) return s;

    // Values above maxval are clamped, then rounded to the nearest of 0..255: with maxval 15, a 7
    // gives (1785 + 7) / 15 = 119; maxval 255 passes values through.
    auto scale = [&](uint32_t v) -> uint8_t {
        if (v > maxval) v = maxval;
        return maxval == 255 ? static_cast<uint8_t>(v) : static_cast<uint8_t>((v * 255u + maxval / 2) / maxval);
    };
    for (uint32_t y = 0; y < height; ++y) {
        if (frame.AbortedAt(static_cast<int>(y))) return frame.AbortStatus();
        uint8_t *row = frame.Row(static_cast<int>(y));
        // Binary rows are found by offset each time; ASCII samples come from the scanner in order,
        // so pixels must be visited in file order.
        const uint8_t *src = binary ? all.At(sc.pos + rowBytes * y) : nullptr;
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t c[3];
            if (bitmap) {
                // In P4 the most significant bit is the leftmost pixel: pixel 10 is bit 5 of byte
                // 1.
                uint32_t bit = 0;
                if (binary)
                    bit = (src[x / 8] >> (7 - x % 8)) & 1;
                else if (!sc.Bit(bit))
                    return Corrupt(kName, "raster is truncated or holds something other than 0 and 1");
                c[0] = bit ? 0 : 255; // 1 is black
            } else {
                for (int ch = 0; ch < channels; ++ch) {
                    uint32_t v = 0;
                    if (binary) {
                        // Samples of a pixel are interleaved: pixel x, channel ch sits at (x *
                        // channels + ch) * sampleBytes within the row.
                        const uint8_t *p = src + (static_cast<size_t>(x) * channels + ch) * sampleBytes;
                        v = sampleBytes == 2 ? Be16(p) : p[0];
                    } else if (!sc.Number(0xFFFFFFFF, v)) {
                        return Corrupt(kName, "raster is truncated or holds something other than numbers");
                    }
                    c[ch] = scale(v);
                }
            }
            uint8_t *px = row + 3 * x;
            // Target rows are BGR, so the file's red, green, blue order is reversed; grey is
            // copied to all three.
            if (channels == 3) {
                px[0] = c[2];
                px[1] = c[1];
                px[2] = c[0];
            } else {
                px[0] = px[1] = px[2] = c[0];
            }
        }
    }
    return Status::Ok();
}

// Selects P4, P5 or P6 output.
enum class PnmKind { Pbm, Pgm, Ppm };

Status EncodePnm(const OstraBitmapView &bitmap, std::vector<uint8_t> &out, PnmKind kind, const char *name)
{
    Status s = CheckBitmapView(bitmap, name);
    if (!s) return s;
    // For example a 640 by 480 PPM gets "P6\n640 480\n255\n"; PBM has no maximum-value line.
    const std::string header = std::string(kind == PnmKind::Pbm ? "P4" : kind == PnmKind::Pgm ? "P5" : "P6") + "\n" +
                               std::to_string(bitmap.width) + " " + std::to_string(bitmap.height) + "\n" +
                               (kind == PnmKind::Pbm ? "" : "255\n");
    out.assign(header.begin(), header.end());
    const size_t w = static_cast<size_t>(bitmap.width);
    const size_t rowBytes = kind == PnmKind::Pbm ? (w + 7) / 8 : kind == PnmKind::Pgm ? w : 3 * w;
    const size_t start = out.size();
    // The raster is zero-filled up front, so PBM only sets the bits of black pixels and its
    // padding bits stay zero.
    out.resize(start + rowBytes * bitmap.height, 0);
    for (int y = 0; y < bitmap.height; ++y) {
        const uint8_t *src = ViewRow(bitmap, y);
        uint8_t *dst = out.data() + start + rowBytes * y;
        for (size_t x = 0; x < w; ++x) {
            const uint8_t *px = src + 3 * x;
            switch (kind) {
            case PnmKind::Pbm:
                // Pixel 10 lands in byte 1 with mask 0x80 >> 2 = 0x20, the leftmost pixel being
                // the high bit.
                if (Luma(px[0], px[1], px[2]) < 128) dst[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                break;
            case PnmKind::Pgm: dst[x] = Luma(px[0], px[1], px[2]); break;
            case PnmKind::Ppm:
                // Source pixels are BGR; PPM wants red first.
                dst[3 * x] = px[2];
                dst[3 * x + 1] = px[1];
                dst[3 * x + 2] = px[0];
                break;
            }
        }
    }
    return Status::Ok();
}

// None of the three writers uses the encode options.
Status EncodePbm(const OstraBitmapView &b, const EncodeOptions &, std::vector<uint8_t> &out) { return EncodePnm(b, out, PnmKind::Pbm, "PBM"); }
Status EncodePgm(const OstraBitmapView &b, const EncodeOptions &, std::vector<uint8_t> &out) { return EncodePnm(b, out, PnmKind::Pgm, "PGM"); }
Status EncodePpm(const OstraBitmapView &b, const EncodeOptions &, std::vector<uint8_t> &out) { return EncodePnm(b, out, PnmKind::Ppm, "PPM"); }

const char *const kPbmExtensions[] = {".pbm", nullptr};
const char *const kPgmExtensions[] = {".pgm", nullptr};
const char *const kPpmExtensions[] = {".ppm", nullptr};

} // namespace

const Reader kPnmReader = {kName, ostra::imfPnm, SniffPnm, DecodePnm};
const Writer kPbmWriter = {"PBM", kPbmExtensions, EncodePbm};
const Writer kPgmWriter = {"PGM", kPgmExtensions, EncodePgm};
const Writer kPpmWriter = {"PPM", kPpmExtensions, EncodePpm};

} // namespace oimg
