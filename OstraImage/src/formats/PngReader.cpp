// PNG through libpng: every colour type and depth to 8-bit BGR; transparency is composited on
// white (the view's neutral background for documents and logos).
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/ColorManagement.h"
#include "core/FormatCodes.h"
#include "formats/OwnFormats.h"

namespace oimg {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// True only when at least 8 bytes are present and they match the signature exactly, so a file
// shorter than the signature is never claimed.
bool SniffPng(const uint8_t *d, size_t n) { return n >= 8 && std::memcmp(d, kPngSignature, 8) == 0; }

// Shared with the libpng callbacks as both the io pointer and the error pointer: the whole file,
// the read cursor, the last error text, and whether the reader ran out of bytes.
struct Reading {
    ByteView file;
    size_t pos = 0;
    char message[256] = {};
    bool aborted = false;
    bool truncated = false;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t length)
{
    auto *r = static_cast<Reading *>(png_get_io_ptr(png));
    // pos never passes file.size, so the subtraction cannot wrap; png_error jumps back to
    // DecodeInner's setjmp, so the copy below is not reached.
    if (length > r->file.size - r->pos) {
        r->truncated = true;
        png_error(png, "文件在数据结束前中断");
    }
    std::memcpy(out, r->file.data + r->pos, length);
    r->pos += length;
}

void OnError(png_structp png, png_const_charp message)
{
    auto *r = static_cast<Reading *>(png_get_error_ptr(png));
    // Copies the text into Reading so it is still there after the jump; a null message becomes
    // empty.
    std::snprintf(r->message, sizeof r->message, "%s", message ? message : "");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// The cICP chunk (colour as code points), which this libpng does not know; it comes before IDAT
// and takes precedence over iCCP. False when there is none.
bool FindCicp(ByteView file, int *primaries, int *transfer)
{
    // Each chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte CRC, hence
    // the step of 12 plus length: the 13-byte IHDR at offset 8 moves pos to 33.
    for (size_t pos = 8; file.size - pos >= 12;) {
        const uint32_t length = uint32_t(file.data[pos]) << 24 | uint32_t(file.data[pos + 1]) << 16 |
                                uint32_t(file.data[pos + 2]) << 8 | file.data[pos + 3];
        const uint8_t *type = file.data + pos + 4;
        // A length that would run past the end of the file stops the search instead of reading
        // outside it.
        if (std::memcmp(type, "IDAT", 4) == 0 || length > file.size - pos - 12) return false;
        if (std::memcmp(type, "cICP", 4) == 0 && length == 4) {
            *primaries = file.data[pos + 8];
            *transfer = file.data[pos + 9];
            return true;
        }
        pos += 12 + length;
    }
    return false;
}

Status DecodeInner(png_structp png, png_infop pinfo, Reading &rd, const DecodeRequest &request, Target &target,
                   DecodeInfo &info, Status &late)
{
    // libpng errors land here through OnError; a status already stored in late wins, then a short
    // file, then the libpng message.
    if (setjmp(png_jmpbuf(png))) {
        if (!late.ok()) return late;
        if (rd.truncated) return Status::Fail(ErrorCode::Truncated, "PNG 文件不完整：文件在图片数据结束前中断");
        return Status::Fail(ErrorCode::Corrupt, std::string("PNG 数据损坏：") + rd.message);
    }
    // Wider or taller pictures make png_read_info fail with a libpng error, which ends in the
    // Corrupt branch above; the chunk allocation cap bounds memory spent on ancillary chunks such
    // as iCCP.
    png_set_user_limits(png, static_cast<png_uint_32>(kMaxSide), static_cast<png_uint_32>(kMaxSide));
    png_set_chunk_malloc_max(png, 32u << 20);
    png_read_info(png, pinfo);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, pinfo, &w, &h, &depth, &colorType, &interlace, nullptr, nullptr);
    info.frameCount = 1;
    info.width = static_cast<int>(w);
    info.height = static_cast<int>(h);
    info.orientation = 1;
    // info already holds the claimed size and frame count when this check refuses the picture.
    if (Status s = CheckDimensions(w, h); !s) { late = s; return late; }
    if (request.frameIndex > 0) { late = Status::Fail(ErrorCode::NoSuchFrame, "PNG 图片只有一帧"); return late; }

    png_charp iccName = nullptr;
    png_bytep iccData = nullptr;
    png_uint_32 iccLength = 0;
    int iccCompression = 0;
    // Only colour pictures keep an embedded profile; grey ones decode without one.
    if (png_get_iCCP(png, pinfo, &iccName, &iccCompression, &iccData, &iccLength) && iccData && iccLength > 0 &&
        (colorType & PNG_COLOR_MASK_COLOR))
        info.iccProfile.assign(iccData, iccData + iccLength);
    if (int primaries = 0, transfer = 0; FindCicp(rd.file, &primaries, &transfer) && (colorType & PNG_COLOR_MASK_COLOR))
        info.iccProfile = ProfileForCodePoints(primaries, transfer);

    // A tRNS chunk counts as transparency too, since png_set_expand turns it into an alpha
    // channel, besides expanding palettes and low-depth grey.
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, pinfo, PNG_INFO_tRNS);
    png_set_expand(png);
    if (alpha) {
        // libpng composites in the output format (8-bit RGB after the transforms below), so
        // interlaced pictures need no whole-picture buffer with alpha.
        png_color_16 white{};
        white.red = white.green = white.blue = white.gray = 255;
        png_set_background_fixed(png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, PNG_FP_1);
    }
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    // Seven passes for Adam7-interlaced files, one otherwise; each pass reads into the same target
    // rows, which keep the pixels of earlier passes.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, pinfo);
    // After the transforms every accepted input must come out as three 8-bit channels; anything
    // else is refused rather than written into a 3-byte-per-pixel bitmap.
    if (png_get_channels(png, pinfo) != 3 || png_get_bit_depth(png, pinfo) != 8) {
        late = Status::Fail(ErrorCode::Unsupported, "不支持的 PNG 像素格式");
        return late;
    }

    int stride = 0;
    uint8_t *bits = target.Begin(static_cast<int>(w), static_cast<int>(h), &stride);
    if (!bits) { late = Status::Fail(ErrorCode::OutOfMemory, "无法分配位图内存"); return late; }
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < h; ++y) {
            png_read_row(png, bits + static_cast<size_t>(y) * stride, nullptr);
            // Cancellation is polled every 16 rows, on rows 15, 31, 47 and so on, in every pass.
            if ((y & 15) == 15 && target.Aborted()) { late = Status::Fail(ErrorCode::Aborted, "已取消"); return late; }
        }
    return Status::Ok();
}

Status DecodePng(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    // IHDR comes first: a huge claim fails at once, even when the rest of the file is missing.
    if (file.size >= 24 && std::memcmp(file.data + 12, "IHDR", 4) == 0) {
        // IHDR sits at offset 12, after the 8-byte signature and its length field; width and
        // height are its first two big-endian words, at 16 and 20. Zero sides are left for libpng
        // to report.
        auto be32 = [&](size_t o) { return uint32_t(file.data[o]) << 24 | uint32_t(file.data[o + 1]) << 16 | uint32_t(file.data[o + 2]) << 8 | file.data[o + 3]; };
        const uint32_t w = be32(16), h = be32(20);
        if (w > 0 && h > 0) {
            if (Status s = CheckDimensions(w, h); !s) return s;
        }
    }
    Reading rd;
    rd.file = file;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &rd, OnError, OnWarning);
    if (!png) return Status::Fail(ErrorCode::OutOfMemory, "内存不足");
    png_infop pinfo = png_create_info_struct(png);
    if (!pinfo) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Status::Fail(ErrorCode::OutOfMemory, "内存不足");
    }
    png_set_read_fn(png, &rd, ReadBytes);
    Status late;
    // Both structs are destroyed whatever DecodeInner returns, including after a libpng error.
    Status s = DecodeInner(png, pinfo, rd, request, target, info, late);
    png_destroy_read_struct(&png, &pinfo, nullptr);
    return s;
}

} // namespace

extern const Reader kPngReader = {"PNG", ostra::imfPng, SniffPng, DecodePng};

} // namespace oimg
