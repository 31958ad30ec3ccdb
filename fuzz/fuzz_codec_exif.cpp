// Fuzzes the bounded JPEG marker and EXIF block reader, the in-place patch, and the lossless
// transform around them.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/LosslessRotate.h"
#include "exif/ExifBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool limited = (oimg::SetMaxPixels(4u * 1000 * 1000), true);
    (void)limited;
    // As a TIFF structure on its own.
    std::vector<uint8_t> block(data, data + size);
    const int o = oimg::ReadExifOrientation(block.data(), block.size());
    if (o < 0 || o > 8) std::abort();
    if (oimg::PatchExifAfterTransform(block.data(), block.size(), true)) {
        const int after = oimg::ReadExifOrientation(block.data(), block.size());
        if (o != 0 && after != 1) std::abort();
    }
    // As a JPEG file.
    int w = 0, h = 0;
    (void)oimg::JpegFrameSize(data, size, &w, &h);
    size_t off = 0, len = 0;
    if (oimg::FindJpegExif(data, size, &off, &len) && (off > size || len > size - off)) std::abort();
    if (size < 20000) {
        std::vector<uint8_t> out;
        (void)oimg::TransformJpegBytes(std::vector<uint8_t>(data, data + size), OSTRA_ROTATE_90CW, out);
    }
    return 0;
}
