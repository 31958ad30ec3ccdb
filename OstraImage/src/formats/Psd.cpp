// Photoshop documents (.psd, .pdd, and the large .psb variant): the merged composite picture that
// follows the layers, raw or PackBits RLE, 1/8/16/32 bits per sample, in bitmap, grey, duotone
// (as grey), indexed, RGB, CMYK (a simple ink product, no colour profile), multichannel (first
// channel as grey) and Lab modes. Extra (alpha, spot) channels are not applied; layers are not
// read. ZIP-compressed composites are refused.
#include <algorithm>
#include <cmath>

#include "formats/LongTailCommon.h"
#include "formats/LongTailFormats.h"

namespace oimg {
namespace {

using namespace lt;
constexpr const char *kName = "PSD";

// The file's colour mode codes; modes not listed here are refused.
enum Mode { kBitmap = 0, kGrey = 1, kIndexed = 2, kRgb = 3, kCmyk = 4, kMultichannel = 7, kDuotone = 8, kLab = 9 };

bool SniffPsd(const uint8_t *data, size_t size)
{
    // Version 1 is PSD and version 2 the large variant; any other version is not claimed.
    return size >= 6 && std::memcmp(data, "8BPS", 4) == 0 && (Be16(data + 4) == 1 || Be16(data + 4) == 2);
}

// PackBits: n < 128 copies n+1 bytes, n > 128 repeats the next byte 257-n times, 128 is a no-op.
bool UnpackBits(Bytes src, uint8_t *dst, size_t length)
{
    // Output must come to exactly length bytes: a run that would overshoot it, or source bytes
    // that end first, make the row damaged. For example n = 2 copies three literal bytes and n =
    // 254 repeats one byte three times.
    size_t pos = 0, out = 0;
    while (out < length) {
        if (!src.Has(pos, 1)) return false;
        const uint8_t n = src.data[pos++];
        if (n < 128) {
            const size_t count = n + 1u;
            if (!src.Has(pos, count) || out + count > length) return false;
            std::memcpy(dst + out, src.At(pos), count);
            pos += count;
            out += count;
        } else if (n > 128) {
            const size_t count = 257u - n;
            if (!src.Has(pos, 1) || out + count > length) return false;
            std::memset(dst + out, src.data[pos++], count);
            out += count;
        }
    }
    return true;
}

// Lab (D50, as Photoshop stores it) to sRGB, with a Bradford adaptation to D65 folded in.
Bgr LabToBgr(double l, double a, double b)
{
    // f inverts the Lab companding: above 6/29 it cubes, below it uses the linear segment.
    auto f = [](double t) { return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29); };
    const double fy = (l + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
    // XYZ is scaled by the D50 white (0.9642, 1, 0.8249): L = 100 with a = b = 0 gives exactly
    // that white, which the matrix below maps to about 1.0 per channel, so white becomes 255.
    const double x = 0.9642 * f(fx), y = f(fy), z = 0.8249 * f(fz);
    const double rl = 3.1338561 * x - 1.6168667 * y - 0.4906146 * z;
    const double gl = -0.9787684 * x + 1.9161415 * y + 0.0334540 * z;
    const double bl = 0.0719453 * x - 0.2289914 * y + 1.4052427 * z;
    auto gamma = [](double v) {
        // Out-of-gamut values are clamped before the sRGB transfer curve, so negative or
        // over-bright components end at 0 or 255.
        v = std::clamp(v, 0.0, 1.0);
        v = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
        return static_cast<uint8_t>(std::lround(v * 255));
    };
    return Bgr{gamma(bl), gamma(gl), gamma(rl)};
}

Status DecodePsd(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    const Bytes all(file);
    if (!all.Has(0, 26) || std::memcmp(all.data, "8BPS", 4) != 0) return Corrupt(kName, "signature is missing");
    if (request.frameIndex != 0) return Fail(ErrorCode::NoSuchFrame, kName, "only the composite picture is read");
    const int version = Be16(all.At(4));
    if (version != 1 && version != 2) return Corrupt(kName, "version " + std::to_string(version) + " is invalid");
    const bool big = version == 2;
    // Fixed header: channels at 12, height at 14, width at 18, depth at 22 and mode at 24, all
    // big-endian, 26 bytes in all.
    const int channels = Be16(all.At(12));
    const uint32_t height = Be32(all.At(14)), width = Be32(all.At(18));
    const int depth = Be16(all.At(22)), mode = Be16(all.At(24));
    if (channels < 1 || channels > 56) return Corrupt(kName, "channel count " + std::to_string(channels) + " is invalid");
    if (depth != 1 && depth != 8 && depth != 16 && depth != 32) return Corrupt(kName, "bit depth " + std::to_string(depth) + " is invalid");
    if (width == 0 || height == 0) return Corrupt(kName, "picture size is zero");
    Status s = CheckDimensions(width, height);
    if (!s) return s;
    // needed is the number of channels a mode reads: one for single-channel modes, three for RGB
    // and Lab, four for CMYK.
    int needed = 1;
    switch (mode) {
    case kBitmap:
        if (depth != 1) return Corrupt(kName, "bitmap mode needs 1 bit per sample");
        break;
    case kGrey: case kDuotone: case kMultichannel: case kIndexed: break;
    case kRgb: case kLab: needed = 3; break;
    case kCmyk: needed = 4; break;
    default: return Unsupported(kName, "colour mode " + std::to_string(mode) + " is not supported");
    }
    if (depth == 1 && mode != kBitmap) return Corrupt(kName, "1 bit per sample needs bitmap mode");
    if (mode == kIndexed && depth != 8) return Corrupt(kName, "indexed mode needs 8 bits per sample");
    if (channels < needed) return Corrupt(kName, "too few channels for the colour mode");

    // Colour mode data (the palette of indexed pictures), image resources, layers: skipped by length.
    uint64_t pos = 26;
    if (!all.Has(pos, 4)) return Corrupt(kName, "colour mode section is truncated");
    const uint32_t modeLength = Be32(all.At(pos));
    const uint64_t modeData = pos + 4;
    if (!all.Has(modeData, modeLength)) return Corrupt(kName, "colour mode section is truncated");
    // The palette is 768 bytes: all 256 reds, then all greens, then all blues.
    if (mode == kIndexed && modeLength < 768) return Corrupt(kName, "palette of an indexed picture is missing");
    pos = modeData + modeLength;
    if (!all.Has(pos, 4)) return Corrupt(kName, "image resources are truncated");
    // The image resources are skipped by their 4-byte length; their contents are not used.
    pos += 4 + static_cast<uint64_t>(Be32(all.At(pos)));
    const int lengthBytes = big ? 8 : 4;
    if (!all.Has(pos, lengthBytes)) return Corrupt(kName, "layer section is truncated");
    // The large variant stores this length in 8 bytes. Checking it against the file size first
    // keeps the sum below from wrapping; the next Has check catches anything still too long.
    const uint64_t layerLength = big ? Be64(all.At(pos)) : Be32(all.At(pos));
    if (layerLength > all.size) return Corrupt(kName, "layer section is truncated");
    pos += lengthBytes + layerLength;
    if (!all.Has(pos, 2)) return Corrupt(kName, "composite picture is missing");
    const int compression = Be16(all.At(pos));
    pos += 2;
    if (compression == 2 || compression == 3) return Unsupported(kName, "ZIP-compressed composite pictures are not supported");
    if (compression != 0 && compression != 1) return Corrupt(kName, "compression " + std::to_string(compression) + " is invalid");

    // Rows are padded to whole bytes: width 10 gives 2 bytes at 1 bit, 10 at 8 bits and 20 at 16
    // bits.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * depth + 7) / 8;
    const int read = needed; // channels actually read
    std::vector<uint64_t> next(read); // where the next row of each read channel starts
    std::vector<uint64_t> countAt(read);
    const int countBytes = big ? 4 : 2;
    if (compression == 0) {
        // Raw channels are stored one whole plane after another, so channel c starts c planes past
        // pos; only the first read channels need to be present.
        if (!all.Has(pos, rowBytes * height * read)) return Corrupt(kName, "composite picture is truncated");
        for (int c = 0; c < read; ++c) next[c] = pos + rowBytes * height * c;
    } else {
        // RLE data starts with a byte count for every row of every channel, extra channels
        // included (2 bytes each, 4 in the large variant), and the compressed rows follow in the
        // same channel-by-channel order.
        const uint64_t rows = static_cast<uint64_t>(height) * channels;
        if (!all.Has(pos, rows * countBytes)) return Corrupt(kName, "RLE row lengths are truncated");
        uint64_t data = pos + rows * countBytes;
        uint64_t cursor = data;
        // Each read channel's data begins where the previous channel's rows end, found by summing
        // their counts; cursor ends after the last read channel.
        for (int c = 0; c < channels && c < read; ++c) {
            next[c] = cursor;
            countAt[c] = pos + static_cast<uint64_t>(c) * height * countBytes;
            for (uint32_t y = 0; y < height; ++y) {
                const uint8_t *p = all.At(countAt[c] + static_cast<uint64_t>(y) * countBytes);
                cursor += big ? Be32(p) : Be16(p);
            }
        }
        // Only the read channels' data must lie inside the file; the extra channels after them are
        // never touched.
        if (cursor > all.size) return Corrupt(kName, "RLE data is truncated");
    }

    Bgr palette[256];
    if (mode == kIndexed) {
        const uint8_t *p = all.At(modeData);
        // Entries are gathered from the three planes into blue, green, red order.
        for (int i = 0; i < 256; ++i) palette[i] = Bgr{p[512 + i], p[256 + i], p[i]};
    }

    info.frameCount = 1;
    info.width = static_cast<int>(width);
    info.height = static_cast<int>(height);
    info.orientation = 1;
    Frame frame(target, kName);
    s = frame.Begin(width, height);
    if (!s) return s;

    // One raw row and one row of 8-bit samples per read channel, reused for every picture row.
    std::vector<uint8_t> rows(rowBytes * read);
    std::vector<uint8_t> samples(static_cast<size_t>(width) * read);
    for (uint32_t y = 0; y < height; ++y) {
        if (frame.AbortedAt(static_cast<int>(y))) return frame.AbortStatus();
        for (int c = 0; c < read; ++c) {
            uint8_t *raw = rows.data() + rowBytes * c;
            if (compression == 0) {
                std::memcpy(raw, all.At(next[c]), rowBytes);
                next[c] += rowBytes;
            } else {
                // The row's count is read again from the table, and the channel's data position
                // moves on by it.
                const uint8_t *p = all.At(countAt[c] + static_cast<uint64_t>(y) * countBytes);
                const uint64_t length = big ? Be32(p) : Be16(p);
                if (!UnpackBits(all.Slice(next[c], length), raw, rowBytes)) return Corrupt(kName, "an RLE row is damaged");
                next[c] += length;
            }
            uint8_t *out = samples.data() + static_cast<size_t>(width) * c;
            for (uint32_t x = 0; x < width; ++x) {
                switch (depth) {
                case 1: out[x] = ((raw[x / 8] >> (7 - x % 8)) & 1) ? 0 : 255; break; // 1 is black
                case 8: out[x] = raw[x]; break;
                // 16-bit samples keep their high byte, the first of the big-endian pair.
                case 16: out[x] = raw[2 * x]; break;
                default: { // linear 32-bit float
                    const uint32_t bits = Be32(raw + 4 * static_cast<size_t>(x));
                    float f;
                    std::memcpy(&f, &bits, 4);
                    // NaN and infinity become 0; values are clamped and then given a 1/2.2 gamma,
                    // so 0.5 comes out as 186.
                    const double v = std::isfinite(f) ? std::clamp(static_cast<double>(f), 0.0, 1.0) : 0.0;
                    out[x] = static_cast<uint8_t>(std::lround(std::pow(v, 1 / 2.2) * 255));
                }
                }
            }
        }
        uint8_t *row = frame.Row(static_cast<int>(y));
        const uint8_t *s0 = samples.data(), *s1 = s0 + width, *s2 = s1 + width, *s3 = s2 + width;
        for (uint32_t x = 0; x < width; ++x) {
            Bgr c;
            switch (mode) {
            case kRgb: c = Bgr{s2[x], s1[x], s0[x]}; break;
            case kCmyk: { // stored inverted: 255 is no ink
                // Each colour is multiplied by the inverted black: cyan 255 (no ink) with black
                // 128 gives red 128.
                const unsigned k = s3[x];
                c = Bgr{uint8_t(s2[x] * k / 255), uint8_t(s1[x] * k / 255), uint8_t(s0[x] * k / 255)};
                break;
            }
            case kIndexed: c = palette[s0[x]]; break;
            // L is scaled from 0..255 to 0..100, and a and b are offset so that 128 is neutral.
            case kLab: c = LabToBgr(s0[x] * 100.0 / 255, s1[x] - 128.0, s2[x] - 128.0); break;
            // Grey, duotone, multichannel and bitmap all use the first channel as grey.
            default: c = Bgr{s0[x], s0[x], s0[x]}; break;
            }
            row[3 * x] = c.b;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.r;
        }
    }
    return Status::Ok();
}

} // namespace

const Reader kPsdReader = {kName, ostra::imfPsd, SniffPsd, DecodePsd};

} // namespace oimg
