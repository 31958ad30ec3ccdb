// HEIF and HEIC through libheif. The top-level images are the frames (the primary one first);
// libheif applies the container's rotation and mirroring, so the pixels come upright. A reduced
// request uses a stored thumbnail when it covers the box. libheif cannot be stopped inside a
// decode, so an abort is honoured between parsing and decoding and after decoding.
#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/ColorManagement.h"
#include "formats/HeifExif.h"
#include "formats/IsoBmff.h"
#include "formats/LongTailCommon.h"
#include "formats/OwnFormats.h"

namespace oimg {

namespace {

// Accepts HEIF brands but rejects any file that also lists an AVIF brand.
bool SniffHeif(const uint8_t *d, size_t n)
{
    return FtypHasBrand(d, n, {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"}) &&
           !FtypHasBrand(d, n, {"avif", "avis"});
}

// Truncation takes precedence: end-of-data or a box running past the end of the file gives
// Truncated whatever the error code says; otherwise the code chooses Unsupported, OutOfMemory or
// Corrupt.
Status Failure(const heif_error &e, const char *what, ByteView file)
{
    const std::string reason = std::string("HEIF ") + what + "：" + (e.message ? e.message : "");
    if (e.subcode == heif_suberror_End_of_data || BmffBoxRunsPastEnd(file.data, file.size)) return Status::Fail(ErrorCode::Truncated, "HEIF 文件不完整：" + reason);
    if (e.code == heif_error_Unsupported_filetype || e.code == heif_error_Unsupported_feature)
        return Status::Fail(ErrorCode::Unsupported, reason);
    if (e.code == heif_error_Memory_allocation_error) return Status::Fail(ErrorCode::OutOfMemory, reason);
    return Status::Fail(ErrorCode::Corrupt, reason);
}

// Deleters for std::unique_ptr, so every libheif object is released on every return path.
struct ContextFree { void operator()(heif_context *c) const { heif_context_free(c); } };
struct HandleRelease { void operator()(heif_image_handle *h) const { heif_image_handle_release(h); } };
struct ImageRelease { void operator()(heif_image *i) const { heif_image_release(i); } };
struct OptionsFree { void operator()(heif_decoding_options *o) const { heif_decoding_options_free(o); } };
using HandlePtr = std::unique_ptr<heif_image_handle, HandleRelease>;

// The frame's smallest thumbnail that still covers the fitted box, else the frame itself.
HandlePtr ChooseSource(HandlePtr frame, const DecodeRequest &request)
{
    // With no size limit in the request, the full frame is decoded.
    if (request.maxWidth <= 0 && request.maxHeight <= 0) return frame;
    const int w = heif_image_handle_get_width(frame.get()), h = heif_image_handle_get_height(frame.get());
    // The box the picture is fitted into: a thumbnail of the same proportions must reach it.
    const double scale = std::min(request.maxWidth > 0 ? double(request.maxWidth) / w : 1.0,
                                  request.maxHeight > 0 ? double(request.maxHeight) / h : 1.0);
    // A box as large as the image or larger never needs a thumbnail.
    if (scale >= 1.0) return frame;
    const int count = heif_image_handle_get_number_of_thumbnails(frame.get());
    if (count <= 0) return frame;
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    heif_image_handle_get_list_of_thumbnail_IDs(frame.get(), ids.data(), count);
    HandlePtr best;
    for (heif_item_id id : ids) {
        heif_image_handle *t = nullptr;
        if (heif_image_handle_get_thumbnail(frame.get(), id, &t).code != heif_error_Ok || !t) continue;
        HandlePtr thumb(t);
        const int tw = heif_image_handle_get_width(t), th = heif_image_handle_get_height(t);
        // Allows half a pixel of rounding (800 needed, 799.5 accepted), and the aspect ratio must
        // be within 0.02 of the frame's; among the qualifying thumbnails the narrowest wins.
        const bool covers = tw >= w * scale - 0.5 && th >= h * scale - 0.5;
        const bool sameShape = std::abs(double(tw) / th - double(w) / h) < 0.02;
        if (covers && sameShape && (!best || tw < heif_image_handle_get_width(best.get()))) best = std::move(thumb);
    }
    return best ? std::move(best) : std::move(frame);
}

// Leaves info.iccProfile unchanged when there is no profile, when the type is neither nclx nor raw
// ICC, or when reading fails.
void ReadColourProfile(const heif_image_handle *handle, DecodeInfo &info)
{
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type == heif_color_profile_type_nclx) {
        heif_color_profile_nclx *nclx = nullptr;
        if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok && nclx)
            info.iccProfile = ProfileForCodePoints(nclx->color_primaries, nclx->transfer_characteristics);
        heif_nclx_color_profile_free(nclx);
        return;
    }
    if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC) return;
    const size_t size = heif_image_handle_get_raw_color_profile_size(handle);
    // Raw profiles that are empty or larger than 64 MiB are ignored.
    if (size == 0 || size > (64u << 20)) return;
    std::vector<uint8_t> icc(size);
    if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok) info.iccProfile.swap(icc);
}

// Parses the container, picks the frame and possibly a thumbnail, decodes it to 8-bit RGB or RGBA,
// and composes it over white into the target in BGR order.
Status DecodeHeif(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    std::unique_ptr<heif_context, ContextFree> ctx(heif_context_alloc());
    if (!ctx) return Status::Fail(ErrorCode::OutOfMemory, "内存不足");
    // Gives libheif kMaxSide as its image size limit, so larger images are refused during parsing.
    heif_context_set_maximum_image_size_limit(ctx.get(), static_cast<int>(kMaxSide));
    // The without-copy read means libheif reads file.data in place, so the buffer must outlive
    // ctx.
    if (heif_error e = heif_context_read_from_memory_without_copy(ctx.get(), file.data, file.size, nullptr); e.code)
        return Failure(e, "文件结构无效", file);

    const int count = heif_context_get_number_of_top_level_images(ctx.get());
    if (count <= 0) return Status::Fail(ErrorCode::Corrupt, "HEIF 文件中没有图片");
    heif_item_id primary = 0;
    if (heif_error e = heif_context_get_primary_image_ID(ctx.get(), &primary); e.code) return Failure(e, "没有主图片", file);
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    heif_context_get_list_of_top_level_image_IDs(ctx.get(), ids.data(), count);
    // The primary image is frame 0, the others follow in file order.
    std::vector<heif_item_id> frames{primary};
    for (heif_item_id id : ids)
        if (id != primary) frames.push_back(id);
    info.frameCount = static_cast<int>(frames.size());
    if (request.frameIndex >= info.frameCount)
        return Status::Fail(ErrorCode::NoSuchFrame, "HEIF 文件只有 " + std::to_string(info.frameCount) + " 张图片");

    heif_image_handle *h = nullptr;
    if (heif_error e = heif_context_get_image_handle(ctx.get(), frames[static_cast<size_t>(request.frameIndex)], &h); e.code)
        return Failure(e, "图片无效", file);
    HandlePtr frame(h);
    // Dimensions and the colour profile come from the frame, so info reports the full size even
    // when a smaller thumbnail is decoded.
    info.width = heif_image_handle_get_width(h);
    info.height = heif_image_handle_get_height(h);
    info.orientation = 1;
    if (Status s = CheckDimensions(info.width, info.height); !s) return s;
    ReadColourProfile(h, info);
    const HandlePtr source = ChooseSource(std::move(frame), request);
    // Alpha is asked of the handle actually decoded, which may be a thumbnail.
    const bool alpha = heif_image_handle_has_alpha_channel(source.get());

    // Checked here because heif_decode_image cannot be interrupted.
    if (target.Aborted()) return Status::Fail(ErrorCode::Aborted, "已取消");
    std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (!options) return Status::Fail(ErrorCode::OutOfMemory, "内存不足");
    // Higher bit depths come out as 8 bits, so the plane below is read one byte per channel.
    options->convert_hdr_to_8bit = 1;
    heif_image *decoded = nullptr;
    if (heif_error e = heif_decode_image(source.get(), &decoded, heif_colorspace_RGB,
                                         alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
        e.code)
        return Failure(e, "解码失败", file);
    std::unique_ptr<heif_image, ImageRelease> image(decoded);
    if (target.Aborted()) return Status::Fail(ErrorCode::Aborted, "已取消");

    int planeStride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &planeStride);
    const int w = heif_image_get_width(decoded, heif_channel_interleaved);
    const int hgt = heif_image_get_height(decoded, heif_channel_interleaved);
    if (!plane || w <= 0 || hgt <= 0) return Status::Fail(ErrorCode::Corrupt, "HEIF 解码结果无效");
    // The decoded size is checked again because it may be a thumbnail's, not the one in info.
    if (Status s = CheckDimensions(w, hgt); !s) return s;
    int stride = 0;
    uint8_t *bits = target.Begin(w, hgt, &stride);
    if (!bits) return Status::Fail(ErrorCode::OutOfMemory, "无法分配位图内存");
    const int channels = alpha ? 4 : 3;
    // Swaps RGB to BGR and blends alpha over white; a pixel with alpha 0 becomes white, and
    // without alpha 255 keeps the colour.
    for (int y = 0; y < hgt; ++y) {
        const uint8_t *s = plane + static_cast<ptrdiff_t>(y) * planeStride;
        uint8_t *d = bits + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < w; ++x, s += channels, d += 3) {
            const uint8_t a = alpha ? s[3] : 255;
            d[0] = lt::OverWhite(s[2], a);
            d[1] = lt::OverWhite(s[1], a);
            d[2] = lt::OverWhite(s[0], a);
        }
    }
    return Status::Ok();
}

} // namespace

// True for HEIF and AVIF brands alike.
bool IsHeifContainer(const uint8_t *data, size_t size) { return SniffHeif(data, size) || FtypHasBrand(data, size, {"avif", "avis"}); }

bool ReadHeifExif(ByteView file, std::vector<uint8_t> &tiff)
{
    std::unique_ptr<heif_context, ContextFree> ctx(heif_context_alloc());
    if (!ctx || heif_context_read_from_memory_without_copy(ctx.get(), file.data, file.size, nullptr).code) return false;
    heif_image_handle *h = nullptr;
    if (heif_context_get_primary_image_handle(ctx.get(), &h).code || !h) return false;
    HandlePtr handle(h);
    heif_item_id id = 0;
    // Only the first Exif metadata block is read.
    if (heif_image_handle_get_list_of_metadata_block_IDs(h, "Exif", &id, 1) < 1) return false;
    const size_t size = heif_image_handle_get_metadata_size(h, id);
    if (size < 8 || size > (64u << 20)) return false;
    std::vector<uint8_t> block(size);
    if (heif_image_handle_get_metadata(h, id, block.data()).code) return false;
    // A 32-bit offset from the end of this field to the TIFF header comes first.
    const uint64_t offset = (uint64_t(block[0]) << 24) | (uint64_t(block[1]) << 16) | (uint64_t(block[2]) << 8) | block[3];
    // At least 8 bytes, the size of a TIFF header, must follow the offset; with size 100 the
    // offset may be up to 88.
    if (offset > size - 4 - 8) return false;
    tiff.assign(block.begin() + 4 + static_cast<long>(offset), block.end());
    return true;
}

extern const Reader kHeifReader = {"HEIF", ostra::imfHeif, SniffHeif, DecodeHeif};

} // namespace oimg
