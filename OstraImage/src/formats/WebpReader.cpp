// WebP through libwebp: stills, and animations through its demuxer, whose frames come composed on
// the canvas. Transparency shows white; an embedded ICC profile is handed to colour management.
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>
#include <new>

#include "formats/OwnFormats.h"

namespace oimg {

namespace {

// Needs at least 12 bytes: the RIFF tag at offset 0 and the WEBP form type at offset 8. The four
// size bytes between them are not checked.
bool SniffWebp(const uint8_t *d, size_t n) { return n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0; }

// BGRA rows over white into 24-bit rows.
void CompositeOnWhite(const uint8_t *bgra, size_t w, size_t h, size_t srcStride, uint8_t *bits, int stride)
{
    // Each of the three colour bytes is blended against white as (c*a + 255*(255-a) + 127) / 255,
    // which rounds to the nearest value. For example, c = 0 with a = 128 gives (0 + 32385 + 127) /
    // 255 = 127. Channel order is kept, so BGRA input gives BGR output.
    for (size_t y = 0; y < h; ++y) {
        const uint8_t *s = bgra + y * srcStride;
        uint8_t *d = bits + y * static_cast<size_t>(stride);
        for (size_t x = 0; x < w; ++x, s += 4, d += 3)
            for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * s[3] + 255 * (255 - s[3]) + 127) / 255);
    }
}

void ReadIccProfile(const WebPData &data, DecodeInfo &info)
{
    // This uses its own demuxer over the whole file. If parsing fails, the profile is silently
    // left empty and the decode below reports the error. Chunk number 1 is the first ICCP chunk.
    // The iterator is released before the demuxer is deleted.
    WebPDemuxer *demux = WebPDemux(&data);
    if (!demux) return;
    if (WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG) {
        WebPChunkIterator chunk;
        if (WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
            info.iccProfile.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
            WebPDemuxReleaseChunkIterator(&chunk);
        }
    }
    WebPDemuxDelete(demux);
}

// True when the container is well formed as far as it goes but ends early.
bool IsCutShort(const WebPData &data)
{
    // The state starts as a parse error, so a demuxer that reports nothing counts as damaged. Both
    // header states mean that parsing stopped for lack of bytes rather than at a bad byte.
    WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
    WebPDemuxer *demux = WebPDemuxPartial(&data, &state);
    WebPDemuxDelete(demux);
    return state == WEBP_DEMUX_PARSING_HEADER || state == WEBP_DEMUX_PARSED_HEADER;
}

Status DamagedOrCut(const WebPData &data, const char *what)
{
    // Every decode failure after the header goes through here. A file cut short reports Truncated
    // and anything else reports Corrupt, with `what` appended to either message.
    if (IsCutShort(data)) return Status::Fail(ErrorCode::Truncated, std::string("WebP 文件不完整：") + what);
    return Status::Fail(ErrorCode::Corrupt, std::string("WebP 数据损坏：") + what);
}

struct AnimDecoderDeleter {
    void operator()(WebPAnimDecoder *d) const { WebPAnimDecoderDelete(d); }
};

// Frames before the asked one are composed by the decoder (it has to: later frames paint over
// them); the frame count comes from the container without decoding the rest.
Status DecodeAnimated(const WebPData &data, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    WebPAnimDecoderOptions options;
    // The init call also checks that the library matches the header it was compiled against, so a
    // failure is reported as Unsupported rather than as damage.
    if (!WebPAnimDecoderOptionsInit(&options)) return Status::Fail(ErrorCode::Unsupported, "libwebp 版本不符");
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> dec(WebPAnimDecoderNew(&data, &options));
    if (!dec) return DamagedOrCut(data, "动画无法解析");
    WebPAnimInfo anim;
    if (!WebPAnimDecoderGetInfo(dec.get(), &anim)) return Status::Fail(ErrorCode::Corrupt, "WebP 动画数据损坏");
    info.width = static_cast<int>(anim.canvas_width);
    info.height = static_cast<int>(anim.canvas_height);
    info.frameCount = static_cast<int>(anim.frame_count);
    if (Status s = CheckDimensions(info.width, info.height); !s) return s;
    if (request.frameIndex >= info.frameCount)
        return Status::Fail(ErrorCode::NoSuchFrame, "WebP 动画只有 " + std::to_string(info.frameCount) + " 帧");
    // The canvas is owned by the decoder and changes on each GetNext. It must be read before `dec`
    // is destroyed, which happens only at return, after CompositeOnWhite.
    uint8_t *canvas = nullptr;
    // Reaching frame k takes k + 1 GetNext calls. For example, frameIndex 2 composes frames 1, 2
    // and 3, and a failure is reported with the 1-based number.
    for (int i = 0; i <= request.frameIndex; ++i) {
        if (target.Aborted()) return Status::Fail(ErrorCode::Aborted, "已取消");
        int timestamp = 0;
        if (!WebPAnimDecoderHasMoreFrames(dec.get()) || !WebPAnimDecoderGetNext(dec.get(), &canvas, &timestamp))
            return DamagedOrCut(data, ("第 " + std::to_string(i + 1) + " 帧无法解码").c_str());
    }
    int stride = 0;
    uint8_t *bits = target.Begin(info.width, info.height, &stride);
    if (!bits) return Status::Fail(ErrorCode::OutOfMemory, "无法分配位图内存");
    const size_t w = anim.canvas_width;
    // The decoder's canvas is tightly packed, so its row stride is width * 4.
    CompositeOnWhite(canvas, w, anim.canvas_height, w * 4, bits, stride);
    return Status::Ok();
}

Status DecodeWebp(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    WebPBitstreamFeatures f;
    // WebPGetFeatures reads only the headers. A header that ends early is Truncated, and any other
    // failure is Corrupt.
    const VP8StatusCode features = WebPGetFeatures(file.data, file.size, &f);
    if (features == VP8_STATUS_NOT_ENOUGH_DATA) return Status::Fail(ErrorCode::Truncated, "WebP 文件不完整");
    if (features != VP8_STATUS_OK) return Status::Fail(ErrorCode::Corrupt, "WebP 数据损坏");
    info.width = f.width;
    info.height = f.height;
    info.frameCount = 1;
    info.orientation = 1;
    const WebPData data{file.data, file.size};
    // The profile is read before branching, so stills and animations both carry it.
    ReadIccProfile(data, info);
    // Animations check their own canvas size, which can differ from the size reported by the
    // features.
    if (f.has_animation) return DecodeAnimated(data, request, target, info);
    if (Status s = CheckDimensions(f.width, f.height); !s) return s;
    if (request.frameIndex > 0) return Status::Fail(ErrorCode::NoSuchFrame, "WebP 图片只有一帧");
    int stride = 0;
    uint8_t *bits = target.Begin(f.width, f.height, &stride);
    if (!bits) return Status::Fail(ErrorCode::OutOfMemory, "无法分配位图内存");
    const size_t h = static_cast<size_t>(f.height), w = static_cast<size_t>(f.width);
    if (!f.has_alpha) {
        // An opaque still is decoded straight into the target rows. The buffer size given is
        // stride * h, which covers every row including its padding.
        if (!WebPDecodeBGRInto(file.data, file.size, bits, static_cast<size_t>(stride) * h, stride))
            return DamagedOrCut(data, "图片无法解码");
        return Status::Ok();
    }
    // With alpha, a temporary tightly packed BGRA copy is needed; for example, 1000 x 1000 takes
    // 4,000,000 bytes. nothrow turns a failed allocation into an OutOfMemory status instead of an
    // exception.
    std::unique_ptr<uint8_t[]> bgra(new (std::nothrow) uint8_t[w * 4 * h]);
    if (!bgra) return Status::Fail(ErrorCode::OutOfMemory, "内存不足");
    if (!WebPDecodeBGRAInto(file.data, file.size, bgra.get(), w * 4 * h, static_cast<int>(w * 4)))
        return DamagedOrCut(data, "图片无法解码");
    CompositeOnWhite(bgra.get(), w, h, w * 4, bits, stride);
    return Status::Ok();
}

} // namespace

extern const Reader kWebpReader = {"WebP", ostra::imfWebp, SniffWebp, DecodeWebp};

} // namespace oimg
