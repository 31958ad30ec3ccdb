// JPEG XL through libjxl, bare codestreams and the boxed container. Animations are frames
// (composed by libjxl). libjxl applies the picture's orientation itself. The decode runs on a
// thread pool; an abort is honoured between the decoder's stages (header, colour, frame, pixels).
// A still shown at an eighth of its size or less (thumbnails, previews) stops once the frame's
// 1:8 image (its DC) is decoded: libjxl renders the whole picture from it, which is all such a
// box can show.
#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "formats/LongTailCommon.h"
#include "formats/OwnFormats.h"

namespace oimg {

namespace {

constexpr uint8_t kContainerSignature[12] = {0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};

bool SniffJxl(const uint8_t *d, size_t n)
{
    return (n >= 2 && d[0] == 0xFF && d[1] == 0x0A) || (n >= 12 && std::memcmp(d, kContainerSignature, 12) == 0);
}

struct DecoderDestroy { void operator()(JxlDecoder *d) const { JxlDecoderDestroy(d); } };
struct RunnerDestroy { void operator()(void *r) const { JxlThreadParallelRunnerDestroy(r); } };
using DecoderPtr = std::unique_ptr<JxlDecoder, DecoderDestroy>;

DecoderPtr NewDecoder(ByteView file, int events)
{
    DecoderPtr dec(JxlDecoderCreate(nullptr));
    if (!dec || JxlDecoderSubscribeEvents(dec.get(), events) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(dec.get(), file.data, file.size) != JXL_DEC_SUCCESS)
        return nullptr;
    // The input is left open: libjxl then tells a file cut short (more input wanted) from a
    // damaged one.
    return dec;
}

// Frames of an animation, counted from their headers without decoding pixels.
int CountFrames(ByteView file)
{
    DecoderPtr dec = NewDecoder(file, JXL_DEC_FRAME);
    if (!dec) return 1;
    int frames = 0;
    for (;;) {
        const JxlDecoderStatus st = JxlDecoderProcessInput(dec.get());
        if (st == JXL_DEC_FRAME) ++frames;
        else break; // success, or a file cut short: what was seen counts
    }
    return std::max(1, frames);
}

bool IsSrgb(const JxlColorEncoding &c)
{
    return c.color_space == JXL_COLOR_SPACE_RGB && c.white_point == JXL_WHITE_POINT_D65 &&
           c.primaries == JXL_PRIMARIES_SRGB && c.transfer_function == JXL_TRANSFER_FUNCTION_SRGB;
}

// The colour space of the decoded pixels, for colour management; nothing when it is sRGB.
void ReadColourProfile(JxlDecoder *dec, DecodeInfo &info)
{
    JxlColorEncoding encoding;
    if (JxlDecoderGetColorAsEncodedProfile(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &encoding) == JXL_DEC_SUCCESS &&
        IsSrgb(encoding))
        return;
    size_t size = 0;
    if (JxlDecoderGetICCProfileSize(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) != JXL_DEC_SUCCESS || size == 0 ||
        size > (64u << 20))
        return;
    std::vector<uint8_t> icc(size);
    if (JxlDecoderGetColorAsICCProfile(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, icc.data(), size) == JXL_DEC_SUCCESS)
        info.iccProfile.swap(icc);
}

struct Output {
    uint8_t *bits = nullptr;
    int stride = 0;
    int channels = 3;
};

// Called by libjxl's threads for disjoint runs of a row: RGB(A) in, BGR over white out.
void WriteRun(void *opaque, size_t x, size_t y, size_t count, const void *pixels)
{
    const auto *out = static_cast<const Output *>(opaque);
    const auto *s = static_cast<const uint8_t *>(pixels);
    uint8_t *d = out->bits + static_cast<ptrdiff_t>(y) * out->stride + x * 3;
    for (size_t i = 0; i < count; ++i, s += out->channels, d += 3) {
        const uint8_t a = out->channels == 4 ? s[3] : 255;
        d[0] = lt::OverWhite(s[2], a);
        d[1] = lt::OverWhite(s[1], a);
        d[2] = lt::OverWhite(s[0], a);
    }
}

// True when the box is at most an eighth of the picture on both sides.
bool CoarseIsEnough(const DecodeInfo &info, const DecodeRequest &request)
{
    const bool w = request.maxWidth > 0 && int64_t{request.maxWidth} * 8 <= info.width;
    const bool h = request.maxHeight > 0 && int64_t{request.maxHeight} * 8 <= info.height;
    // The side that limits the fit decides; an unlimited side follows the other.
    if (request.maxWidth <= 0) return h;
    if (request.maxHeight <= 0) return w;
    const bool widthLimits = int64_t{info.width} * request.maxHeight >= int64_t{info.height} * request.maxWidth;
    return widthLimits ? w : h;
}

Status DecodeJxl(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    DecoderPtr dec = NewDecoder(file, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE | JXL_DEC_FRAME_PROGRESSION);
    if (!dec) return Status::Fail(ErrorCode::OutOfMemory, "内存不足");
    std::unique_ptr<void, RunnerDestroy> runner(
        JxlThreadParallelRunnerCreate(nullptr, JxlThreadParallelRunnerDefaultNumWorkerThreads()));
    if (runner) JxlDecoderSetParallelRunner(dec.get(), JxlThreadParallelRunner, runner.get());

    JxlBasicInfo basic{};
    Output out;
    JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    for (;;) {
        if (target.Aborted()) return Status::Fail(ErrorCode::Aborted, "已取消");
        const JxlDecoderStatus st = JxlDecoderProcessInput(dec.get());
        switch (st) {
        case JXL_DEC_ERROR: return Status::Fail(ErrorCode::Corrupt, "JPEG XL 数据损坏");
        case JXL_DEC_NEED_MORE_INPUT: return Status::Fail(ErrorCode::Truncated, "JPEG XL 文件不完整");
        case JXL_DEC_BASIC_INFO: {
            if (JxlDecoderGetBasicInfo(dec.get(), &basic) != JXL_DEC_SUCCESS) return Status::Fail(ErrorCode::Corrupt, "JPEG XL 文件头无效");
            // The size libjxl delivers, after it turned the picture upright.
            const bool swap = basic.orientation >= JXL_ORIENT_TRANSPOSE;
            info.width = static_cast<int>(std::min<uint32_t>(swap ? basic.ysize : basic.xsize, INT32_MAX));
            info.height = static_cast<int>(std::min<uint32_t>(swap ? basic.xsize : basic.ysize, INT32_MAX));
            info.orientation = 1;
            info.frameCount = basic.have_animation ? CountFrames(file) : 1;
            if (Status s = CheckDimensions(info.width, info.height); !s) return s;
            if (request.frameIndex >= info.frameCount)
                return Status::Fail(ErrorCode::NoSuchFrame, "JPEG XL 文件只有 " + std::to_string(info.frameCount) + " 帧");
            if (request.frameIndex > 0) JxlDecoderSkipFrames(dec.get(), static_cast<size_t>(request.frameIndex));
            if (basic.alpha_bits > 0) format.num_channels = 4;
            break;
        }
        case JXL_DEC_COLOR_ENCODING: ReadColourProfile(dec.get(), info); break;
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            out.bits = target.Begin(info.width, info.height, &out.stride);
            if (!out.bits) return Status::Fail(ErrorCode::OutOfMemory, "无法分配位图内存");
            out.channels = static_cast<int>(format.num_channels);
            if (JxlDecoderSetImageOutCallback(dec.get(), &format, WriteRun, &out) != JXL_DEC_SUCCESS)
                return Status::Fail(ErrorCode::Unsupported, "JPEG XL 像素格式不受支持");
            break;
        }
        case JXL_DEC_FRAME_PROGRESSION:
            if (out.bits && info.frameCount == 1 && CoarseIsEnough(info, request)) {
                if (JxlDecoderFlushImage(dec.get()) == JXL_DEC_SUCCESS) return Status::Ok();
            }
            break;
        case JXL_DEC_FULL_IMAGE: return Status::Ok(); // the asked frame, the ones before it skipped
        case JXL_DEC_SUCCESS: return Status::Fail(ErrorCode::Corrupt, "JPEG XL 文件中没有图片");
        default: break;
        }
    }
}

} // namespace

extern const Reader kJxlReader = {"JPEG XL", ostra::imfJxl, SniffJxl, DecodeJxl};

} // namespace oimg
