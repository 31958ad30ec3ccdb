// Camera raw through LibRaw. A reduced view uses the camera's embedded JPEG preview when it
// covers the asked size; otherwise the raw data is developed (at half size when that still
// covers the box).
#include <libraw/libraw.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "core/FormatCodes.h"
#include "core/Loader.h"
#include "core/Orientation.h"
#include "formats/OwnFormats.h"

namespace oimg {

namespace {

bool SniffRaw(const uint8_t *d, size_t n)
{
    if (n < 16) return false;
    auto at = [&](size_t off, const char *magic, size_t len) { return off + len <= n && std::memcmp(d + off, magic, len) == 0; };
    return at(0, "II*\0", 4) || at(0, "MM\0*", 4) || at(0, "FUJIFILM", 8) || at(6, "HEAPCCDR", 8) ||
           at(0, "\0MRM", 4) || at(0, "IIRO", 4) || at(0, "IIRS", 4) || at(0, "MMOR", 4) || at(0, "IIU\0", 4) ||
           at(0, "FOVb", 4);
}

// LibRaw's flip (0, 3, 5, 6) as an EXIF orientation.
int OrientationOfFlip(int flip)
{
    // Flips 3, 5 and 6 map to EXIF orientations 3, 8 and 6; 0 and any other value give 1, upright.
    switch (flip) {
    case 3: return 3;
    case 5: return 8;
    case 6: return 6;
    default: return 1;
    }
}

int OnProgress(void *data, enum LibRaw_progress, int, int)
{
    // A nonzero return makes LibRaw stop with LIBRAW_CANCELLED_BY_CALLBACK, which RawFailure turns
    // into an Aborted status.
    return static_cast<Target *>(data)->Aborted() ? 1 : 0;
}

Status RawFailure(int code)
{
    if (code == LIBRAW_CANCELLED_BY_CALLBACK) return Status::Fail(ErrorCode::Aborted, "已取消");
    if (code == LIBRAW_FILE_UNSUPPORTED) return Status::Fail(ErrorCode::Unsupported, "不支持的相机原始格式");
    if (code == LIBRAW_UNSUFFICIENT_MEMORY || code == LIBRAW_MEMPOOL_OVERFLOW)
        return Status::Fail(ErrorCode::OutOfMemory, "内存不足");
    return Status::Fail(ErrorCode::Corrupt, std::string("相机原始文件无法读取：") + libraw_strerror(code));
}

Status DecodeRaw(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    // LibRaw is created with nothrow new so that an allocation failure becomes an OutOfMemory
    // status instead of an exception; the unique_ptr frees it on every return below.
    std::unique_ptr<LibRaw> raw(new (std::nothrow) LibRaw(0));
    if (!raw) return Status::Fail(ErrorCode::OutOfMemory, "内存不足");
    // Caps LibRaw's raw buffer at 2048 MB, so an oversized raw fails with a memory error that
    // RawFailure reports as OutOfMemory.
    raw->imgdata.params.max_raw_memory_mb = 2048;
    // The target is passed as the callback's user data so that OnProgress can poll its abort flag
    // while LibRaw works.
    raw->set_progress_handler(OnProgress, &target);
    int rc = raw->open_buffer(const_cast<uint8_t *>(file.data), file.size);
    if (rc != LIBRAW_SUCCESS) return RawFailure(rc);
    const libraw_image_sizes_t sz = raw->imgdata.sizes; // a copy: development changes the sizes
    info.frameCount = 1;
    info.width = sz.width;
    info.height = sz.height;
    info.orientation = OrientationOfFlip(sz.flip);
    // The size is checked before any unpacking, so a picture with refused dimensions costs no
    // development.
    if (Status s = CheckDimensions(sz.width, sz.height); !s) return s;
    if (request.frameIndex > 0) return Status::Fail(ErrorCode::NoSuchFrame, "相机原始文件只有一帧");

    const bool reduced = request.maxWidth > 0 || request.maxHeight > 0;
    // The fit box starts at the full stored size; a full-size request leaves it there, and
    // half-size development is never chosen then.
    int fitW = sz.width, fitH = sz.height; // fit in stored orientation
    if (reduced) {
        int uw = sz.width, uh = sz.height;
        // FitSize works on the upright picture, so the sides are swapped in for sideways
        // orientations and the result is swapped back to stored orientation.
        if (SwapsSides(info.orientation)) std::swap(uw, uh);
        FitSize(uw, uh, request.maxWidth, request.maxHeight, &fitW, &fitH);
        if (SwapsSides(info.orientation)) std::swap(fitW, fitH);
        if (raw->unpack_thumb() == LIBRAW_SUCCESS) {
            const libraw_thumbnail_t &t = raw->imgdata.thumbnail;
            int tw = t.twidth, th = t.theight;
            if (t.tformat == LIBRAW_THUMBNAIL_JPEG && t.thumb && t.tlength > 0) {
                // Previews sometimes report 0 x 0; trust the JPEG's own size then.
                const bool covers = (tw >= fitW && th >= fitH) || (tw == 0 && th == 0);
                if (covers) {
                    DecodeRequest jr;
                    // The JPEG preview is decoded in stored orientation, so the asked box swaps
                    // its sides when the raw's orientation turns the picture sideways.
                    jr.maxWidth = SwapsSides(info.orientation) ? request.maxHeight : request.maxWidth;
                    jr.maxHeight = SwapsSides(info.orientation) ? request.maxWidth : request.maxHeight;
                    // The preview's own EXIF orientation goes to jinfo and is ignored: the raw's
                    // orientation in `info` is the one the target applies.
                    DecodeInfo jinfo;
                    Status s = kJpegReader.Decode(ByteView{reinterpret_cast<const uint8_t *>(t.thumb), t.tlength}, jr, target, jinfo);
                    // Success and cancellation end the call; any other JPEG error falls through to
                    // developing the raw data.
                    if (s.ok() || s.code == ErrorCode::Aborted) return s;
                    // A broken preview: develop the raw data instead.
                }
            }
        }
    }
    // Cancellation is checked here, before the costly unpack and development steps.
    if (target.Aborted()) return Status::Fail(ErrorCode::Aborted, "已取消");
    if (reduced) {
        // LibRaw refuses to develop after its preview was taken out; start over on the same bytes.
        raw->recycle();
        // The memory cap is set again for the second open, matching the first.
        raw->imgdata.params.max_raw_memory_mb = 2048;
        rc = raw->open_buffer(const_cast<uint8_t *>(file.data), file.size);
        if (rc != LIBRAW_SUCCESS) return RawFailure(rc);
    }
    // Example: a 6000 x 4000 raw with a fit of 1000 x 667 gives 3000 >= 1000 and 2000 >= 667, so
    // LibRaw develops at half size.
    if (reduced && (sz.width / 2 >= fitW) && (sz.height / 2 >= fitH)) raw->imgdata.params.half_size = 1;
    // Eight bits per output sample lets the fast path below copy straight into the 8-bit target.
    raw->imgdata.params.output_bps = 8;
    rc = raw->unpack();
    if (rc != LIBRAW_SUCCESS) return RawFailure(rc);
    rc = raw->dcraw_process();
    if (rc != LIBRAW_SUCCESS) return RawFailure(rc);
    // LibRaw's output is already upright.
    int w = 0, h = 0, colors = 0, bps = 0;
    // The developed size can differ from the sizes copied earlier, for example after half-size
    // development, so the bitmap uses these values.
    raw->get_mem_image_format(&w, &h, &colors, &bps);
    info.orientation = 1;
    if (!raw->imgdata.params.half_size) {
        info.width = w;
        info.height = h;
    } else {
        // At half size the reported size is still the full picture, with its sides swapped when
        // the flip turns it sideways, while the bitmap keeps the halved w x h.
        info.width = SwapsSides(OrientationOfFlip(sz.flip)) ? sz.height : sz.width;
        info.height = SwapsSides(OrientationOfFlip(sz.flip)) ? sz.width : sz.height;
    }
    if (Status s = CheckDimensions(w, h); !s) return s;
    int stride = 0;
    uint8_t *bits = target.Begin(w, h, &stride);
    if (!bits) return Status::Fail(ErrorCode::OutOfMemory, "无法分配位图内存");
    // For 8-bit RGB output, copy_mem_image writes rows in BGR order (last argument 1) directly
    // into the target, honouring its stride.
    if (colors == 3 && bps == 8) {
        rc = raw->copy_mem_image(bits, stride, 1);
        if (rc != LIBRAW_SUCCESS) return RawFailure(rc);
        return Status::Ok();
    }
    libraw_processed_image_t *img = raw->dcraw_make_mem_image(&rc);
    if (!img) return RawFailure(rc);
    // The guard frees the processed image with LibRaw's own release function on every return.
    std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t *)> guard(img, LibRaw::dcraw_clear_mem);
    // These checks make the row arithmetic below stay within img->data: w pixels of 1 or 3
    // samples, each 1 or 2 bytes.
    if (img->width != w || img->height != h || (img->colors != 1 && img->colors != 3) || (img->bits != 8 && img->bits != 16))
        return Status::Fail(ErrorCode::Unsupported, "不支持的相机原始格式");
    const int bytes = img->bits / 8;
    for (int y = 0; y < h; ++y) {
        // Source rows are tightly packed at w * colors * bytes bytes each, while destination rows
        // step by the target's stride.
        const uint8_t *s = img->data + static_cast<size_t>(y) * w * img->colors * bytes;
        uint8_t *d = bits + static_cast<size_t>(y) * stride;
        for (int x = 0; x < w; ++x, d += 3) {
            // 16-bit samples are native-endian; the high byte suffices here.
            auto sample = [&](int c) -> uint8_t {
                const uint8_t *p = s + (static_cast<size_t>(x) * img->colors + c) * bytes;
                if (bytes == 1) return p[0];
                uint16_t v;
                std::memcpy(&v, p, 2);
                return static_cast<uint8_t>(v >> 8);
            };
            // Grey is copied to all three channels; RGB is stored reversed, because the target
            // takes blue, green, red.
            if (img->colors == 1) d[0] = d[1] = d[2] = sample(0);
            else { d[0] = sample(2); d[1] = sample(1); d[2] = sample(0); }
        }
    }
    return Status::Ok();
}

} // namespace

extern const Reader kRawReader = {"RAW", ostra::imfRaw, SniffRaw, DecodeRaw};

} // namespace oimg
