// Kodak Photo CD image packs: the three uncompressed resolutions, Base/16 (192 x 128), Base/4
// (384 x 256) and Base (768 x 512), stored as luma with 2 x 2 subsampled chroma in PhotoYCC. The
// Huffman-coded 4Base and 16Base are not read. The smallest stored resolution that still covers
// the requested box is decoded; the pack's rotation flag is applied here.
#include <algorithm>

#include "formats/LongTailCommon.h"
#include "formats/LongTailFormats.h"

namespace oimg {
namespace {

using namespace lt;
constexpr const char *kName = "PCD";
constexpr size_t kSector = 2048;
constexpr size_t kSignatureAt = kSector; // "PCD_IPI"
constexpr size_t kRotationAt = kSector + 0x602;

struct Resolution {
    int width, height;
    size_t offset;
};
const Resolution kResolutions[] = {{192, 128, 4 * kSector}, {384, 256, 23 * kSector}, {768, 512, 96 * kSector}};

bool SniffPcd(const uint8_t *data, size_t size)
{
    return size >= kSignatureAt + 7 && std::memcmp(data + kSignatureAt, "PCD_IPI", 7) == 0;
}

// PhotoYCC to RGB, the usual linear approximation, clamped.
inline Bgr YccToBgr(int y, int c1, int c2)
{
    const double l = 1.3584 * y, cb = 2.2179 * (c1 - 156), cr = 1.8215 * (c2 - 137);
    auto clamp = [](double v) { return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); };
    return Bgr{clamp(l + cb), clamp(l - 0.194 * cb - 0.509 * cr), clamp(l + cr)};
}

Status DecodePcd(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    const Bytes all(file);
    if (!all.Has(kSignatureAt, 7) || std::memcmp(all.At(kSignatureAt), "PCD_IPI", 7) != 0)
        return Corrupt(kName, "Photo CD signature is missing");
    if (request.frameIndex != 0) return Fail(ErrorCode::NoSuchFrame, kName, "a Photo CD pack has one picture");
    const int rotation = all.Has(kRotationAt, 1) ? (all.data[kRotationAt] & 3) : 0;
    const bool sideways = rotation == 1 || rotation == 3;

    // The smallest resolution whose size reduced to fit the box is still at least that fit.
    const Resolution &base = kResolutions[2];
    const int uprightW = sideways ? base.height : base.width, uprightH = sideways ? base.width : base.height;
    double fit = 1.0;
    if (request.maxWidth > 0) fit = std::min(fit, static_cast<double>(request.maxWidth) / uprightW);
    if (request.maxHeight > 0) fit = std::min(fit, static_cast<double>(request.maxHeight) / uprightH);
    auto present = [&](const Resolution &r) {
        return all.Has(r.offset, static_cast<uint64_t>(r.width) * r.height * 3 / 2);
    };
    const Resolution *chosen = nullptr;
    for (const Resolution &r : kResolutions) {
        if (!present(r)) continue;
        chosen = &r;
        if (static_cast<double>(r.width) / base.width >= fit) break;
    }
    if (!chosen) return Corrupt(kName, "no picture resolution is complete in the file");

    const int w = chosen->width, h = chosen->height;
    // Decode upright into a small buffer (at most 768 x 512), then turn it as the pack says.
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 3);
    const uint8_t *src = all.At(chosen->offset);
    for (int y = 0; y < h; y += 2) {
        if ((y & 15) == 0 && target.Aborted()) return Fail(ErrorCode::Aborted, kName, "decoding was cancelled");
        const uint8_t *luma0 = src, *luma1 = src + w, *c1 = src + 2 * w, *c2 = c1 + w / 2;
        src += 3 * w;
        for (int x = 0; x < w; ++x) {
            const int cb = c1[x / 2], cr = c2[x / 2];
            const Bgr top = YccToBgr(luma0[x], cb, cr), bottom = YccToBgr(luma1[x], cb, cr);
            std::memcpy(&pixels[(static_cast<size_t>(y) * w + x) * 3], &top, 3);
            std::memcpy(&pixels[(static_cast<size_t>(y + 1) * w + x) * 3], &bottom, 3);
        }
    }

    const int outW = sideways ? h : w, outH = sideways ? w : h;
    info.frameCount = 1;
    info.width = uprightW;
    info.height = uprightH;
    info.orientation = 1;
    Frame frame(target, kName);
    Status s = frame.Begin(outW, outH);
    if (!s) return s;
    for (int y = 0; y < outH; ++y) {
        uint8_t *row = frame.Row(y);
        for (int x = 0; x < outW; ++x) {
            int sx = x, sy = y;
            switch (rotation) {
            case 1: sx = w - 1 - y; sy = x; break;         // stored turned clockwise: turn it back
            case 2: sx = w - 1 - x; sy = h - 1 - y; break;
            case 3: sx = y; sy = h - 1 - x; break;         // stored turned counter-clockwise
            default: break;
            }
            std::memcpy(row + 3 * x, &pixels[(static_cast<size_t>(sy) * w + sx) * 3], 3);
        }
    }
    return Status::Ok();
}

} // namespace

const Reader kPcdReader = {kName, ostra::imfPcd, SniffPcd, DecodePcd};

} // namespace oimg
