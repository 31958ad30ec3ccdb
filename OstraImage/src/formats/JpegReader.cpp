// JPEG through libjpeg-turbo: scaled DCT decoding for reduced views, rows straight into the
// target in BGR order, CMYK converted here.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Abort.h"
#include "core/FormatCodes.h"
#include "exif/ExifBlock.h"
#include "core/Loader.h"
#include "core/Orientation.h"
#include "formats/JpegCommon.h"

#include <jerror.h>
#include "formats/OwnFormats.h"

namespace oimg {

namespace {

bool SniffJpeg(const uint8_t *d, size_t n) { return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF; }

struct Progress {
    jpeg_progress_mgr pub;
    Target *target;
    jpeg::ErrorManager *err;
};

void ProgressMonitor(j_common_ptr cinfo)
{
    auto *p = reinterpret_cast<Progress *>(cinfo->progress);
    if (p->target->Aborted()) {
        p->err->aborted = true;
        std::longjmp(p->err->jump, 1);
    }
}

// The file handed to libjpeg a megabyte at a time, asking for an abort between pieces: libjpeg
// skips garbage between markers without calling the progress monitor, so a huge file of zeros
// after a JPEG header would otherwise be scanned to its end.
struct ChunkSource {
    jpeg_source_mgr pub;
    const uint8_t *data;
    size_t size;
    size_t pos;
    Target *target;
    jpeg::ErrorManager *err;
};
constexpr size_t kSourceChunk = 1 << 20;

boolean FillChunk(j_decompress_ptr cinfo)
{
    auto *src = reinterpret_cast<ChunkSource *>(cinfo->src);
    if (src->target->Aborted()) {
        src->err->aborted = true;
        std::longjmp(src->err->jump, 1);
    }
    if (src->pos >= src->size) {
        // As jpeg_mem_src does: a truncated file ends in a made-up EOI, with a warning.
        static const JOCTET kEoi[2] = {0xFF, JPEG_EOI};
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->pub.next_input_byte = kEoi;
        src->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    const size_t n = std::min(kSourceChunk, src->size - src->pos);
    src->pub.next_input_byte = src->data + src->pos;
    src->pub.bytes_in_buffer = n;
    src->pos += n;
    return TRUE;
}

void SkipChunk(j_decompress_ptr cinfo, long count)
{
    if (count <= 0) return;
    jpeg_source_mgr *src = cinfo->src;
    while (static_cast<size_t>(count) > src->bytes_in_buffer) {
        count -= static_cast<long>(src->bytes_in_buffer);
        FillChunk(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<size_t>(count);
}

void NoSourceAction(j_decompress_ptr) {}

void UseChunkSource(jpeg_decompress_struct &cinfo, ChunkSource &src, ByteView file, Target &target,
                    jpeg::ErrorManager &err)
{
    src = ChunkSource{};
    src.data = file.data;
    src.size = file.size;
    src.target = &target;
    src.err = &err;
    src.pub.init_source = NoSourceAction;
    src.pub.fill_input_buffer = FillChunk;
    src.pub.skip_input_data = SkipChunk;
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = NoSourceAction;
    cinfo.src = &src.pub;
}

// The largest DCT reduction (1/8, 1/4, 1/2, 1: the ones with fast paths) whose result still
// covers the picture's fitted size in the box.
int ChooseDenominator(int w, int h, int orientation, int maxW, int maxH)
{
    if (maxW <= 0 && maxH <= 0) return 1;
    int uw = w, uh = h;
    if (SwapsSides(orientation)) std::swap(uw, uh);
    int fw = 0, fh = 0;
    FitSize(uw, uh, maxW, maxH, &fw, &fh);
    if (SwapsSides(orientation)) std::swap(fw, fh);
    for (int d : {8, 4, 2}) {
        const int sw = (w + d - 1) / d, sh = (h + d - 1) / d;
        if (sw >= fw && sh >= fh) return d;
    }
    return 1;
}

struct CmykRow {
    std::vector<uint8_t> buffer;
};

Status DecodeJpegInner(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info,
                       jpeg_decompress_struct &cinfo, jpeg::ErrorManager &err, Progress &progress,
                       ChunkSource &source, CmykRow &cmyk, Status &late)
{
    if (setjmp(err.jump)) {
        if (err.aborted) return Status::Fail(ErrorCode::Aborted, "已取消");
        if (!late.ok()) return late;
        if (err.pub.msg_code == JERR_NO_BACKING_STORE)
            return Status::Fail(ErrorCode::TooLarge, "图片解码所需的内存超出上限（" + std::to_string(info.width) + "×" +
                                                         std::to_string(info.height) + "）");
        return Status::Fail(ErrorCode::Corrupt, std::string("JPEG 数据损坏：") + err.message);
    }
    jpeg_create_decompress(&cinfo);
    // Progressive and multi-scan files buffer every coefficient of the whole picture, whatever the
    // scale asked for; past this limit libjpeg fails with JERR_NO_BACKING_STORE before allocating.
    cinfo.mem->max_memory_to_use = static_cast<long>(WorkingMemoryLimit(request));
    progress.pub.progress_monitor = ProgressMonitor;
    cinfo.progress = &progress.pub;
    UseChunkSource(cinfo, source, file, target, err);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF); // ICC profile chunks
    jpeg_read_header(&cinfo, TRUE);
    JOCTET *icc = nullptr;
    unsigned int iccLength = 0;
    if (jpeg_read_icc_profile(&cinfo, &icc, &iccLength) && icc) {
        info.iccProfile.assign(icc, icc + iccLength);
        std::free(icc);
    }

    info.frameCount = 1;
    info.width = static_cast<int>(cinfo.image_width);
    info.height = static_cast<int>(cinfo.image_height);
    if (Status s = CheckDimensions(info.width, info.height); !s) return s;
    if (request.frameIndex > 0) return Status::Fail(ErrorCode::NoSuchFrame, "JPEG 图片只有一帧");
    size_t exifOffset = 0, exifLength = 0;
    info.orientation = 1;
    if (FindJpegExif(file.data, file.size, &exifOffset, &exifLength)) {
        const int o = ReadExifOrientation(file.data + exifOffset, exifLength);
        if (o) info.orientation = o;
    }

    const int denom = ChooseDenominator(info.width, info.height, info.orientation, request.maxWidth, request.maxHeight);
    cinfo.scale_num = 1;
    cinfo.scale_denom = static_cast<unsigned>(denom);
    const bool isCmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = isCmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);

    const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
    int stride = 0;
    uint8_t *bits = target.Begin(w, h, &stride);
    if (!bits) {
        late = Status::Fail(ErrorCode::OutOfMemory, "无法分配位图内存");
        return late;
    }
    if (isCmyk) cmyk.buffer.resize(static_cast<size_t>(w) * 4);
    const bool inverted = cinfo.saw_Adobe_marker; // Adobe writes CMYK inverted
    int sinceCheck = 0;
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        if (!isCmyk) {
            JSAMPROW rows[16];
            const int n = std::min<int>({16, h - y, static_cast<int>(cinfo.rec_outbuf_height) * 4});
            for (int i = 0; i < n; ++i) rows[i] = bits + static_cast<size_t>(y + i) * stride;
            if (jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n)) == 0) break;
        } else {
            JSAMPROW row = cmyk.buffer.data();
            if (jpeg_read_scanlines(&cinfo, &row, 1) == 0) break;
            uint8_t *d = bits + static_cast<size_t>(y) * stride;
            const uint8_t *s = cmyk.buffer.data();
            for (int x = 0; x < w; ++x, s += 4, d += 3) {
                unsigned c = s[0], m = s[1], yy = s[2], k = s[3];
                if (!inverted) { c = 255 - c; m = 255 - m; yy = 255 - yy; k = 255 - k; }
                d[0] = static_cast<uint8_t>((yy * k + 127) / 255);
                d[1] = static_cast<uint8_t>((m * k + 127) / 255);
                d[2] = static_cast<uint8_t>((c * k + 127) / 255);
            }
        }
        if (++sinceCheck >= 4) {
            sinceCheck = 0;
            if (target.Aborted()) return Status::Fail(ErrorCode::Aborted, "已取消");
        }
    }
    // Rows the data did not reach (a truncated file) are grey rather than stale memory.
    for (int y = static_cast<int>(cinfo.output_scanline); y < h; ++y)
        std::memset(bits + static_cast<size_t>(y) * stride, 0x80, static_cast<size_t>(w) * 3);
    return Status::Ok();
}

Status DecodeJpeg(ByteView file, const DecodeRequest &request, Target &target, DecodeInfo &info)
{
    // Read before libjpeg so that a huge claim fails at once, even when the rest is missing.
    int claimedW = 0, claimedH = 0;
    if (JpegFrameSize(file.data, file.size, &claimedW, &claimedH) && claimedW > 0 && claimedH > 0) {
        info.width = claimedW;
        info.height = claimedH;
        if (Status s = CheckDimensions(claimedW, claimedH); !s) return s;
    }
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    jpeg::ErrorManager err;
    jpeg::Install(err, nullptr);
    cinfo.err = &err.pub;
    Progress progress{};
    progress.target = &target;
    progress.err = &err;
    CmykRow cmyk;
    ChunkSource source{};
    Status late;
    Status s = DecodeJpegInner(file, request, target, info, cinfo, err, progress, source, cmyk, late);
    jpeg_destroy_decompress(&cinfo);
    return s;
}

} // namespace

extern const Reader kJpegReader = {"JPEG", ostra::imfJpeg, SniffJpeg, DecodeJpeg};

} // namespace oimg
