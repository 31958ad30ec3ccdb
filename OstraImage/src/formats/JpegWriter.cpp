// JPEG through libjpeg-turbo. Quality is the JPEG quality 1..100 (the program passes 50..95);
// anything outside counts as 85. 90 and above keep full colour resolution (4:4:4).
#include <cstdlib>
#include <cstring>

#include "formats/JpegCommon.h"
#include "formats/OwnFormats.h"

namespace oimg {

namespace {

// The null entry marks the end of the list.
const char *const kJpegExtensions[] = {".jpg", ".jpeg", ".jpe", ".jif", ".jfif", ".thm", ".tbi", nullptr};

// The EXIF block must fit one APP1 segment: 65535 - 2 (length) - 6 ("Exif\0\0").
constexpr size_t kMaxExifPayload = 65527;

// A libjpeg error longjmps back to the setjmp here and returns WriteFailed with the library's
// message. The struct, buffer and size are the caller's, so they are released whether or not a
// jump happened.
Status EncodeInner(const OstraBitmapView &bm, const EncodeOptions &options, jpeg_compress_struct &cinfo,
                   jpeg::ErrorManager &err, unsigned char *&outBuf, unsigned long &outSize, std::vector<uint8_t> &exifSegment)
{
    if (setjmp(err.jump)) return Status::Fail(ErrorCode::WriteFailed, std::string("JPEG 编码失败：") + err.message);
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &outBuf, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(bm.width);
    cinfo.image_height = static_cast<JDIMENSION>(bm.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    // A quality of 0 or 120, for example, is encoded at 85.
    const int quality = (options.quality >= 1 && options.quality <= 100) ? options.quality : 85;
    jpeg_set_quality(&cinfo, quality, TRUE);
    // jpeg_set_defaults samples luma 2x2 (4:2:0); setting it to 1x1, like the chroma components,
    // keeps full colour resolution.
    if (quality >= 90) {
        cinfo.comp_info[0].h_samp_factor = 1;
        cinfo.comp_info[0].v_samp_factor = 1;
    }
    // Builds Huffman tables fitted to this picture, at the cost of an extra pass, for a smaller
    // file.
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    // libjpeg accepts markers only between jpeg_start_compress and the first scanline, so EXIF and
    // then ICC go here.
    if (!exifSegment.empty())
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exifSegment.data(), static_cast<unsigned>(exifSegment.size()));
    if (!options.iccProfile.empty())
        jpeg_write_icc_profile(&cinfo, options.iccProfile.data(), static_cast<unsigned>(options.iccProfile.size()));
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg takes writable rows but only reads its input, so the const view is passed in one
        // row at a time.
        JSAMPROW row = const_cast<JSAMPROW>(bm.bits + static_cast<size_t>(cinfo.next_scanline) * bm.stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return Status::Ok();
}

Status EncodeJpeg(const OstraBitmapView &bm, const EncodeOptions &options, std::vector<uint8_t> &out)
{
    std::vector<uint8_t> exifSegment;
    // An EXIF block that cannot fit one APP1 segment, say 70000 bytes, is left out rather than
    // failing the save.
    if (!options.exif.empty() && options.exif.size() <= kMaxExifPayload) {
        exifSegment.assign({'E', 'x', 'i', 'f', 0, 0});
        exifSegment.insert(exifSegment.end(), options.exif.begin(), options.exif.end());
    }
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    jpeg::ErrorManager err;
    jpeg::Install(err, nullptr);
    cinfo.err = &err.pub;
    unsigned char *outBuf = nullptr;
    unsigned long outSize = 0;
    Status s = EncodeInner(bm, options, cinfo, err, outBuf, outSize, exifSegment);
    jpeg_destroy_compress(&cinfo);
    // jpeg_mem_dest allocated outBuf; it is copied out only on success and freed in every case.
    if (s.ok()) out.assign(outBuf, outBuf + outSize);
    std::free(outBuf);
    return s;
}

} // namespace

extern const Writer kJpegWriter = {"JPEG", kJpegExtensions, EncodeJpeg};

} // namespace oimg
