// AVIF through libavif: stills and image sequences (each image a frame). The container's rotation
// and mirroring become the orientation the library applies after reduction. libavif decodes one
// whole image per call, so an abort is honoured between images.
#include <avif/avif.h>

#include <memory>

#include "core/ColorManagement.h"
#include "core/Orientation.h"
#include "formats/IsoBmff.h"
#include "formats/LongTailCommon.h"
#include "formats/OwnFormats.h"

namespace oimg {

namespace {

// Only an ftyp listing the avif or avis brand is claimed.
bool SniffAvif(const uint8_t *d, size_t n) { return FtypHasBrand(d, n, {"avif", "avis"}); }

// When the file's boxes run past its end, the failure is reported as truncation whatever libavif
// said, and libavif's own reason stays in the text.
Status Failure(avifResult r, const char *what, ByteView file)
{
    const std::string reason = std::string("AVIF ") + what + "：" + avifResultToString(r);
    if (r != AVIF_RESULT_OK && BmffBoxRunsPastEnd(file.data, file.size)) r = AVIF_RESULT_TRUNCATED_DATA;
    switch (r) {
    case AVIF_RESULT_TRUNCATED_DATA: return Status::Fail(ErrorCode::Truncated, "AVIF 文件不完整：" + reason);
    case AVIF_RESULT_NO_CODEC_AVAILABLE:
    case AVIF_RESULT_NOT_IMPLEMENTED: return Status::Fail(ErrorCode::Unsupported, reason);
    case AVIF_RESULT_OUT_OF_MEMORY: return Status::Fail(ErrorCode::OutOfMemory, reason);
    default: return Status::Fail(ErrorCode::Corrupt, reason);
    }
}

// irot (counter-clockwise quarter turns) then imir, as an EXIF orientation.
int OrientationOf(const avifImage &image)
{
    int o = 1;
    if (image.transformFlags & AVIF_TRANSFORM_IROT) {
        // irot.angle counts counter-clockwise quarter turns: 1 is 90 CCW, 2 is 180, 3 is 90 CW,
        // and 0 adds nothing. It is masked to two bits.
        static const int kTurn[4] = {0, OSTRA_ROTATE_90CCW, OSTRA_ROTATE_180, OSTRA_ROTATE_90CW};
        const int op = kTurn[image.irot.angle & 3];
        if (op) o = ComposeWithOperation(o, op);
    }
    if (image.transformFlags & AVIF_TRANSFORM_IMIR)
        o = ComposeWithOperation(o, image.imir.mode == 1 ? OSTRA_MIRROR_LR : OSTRA_FLIP_TB);
    return o;
}

// Lets the unique_ptr destroy the decoder on every return.
struct DecoderDestroy { void operator()(avifDecoder *d) const { avifDecoderDestroy(d); } };

Status DecodeAvif(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    std::unique_ptr<avifDecoder, DecoderDestroy> dec(avifDecoderCreate());
    if (!dec) return Status::Fail(ErrorCode::OutOfMemory, "内存不足");
    // The limits cap pixels at the smaller of the program's limit and libavif's default, and sides
    // at kMaxSide, so libavif itself rejects larger images.
    dec->maxThreads = 2;
    dec->imageSizeLimit = static_cast<uint32_t>(std::min<uint64_t>(MaxPixels(), AVIF_DEFAULT_IMAGE_SIZE_LIMIT));
    dec->imageDimensionLimit = static_cast<uint32_t>(kMaxSide);
    dec->ignoreXMP = AVIF_TRUE;
    if (avifResult r = avifDecoderSetIOMemory(dec.get(), file.data, file.size); r != AVIF_RESULT_OK) return Failure(r, "无法读取", file);
    if (avifResult r = avifDecoderParse(dec.get()); r != AVIF_RESULT_OK) return Failure(r, "文件结构无效", file);
    // After parsing, dec->image holds the first image's header fields, and those give size,
    // orientation and colour for the whole file.
    const avifImage &head = *dec->image;
    info.width = static_cast<int>(head.width);
    info.height = static_cast<int>(head.height);
    info.frameCount = std::max(1, dec->imageCount);
    info.orientation = OrientationOf(head);
    if (Status s = CheckDimensions(info.width, info.height); !s) return s;
    if (request.frameIndex >= info.frameCount)
        return Status::Fail(ErrorCode::NoSuchFrame, "AVIF 文件只有 " + std::to_string(info.frameCount) + " 帧");
    // An embedded ICC profile wins; otherwise one is derived from the CICP primaries and transfer
    // code points.
    if (head.icc.size > 0) info.iccProfile.assign(head.icc.data, head.icc.data + head.icc.size);
    else info.iccProfile = ProfileForCodePoints(head.colorPrimaries, head.transferCharacteristics);

    if (target.Aborted()) return Status::Fail(ErrorCode::Aborted, "已取消");
    if (avifResult r = avifDecoderNthImage(dec.get(), static_cast<uint32_t>(request.frameIndex)); r != AVIF_RESULT_OK)
        return Failure(r, "解码失败", file);
    if (target.Aborted()) return Status::Fail(ErrorCode::Aborted, "已取消");
    avifImage *image = dec->image;
    // Later sequence images must match the size already reported in info.
    if (static_cast<int>(image->width) != info.width || static_cast<int>(image->height) != info.height)
        return Status::Fail(ErrorCode::Unsupported, "AVIF 序列中各帧大小不同");

    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image);
    rgb.depth = 8;
    // Without alpha, libavif writes BGR straight into the target at its stride. With alpha it
    // fills a separate BGRA buffer, which is then flattened over white into the 3-byte rows.
    const bool alpha = image->alphaPlane != nullptr;
    rgb.format = alpha ? AVIF_RGB_FORMAT_BGRA : AVIF_RGB_FORMAT_BGR;
    int stride = 0;
    uint8_t *bits = target.Begin(info.width, info.height, &stride);
    if (!bits) return Status::Fail(ErrorCode::OutOfMemory, "无法分配位图内存");
    if (!alpha) {
        // Straight into the caller's rows.
        rgb.pixels = bits;
        rgb.rowBytes = static_cast<uint32_t>(stride);
        if (avifResult r = avifImageYUVToRGB(image, &rgb); r != AVIF_RESULT_OK) return Failure(r, "颜色转换失败", file);
        return Status::Ok();
    }
    avifRGBImageAllocatePixels(&rgb);
    // hold frees the pixel buffer on every return below, and it is destroyed before rgb.
    std::unique_ptr<avifRGBImage, void (*)(avifRGBImage *)> hold(&rgb, avifRGBImageFreePixels);
    if (!rgb.pixels) return Status::Fail(ErrorCode::OutOfMemory, "内存不足");
    if (avifResult r = avifImageYUVToRGB(image, &rgb); r != AVIF_RESULT_OK) return Failure(r, "颜色转换失败", file);
    for (int y = 0; y < info.height; ++y) {
        const uint8_t *s = rgb.pixels + static_cast<size_t>(y) * rgb.rowBytes;
        uint8_t *d = bits + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < info.width; ++x, s += 4, d += 3)
            for (int c = 0; c < 3; ++c) d[c] = lt::OverWhite(s[c], s[3]);
    }
    return Status::Ok();
}

} // namespace

extern const Reader kAvifReader = {"AVIF", ostra::imfAvif, SniffAvif, DecodeAvif};

} // namespace oimg
