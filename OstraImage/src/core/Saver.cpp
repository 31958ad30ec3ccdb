#include "core/Saver.h"

#include <cstring>
#include <new>

#include "core/ColorManagement.h"
#include "core/FileIo.h"
#include "core/FormatCodes.h"
#include "exif/Metadata.h"

namespace oimg {

Status SavePicture(const OstraBitmapView &bm, const std::string &path, int quality, const std::string &sourcePath)
{
    if (path.empty()) return Status::Fail(ErrorCode::BadArgument, "目标文件名为空");
    if (!bm.bits || bm.width <= 0 || bm.height <= 0 || bm.stride < bm.width * 3)
        return Status::Fail(ErrorCode::BadArgument, "没有可保存的图片");
    if (Status s = CheckDimensions(bm.width, bm.height); !s) return s;
    const std::string ext = LowerExtension(path);
    const Writer *writer = FindWriterForExtension(ext);
    if (!writer) return Status::Fail(ErrorCode::Unsupported, "不支持保存为该格式（" + (ext.empty() ? std::string("无扩展名") : ext) + "）");

    EncodeOptions options;
    options.quality = quality;
    const bool carries = !std::strcmp(writer->name, "JPEG") || !std::strcmp(writer->name, "PNG") || !std::strcmp(writer->name, "TIFF");
    if (carries && !sourcePath.empty()) ReadCarriedMetadata(sourcePath, bm.width, bm.height, options.exif, options.iccProfile);
    // With colour management on, the shown pixels are already sRGB: the source's profile no longer
    // describes them, and an untagged file is read as sRGB.
    if (ColorManagementEnabled()) options.iccProfile.clear();

    std::vector<uint8_t> bytes;
    try {
        Status s = writer->Encode(bm, options, bytes);
        if (!s) return s;
        if (!std::strcmp(writer->name, "TIFF") && !options.exif.empty()) {
            // The metadata is a bonus: a TIFF that cannot take it is still saved.
            std::vector<uint8_t> withExif = bytes;
            if (EmbedExifInTiff(withExif, options.exif)) bytes.swap(withExif);
        }
    } catch (const std::bad_alloc &) {
        return Status::Fail(ErrorCode::OutOfMemory, "内存不足，无法保存");
    }
    if (bytes.empty()) return Status::Fail(ErrorCode::WriteFailed, "编码结果为空");
    return ReplaceFileAtomically(path, bytes.data(), bytes.size());
}

} // namespace oimg
