// GIF through giflib: one frame, at most 256 colours. A picture with that few colours keeps them
// exactly. Otherwise a median-cut palette is used, and the quality value (the program's level
// 0..5) decides dithering: 3 and above dither (Floyd-Steinberg), below give flat areas and
// smaller files.
#include <gif_lib.h>

#include "core/Quantize.h"
#include "formats/OwnFormats.h"

namespace oimg {

namespace {

const char *const kGifExtensions[] = {".gif", nullptr};

int WriteGif(GifFileType *gif, const GifByteType *data, int length)
{
    auto *out = static_cast<std::vector<uint8_t> *>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

Status EncodeGif(const OstraBitmapView &bm, const EncodeOptions &options, std::vector<uint8_t> &out)
{
    if (bm.width > 65535 || bm.height > 65535) return Status::Fail(ErrorCode::WriteFailed, "图片尺寸超出 GIF 格式的上限（65535）");
    IndexedPicture ip;
    if (!Quantize(bm, 256, options.quality >= 3, ip)) return Status::Fail(ErrorCode::OutOfMemory, "内存不足");
    const int colors = static_cast<int>(ip.palette.size() / 3);
    int bits = 1;
    while ((1 << bits) < colors) ++bits;
    ColorMapObject *map = GifMakeMapObject(1 << bits, nullptr);
    if (!map) return Status::Fail(ErrorCode::OutOfMemory, "内存不足");
    for (int i = 0; i < (1 << bits); ++i) {
        GifColorType &c = map->Colors[i];
        if (i < colors) {
            c.Blue = ip.palette[i * 3];
            c.Green = ip.palette[i * 3 + 1];
            c.Red = ip.palette[i * 3 + 2];
        } else {
            c.Blue = c.Green = c.Red = 0;
        }
    }
    out.clear();
    int error = 0;
    GifFileType *gif = EGifOpen(&out, WriteGif, &error);
    if (!gif) {
        GifFreeMapObject(map);
        return Status::Fail(ErrorCode::WriteFailed, "GIF 编码失败");
    }
    bool ok = EGifPutScreenDesc(gif, bm.width, bm.height, bits, 0, map) != GIF_ERROR &&
              EGifPutImageDesc(gif, 0, 0, bm.width, bm.height, false, nullptr) != GIF_ERROR;
    for (int y = 0; ok && y < bm.height; ++y)
        ok = EGifPutLine(gif, ip.indices.data() + static_cast<size_t>(y) * bm.width, bm.width) != GIF_ERROR;
    const int reason = gif->Error;
    if (EGifCloseFile(gif, &error) == GIF_ERROR) ok = false;
    GifFreeMapObject(map);
    if (!ok) {
        const char *text = GifErrorString(reason ? reason : error);
        return Status::Fail(ErrorCode::WriteFailed, std::string("GIF 编码失败") + (text ? std::string("：") + text : ""));
    }
    return Status::Ok();
}

} // namespace

extern const Writer kGifWriter = {"GIF", kGifExtensions, EncodeGif};

} // namespace oimg
