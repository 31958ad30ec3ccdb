// WebP stills through libwebp (animated WebP is refused with a reason). Transparency shows white.
#include <webp/decode.h>

#include <cstring>
#include <memory>
#include <new>

#include "formats/OwnFormats.h"

namespace oimg {

namespace {

bool SniffWebp(const uint8_t *d, size_t n) { return n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0; }

Status DecodeWebp(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    WebPBitstreamFeatures f;
    if (WebPGetFeatures(file.data, file.size, &f) != VP8_STATUS_OK) return Status::Fail(ErrorCode::Corrupt, "WebP 数据损坏");
    info.width = f.width;
    info.height = f.height;
    info.frameCount = 1;
    info.orientation = 1;
    if (Status s = CheckDimensions(f.width, f.height); !s) return s;
    if (f.has_animation) return Status::Fail(ErrorCode::Unsupported, "不支持动画 WebP");
    if (request.frameIndex > 0) return Status::Fail(ErrorCode::NoSuchFrame, "WebP 图片只有一帧");
    int stride = 0;
    uint8_t *bits = target.Begin(f.width, f.height, &stride);
    if (!bits) return Status::Fail(ErrorCode::OutOfMemory, "无法分配位图内存");
    const size_t h = static_cast<size_t>(f.height), w = static_cast<size_t>(f.width);
    if (!f.has_alpha) {
        if (!WebPDecodeBGRInto(file.data, file.size, bits, static_cast<size_t>(stride) * h, stride))
            return Status::Fail(ErrorCode::Corrupt, "WebP 数据损坏");
        return Status::Ok();
    }
    std::unique_ptr<uint8_t[]> bgra(new (std::nothrow) uint8_t[w * 4 * h]);
    if (!bgra) return Status::Fail(ErrorCode::OutOfMemory, "内存不足");
    if (!WebPDecodeBGRAInto(file.data, file.size, bgra.get(), w * 4 * h, static_cast<int>(w * 4)))
        return Status::Fail(ErrorCode::Corrupt, "WebP 数据损坏");
    for (size_t y = 0; y < h; ++y) {
        const uint8_t *s = bgra.get() + y * w * 4;
        uint8_t *d = bits + y * stride;
        for (size_t x = 0; x < w; ++x, s += 4, d += 3)
            for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * s[3] + 255 * (255 - s[3]) + 127) / 255);
    }
    return Status::Ok();
}

} // namespace

extern const Reader kWebpReader = {"WebP", 0, SniffWebp, DecodeWebp};

} // namespace oimg
