// PNG through libpng. Quality is the zlib compression level 0..9 (the program passes 9 for its
// lowest quality setting down to 1 for its highest: smaller files against faster saving; the
// pixels are the same either way); anything outside counts as 6. EXIF goes into eXIf, the colour
// profile into iCCP.
#include <png.h>

#include <cstdio>
#include <cstring>

#include "formats/OwnFormats.h"

namespace oimg {

namespace {

const char *const kPngExtensions[] = {".png", nullptr};

struct Writing {
    std::vector<uint8_t> *out;
    char message[256] = {};
};

void WriteBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto *w = static_cast<Writing *>(png_get_io_ptr(png));
    w->out->insert(w->out->end(), data, data + length);
}
void Flush(png_structp) {}
void OnError(png_structp png, png_const_charp message)
{
    auto *w = static_cast<Writing *>(png_get_error_ptr(png));
    std::snprintf(w->message, sizeof w->message, "%s", message ? message : "");
    png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

Status EncodeInner(png_structp png, png_infop pinfo, Writing &wr, const OstraBitmapView &bm,
                   const EncodeOptions &options, bool withIcc)
{
    if (setjmp(png_jmpbuf(png))) return Status::Fail(ErrorCode::WriteFailed, std::string("PNG 编码失败：") + wr.message);
    png_set_write_fn(png, &wr, WriteBytes, Flush);
    const int level = (options.quality >= 0 && options.quality <= 9) ? options.quality : 6;
    png_set_compression_level(png, level);
    png_set_IHDR(png, pinfo, static_cast<png_uint_32>(bm.width), static_cast<png_uint_32>(bm.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (withIcc && !options.iccProfile.empty())
        png_set_iCCP(png, pinfo, "ICC Profile", PNG_COMPRESSION_TYPE_BASE, options.iccProfile.data(),
                     static_cast<png_uint_32>(options.iccProfile.size()));
    if (!options.exif.empty())
        png_set_eXIf_1(png, pinfo, static_cast<png_uint_32>(options.exif.size()), const_cast<png_bytep>(options.exif.data()));
    png_write_info(png, pinfo);
    png_set_bgr(png);
    for (int y = 0; y < bm.height; ++y)
        png_write_row(png, bm.bits + static_cast<size_t>(y) * bm.stride);
    png_write_end(png, pinfo);
    return Status::Ok();
}

Status EncodeOnce(const OstraBitmapView &bm, const EncodeOptions &options, std::vector<uint8_t> &out, bool withIcc)
{
    out.clear();
    Writing wr;
    wr.out = &out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &wr, OnError, OnWarning);
    if (!png) return Status::Fail(ErrorCode::OutOfMemory, "内存不足");
    png_infop pinfo = png_create_info_struct(png);
    if (!pinfo) {
        png_destroy_write_struct(&png, nullptr);
        return Status::Fail(ErrorCode::OutOfMemory, "内存不足");
    }
    Status s = EncodeInner(png, pinfo, wr, bm, options, withIcc);
    png_destroy_write_struct(&png, &pinfo);
    return s;
}

Status EncodePng(const OstraBitmapView &bm, const EncodeOptions &options, std::vector<uint8_t> &out)
{
    Status s = EncodeOnce(bm, options, out, true);
    // libpng rejects some profiles that other programs wrote; keep the picture rather than fail.
    if (!s && !options.iccProfile.empty()) s = EncodeOnce(bm, options, out, false);
    return s;
}

} // namespace

extern const Writer kPngWriter = {"PNG", kPngExtensions, EncodePng};

} // namespace oimg
