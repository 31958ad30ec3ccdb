/*
 * Rotates or flips a JPEG without re-encoding it. TransformJpegBytes reads the EXIF orientation,
 * composes it with the requested operation into one orientation, has TurboJPEG apply the matching
 * DCT-domain transform, then patches the EXIF block. RotateJpegLosslessly wraps this with reading
 * the file and replacing it atomically.
 */
#include "core/LosslessRotate.h"

#include <turbojpeg.h>

#include <cstdlib>
#include <cstring>

#include "core/FileIo.h"
#include "core/Orientation.h"
#include "exif/ExifBlock.h"

namespace oimg {

namespace {

int TjOperation(int orientation)
{
    switch (orientation) {
    case 2: return TJXOP_HFLIP;
    case 3: return TJXOP_ROT180;
    case 4: return TJXOP_VFLIP;
    case 5: return TJXOP_TRANSPOSE;
    case 6: return TJXOP_ROT90;
    case 7: return TJXOP_TRANSVERSE;
    case 8: return TJXOP_ROT270;
    default: return TJXOP_NONE;
    }
}

void PatchExif(std::vector<uint8_t> &bytes, bool swapSides)
{
    size_t off = 0, len = 0;
    // Without an EXIF block the output is left as it is; swapSides tells the patch whether width
    // and height traded places.
    if (FindJpegExif(bytes.data(), bytes.size(), &off, &len)) PatchExifAfterTransform(bytes.data() + off, len, swapSides);
}

} // namespace

Status TransformJpegBytes(const std::vector<uint8_t> &in, int operation, std::vector<uint8_t> &out)
{
    if (in.size() < 4 || in[0] != 0xFF || in[1] != 0xD8) return Status::Fail(ErrorCode::Unsupported, "不是 JPEG 文件，无法无损旋转");
    int w = 0, h = 0;
    if (!JpegFrameSize(in.data(), in.size(), &w, &h)) return Status::Fail(ErrorCode::Corrupt, "JPEG 数据损坏：找不到图像尺寸");
    if (Status s = CheckDimensions(w, h); !s) return s;
    size_t off = 0, len = 0;
    int orientation = 1;
    if (FindJpegExif(in.data(), in.size(), &off, &len)) {
        const int o = ReadExifOrientation(in.data() + off, len);
        // A zero result keeps the default orientation of 1.
        if (o) orientation = o;
    }
    // Example: a picture tagged 6 and rotated with OSTRA_ROTATE_90CCW composes to 1, since the two
    // turns cancel.
    const int composed = ComposeWithOperation(orientation, operation);
    if (composed == 0) return Status::Fail(ErrorCode::BadArgument, "无效的旋转操作：" + std::to_string(operation));
    if (composed == 1) {
        // The tag alone made the difference: no pixel changes.
        out = in;
        PatchExif(out, false);
        return Status::Ok();
    }
    tjhandle handle = tjInitTransform();
    if (!handle) return Status::Fail(ErrorCode::OutOfMemory, "内存不足");
    tjtransform xf;
    std::memset(&xf, 0, sizeof xf);
    xf.op = TjOperation(composed);
    // TJXOPT_PERFECT makes TurboJPEG fail instead of dropping partial edge blocks, which keeps the
    // transform lossless.
    xf.options = TJXOPT_PERFECT;
    unsigned char *dst = nullptr;
    unsigned long dstSize = 0;
    const int rc = tjTransform(handle, in.data(), static_cast<unsigned long>(in.size()), 1, &dst, &dstSize, &xf, 0);
    // The error text is copied before tjDestroy releases the handle it belongs to.
    std::string why = rc != 0 ? tjGetErrorStr2(handle) : "";
    tjDestroy(handle);
    if (rc != 0) {
        tjFree(dst);
        // A message mentioning the perfect option is mapped to Unsupported, so the caller can fall
        // back to re-encoding.
        if (why.find("perfect") != std::string::npos)
            return Status::Fail(ErrorCode::Unsupported, "图片的宽或高不是 JPEG 块大小的整数倍，无法无损旋转");
        return Status::Fail(ErrorCode::Corrupt, "JPEG 无损变换失败：" + why);
    }
    out.assign(dst, dst + dstSize);
    tjFree(dst);
    PatchExif(out, SwapsSides(composed));
    return Status::Ok();
}

Status RotateJpegLosslessly(const std::string &path, int operation)
{
    std::vector<uint8_t> in;
    if (Status s = ReadWholeFile(path, in); !s) return s;
    std::vector<uint8_t> out;
    if (Status s = TransformJpegBytes(in, operation, out); !s) return s;
    // The pixels changed: a new modification time tells file managers and thumbnail caches.
    return ReplaceFileAtomically(path, out.data(), out.size());
}

} // namespace oimg
