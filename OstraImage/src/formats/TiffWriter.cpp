// TIFF through libtiff, 8-bit RGB in strips. The quality value picks the compression:
//   0 none, 1 JPEG at quality 50, 2 JPEG at quality 75, 3 JPEG at quality 90,
//   4 Deflate, 5 LZW; any other value LZW.
// The program passes 1, 2, 4, 5, 0 for its quality levels 0..4: its two lowest levels are
// lossy and small, the others keep every pixel. The colour profile is written as a tag.
#include <cstring>
#include <vector>

#include "formats/OwnFormats.h"
#include "formats/TiffCommon.h"

namespace oimg {

namespace {

const char *const kTiffExtensions[] = {".tif", ".tiff", ".fax", ".g3f", ".g3n", nullptr};

Status EncodeTiff(const OstraBitmapView &bm, const EncodeOptions &options, std::vector<uint8_t> &out)
{
    tiff::Memory m;
    TIFF *t = tiff::OpenForWriting(m, out);
    if (!t) return Status::Fail(ErrorCode::WriteFailed, "TIFF 编码失败：" + m.error);
    uint16_t compression = COMPRESSION_LZW;
    int jpegQuality = 0;
    switch (options.quality) {
    case 0: compression = COMPRESSION_NONE; break;
    case 1: compression = COMPRESSION_JPEG; jpegQuality = 50; break;
    case 2: compression = COMPRESSION_JPEG; jpegQuality = 75; break;
    case 3: compression = COMPRESSION_JPEG; jpegQuality = 90; break;
    case 4: compression = COMPRESSION_ADOBE_DEFLATE; break;
    default: compression = COMPRESSION_LZW; break;
    }
    bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(bm.width)) &&
              TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(bm.height)) &&
              TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3) &&
              TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
              TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    if (ok && compression == COMPRESSION_JPEG) {
        // YCbCr with subsampled colour, as JPEG files are; libtiff converts our RGB rows.
        ok = TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR) && TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, 2, 2) &&
             TIFFSetField(t, TIFFTAG_JPEGQUALITY, jpegQuality) &&
             TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) && TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 64);
    } else if (ok) {
        ok = TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
             (compression == COMPRESSION_NONE || TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL)) &&
             TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    }
    if (ok && !options.iccProfile.empty())
        ok = TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(options.iccProfile.size()), options.iccProfile.data());
    std::vector<uint8_t> row(static_cast<size_t>(bm.width) * 3);
    for (int y = 0; ok && y < bm.height; ++y) {
        const uint8_t *s = bm.bits + static_cast<size_t>(y) * bm.stride;
        for (int x = 0; x < bm.width; ++x) {
            row[x * 3] = s[x * 3 + 2];
            row[x * 3 + 1] = s[x * 3 + 1];
            row[x * 3 + 2] = s[x * 3];
        }
        ok = TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) >= 0;
    }
    if (ok) ok = TIFFWriteDirectory(t) != 0;
    TIFFClose(t);
    if (!ok) return Status::Fail(ErrorCode::WriteFailed, "TIFF 编码失败：" + m.error);
    return Status::Ok();
}

} // namespace

extern const Writer kTiffWriter = {"TIFF", kTiffExtensions, EncodeTiff};

} // namespace oimg
