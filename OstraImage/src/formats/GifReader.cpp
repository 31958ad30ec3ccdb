// GIF through giflib, one frame at a time: the frames before the asked one are composed with
// their disposal methods, the ones after it are only counted (their data is skipped, not
// decoded). Transparent areas show white.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/FormatCodes.h"
#include "formats/OwnFormats.h"

namespace oimg {

namespace {

// Accepts only the two six-byte GIF signatures; the length test keeps memcmp from reading past a
// buffer shorter than six bytes.
bool SniffGif(const uint8_t *d, size_t n) { return n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0); }

// Read cursor that giflib's callback advances through the in-memory file; ReadGif clamps each
// read, so pos never passes file.size.
struct Input {
    ByteView file;
    size_t pos = 0;
};

// Copies at most the bytes left after pos, so near the end it returns fewer than length, and 0
// once pos reaches the end of the data.
int ReadGif(GifFileType *gif, GifByteType *out, int length)
{
    auto *in = static_cast<Input *>(gif->UserData);
    if (length <= 0) return 0;
    const size_t n = std::min(static_cast<size_t>(length), in->file.size - in->pos);
    std::memcpy(out, in->file.data + in->pos, n);
    in->pos += n;
    return static_cast<int>(n);
}

// Owns the giflib handle so that every return from DecodeGif closes it; the close error code is
// discarded.
struct GifCloser {
    GifFileType *gif;
    ~GifCloser() { if (gif) { int e = 0; DGifCloseFile(gif, &e); } }
};

// Builds a Corrupt status from giflib's text for the handle's last error; with no handle, error 0
// is looked up.
Status GifFailure(GifFileType *gif, const char *what)
{
    const char *text = GifErrorString(gif ? gif->Error : 0);
    return Status::Fail(ErrorCode::Corrupt, std::string("GIF 数据损坏：") + what + (text ? std::string("（") + text + "）" : std::string()));
}

struct Rect {
    int x0, y0, x1, y1; // clipped to the canvas, x1/y1 exclusive
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// Writes 0xFF into all three bytes of each pixel in r, row by row through stride, so any row
// padding is left alone; callers pass a non-empty rect or the whole canvas.
void FillWhite(uint8_t *bits, int stride, const Rect &r)
{
    for (int y = r.y0; y < r.y1; ++y)
        std::memset(bits + static_cast<size_t>(y) * stride + r.x0 * 3, 0xFF, static_cast<size_t>(r.x1 - r.x0) * 3);
}

// Skips an image's compressed data without decoding it.
bool SkipImageData(GifFileType *gif)
{
    int codeSize = 0;
    GifByteType *block = nullptr;
    // The first call yields the image's first compressed block; each following call yields the
    // next until giflib returns a null block, which ends the image's data.
    if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return false;
    while (block) {
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
    }
    return true;
}

Status DecodeGif(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    Input in{file, 0};
    int error = 0;
    GifCloser closer{DGifOpen(&in, ReadGif, &error)};
    GifFileType *gif = closer.gif;
    if (!gif) return Status::Fail(ErrorCode::Corrupt, std::string("GIF 数据损坏：") + (GifErrorString(error) ? GifErrorString(error) : ""));
    const int w = gif->SWidth, h = gif->SHeight;
    info.width = w;
    info.height = h;
    info.orientation = 1;
    info.frameCount = 0;
    if (Status s = CheckDimensions(w, h); !s) return s;

    uint8_t *canvas = nullptr;
    int stride = 0;
    std::vector<uint8_t> line, saved;
    // Graphics control for the next image only; it is reset to these defaults after every image,
    // so one image's transparency or disposal never carries over to the next.
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    int frame = 0;
    bool shown = false; // the asked frame is on the canvas

    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            if (shown) break; // trailing damage: keep what was shown, count what was seen
            return GifFailure(gif, "记录类型无效");
        }
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) {
                if (shown) break;
                return GifFailure(gif, "扩展块无效");
            }
            // ext[0] is the sub-block length and ext + 1 its data; a control block that fails to
            // parse falls back to no disposal and no transparency.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_ERROR) {
                gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
                gcb.TransparentColor = NO_TRANSPARENT_COLOR;
            }
            // The remaining sub-blocks must be consumed before the next record type can be read.
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) {
                    // goto is needed because a break would only leave this inner loop.
                    if (shown) goto done;
                    return GifFailure(gif, "扩展块无效");
                }
            }
            continue;
        }
        // Record types other than extensions and images are ignored.
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) {
            if (shown) break;
            return GifFailure(gif, "图像描述无效");
        }
        // Reaching this branch means the requested frame has already been drawn, so shown is true
        // and a failure here just ends the count.
        if (frame > request.frameIndex) {
            // Only counting now.
            if (!SkipImageData(gif)) { ++frame; break; }
            ++frame;
            // Abort is checked every 16 counted frames, for example at 16 and 32.
            if ((frame & 15) == 0 && target.Aborted()) return Status::Fail(ErrorCode::Aborted, "已取消");
            gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
            gcb.TransparentColor = NO_TRANSPARENT_COLOR;
            continue;
        }
        // Allocated on the first image, and the whole canvas is filled white, so areas that no
        // frame covers show white.
        if (!canvas) {
            canvas = target.Begin(w, h, &stride);
            if (!canvas) return Status::Fail(ErrorCode::OutOfMemory, "无法分配位图内存");
            FillWhite(canvas, stride, Rect{0, 0, w, h});
        }
        const GifImageDesc &d = gif->Image;
        // A local colour map overrides the global one; if both are missing, map is null and every
        // drawn pixel becomes black.
        const ColorMapObject *map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        // The frame rectangle is clipped to the canvas. For example, Left -10, Width 30 and w 16
        // give x0 0 and x1 16; a frame lying wholly outside gives an empty rect.
        const Rect r{std::clamp(d.Left, 0, w), std::clamp(d.Top, 0, h), std::clamp(d.Left + d.Width, 0, w),
                     std::clamp(d.Top + d.Height, 0, h)};
        // The requested frame's own disposal is never applied, so the canvas keeps it exactly as
        // drawn.
        const bool last = frame == request.frameIndex;
        // DISPOSE_PREVIOUS needs the area under the frame saved before drawing, so that it can be
        // copied back afterwards.
        if (!last && gcb.DisposalMode == DISPOSE_PREVIOUS && !r.Empty()) {
            saved.resize(static_cast<size_t>(r.x1 - r.x0) * 3 * (r.y1 - r.y0));
            for (int y = r.y0; y < r.y1; ++y)
                std::memcpy(saved.data() + static_cast<size_t>(y - r.y0) * (r.x1 - r.x0) * 3,
                            canvas + static_cast<size_t>(y) * stride + r.x0 * 3, static_cast<size_t>(r.x1 - r.x0) * 3);
        }
        // A zero-sized image still has a data stream that must be consumed to stay in sync with
        // the records.
        if (d.Width <= 0 || d.Height <= 0) {
            if (!SkipImageData(gif)) return GifFailure(gif, "图像数据无效");
        } else {
            // Holds one row of indices at the full frame width, including columns that fall
            // outside the canvas.
            line.resize(static_cast<size_t>(d.Width));
            // Interlaced rows arrive in four passes.
            static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
            const int passes = d.Interlace ? 4 : 1;
            int done = 0;
            bool damaged = false;
            for (int p = 0; p < passes && !damaged; ++p) {
                const int start = d.Interlace ? kStart[p] : 0, step = d.Interlace ? kStep[p] : 1;
                // Rows outside the canvas are still read, so the decoder stays at the right place
                // in the data.
                for (int row = start; row < d.Height; row += step) {
                    if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) { damaged = true; break; }
                    const int y = d.Top + row;
                    if (y >= r.y0 && y < r.y1) {
                        uint8_t *out = canvas + static_cast<size_t>(y) * stride;
                        for (int x = r.x0; x < r.x1; ++x) {
                            // r.x0 is at least d.Left and r.x1 at most d.Left + Width, so x -
                            // d.Left always indexes inside line.
                            const int idx = line[static_cast<size_t>(x - d.Left)];
                            // A transparent pixel leaves whatever the canvas already shows;
                            // NO_TRANSPARENT_COLOR is -1, which matches no index.
                            if (idx == gcb.TransparentColor) continue;
                            uint8_t *px = out + x * 3;
                            if (map && idx < map->ColorCount) {
                                const GifColorType &c = map->Colors[idx];
                                // The canvas is stored in blue, green, red order.
                                px[0] = c.Blue; px[1] = c.Green; px[2] = c.Red;
                            } else {
                                px[0] = px[1] = px[2] = 0;
                            }
                        }
                    }
                    // Abort is checked every 16 decoded rows.
                    if ((++done & 15) == 0 && target.Aborted()) return Status::Fail(ErrorCode::Aborted, "已取消");
                }
            }
            if (damaged) {
                // A cut-off frame shows what arrived; nothing after it can be read.
                ++frame;
                // frame > frameIndex after the increment only when the cut-off image is the
                // requested one; it is kept partially drawn, while damage in an earlier image
                // fails.
                if (frame > request.frameIndex) { shown = true; break; }
                return GifFailure(gif, "图像数据中断");
            }
        }
        // Background disposal fills the area with white rather than with the file's background
        // colour, in line with transparency showing white.
        if (!last) {
            if (gcb.DisposalMode == DISPOSE_BACKGROUND && !r.Empty()) {
                FillWhite(canvas, stride, r);
            } else if (gcb.DisposalMode == DISPOSE_PREVIOUS && !r.Empty()) {
                for (int y = r.y0; y < r.y1; ++y)
                    std::memcpy(canvas + static_cast<size_t>(y) * stride + r.x0 * 3,
                                saved.data() + static_cast<size_t>(y - r.y0) * (r.x1 - r.x0) * 3,
                                static_cast<size_t>(r.x1 - r.x0) * 3);
            }
        } else {
            shown = true;
        }
        ++frame;
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    }
done:
    // Counts every image seen, including those skipped after the requested one.
    info.frameCount = frame;
    if (frame == 0) return Status::Fail(ErrorCode::Corrupt, "GIF 文件中没有图像");
    // The file is readable but has fewer images than frameIndex + 1.
    if (!shown) return Status::Fail(ErrorCode::NoSuchFrame, "GIF 只有 " + std::to_string(frame) + " 帧");
    return Status::Ok();
}

} // namespace

extern const Reader kGifReader = {"GIF", ostra::imfGif, SniffGif, DecodeGif};

} // namespace oimg
