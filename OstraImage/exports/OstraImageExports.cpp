// The exported C functions of OstraImage.so: argument checks, UTF-16 names to UTF-8, and every
// failure turned into false with its reason kept for OstraGetLastError. No exception leaves.
#include <cstring>
#include <exception>
#include <new>

#include "OstraImageApi.h"
#include "core/Abort.h"
#include "core/ColorManagement.h"
#include "core/FileIo.h"
#include "core/FormatCodes.h"
#include "core/LastError.h"
#include "core/Loader.h"
#include "core/LosslessRotate.h"
#include "core/Saver.h"
#include "core/Text.h"
#include "exif/ExifBlock.h"
#include "exif/ExifText.h"
#include "exif/Metadata.h"

using namespace oimg;

// The kinds of the C interface are the library's error codes.
static_assert(int(ErrorCode::OpenFailed) == OSTRA_ERROR_OPEN_FAILED && int(ErrorCode::UnknownFormat) == OSTRA_ERROR_UNKNOWN_FORMAT &&
              int(ErrorCode::Corrupt) == OSTRA_ERROR_CORRUPT && int(ErrorCode::Unsupported) == OSTRA_ERROR_UNSUPPORTED &&
              int(ErrorCode::TooLarge) == OSTRA_ERROR_TOO_LARGE && int(ErrorCode::Aborted) == OSTRA_ERROR_ABORTED &&
              int(ErrorCode::OutOfMemory) == OSTRA_ERROR_OUT_OF_MEMORY && int(ErrorCode::NoSuchFrame) == OSTRA_ERROR_NO_SUCH_FRAME &&
              int(ErrorCode::WriteFailed) == OSTRA_ERROR_WRITE_FAILED && int(ErrorCode::BadArgument) == OSTRA_ERROR_BAD_ARGUMENT &&
              int(ErrorCode::NotFound) == OSTRA_ERROR_NOT_FOUND && int(ErrorCode::Truncated) == OSTRA_ERROR_TRUNCATED);

namespace {

// Hands every status to SetLastError, successes included, so the recorded error always belongs to
// the latest call; the C result is 1 only for an ok status.
OstraBool Report(const Status &s)
{
    SetLastError(s);
    return s.ok() ? 1 : 0;
}

// Runs f and turns any escaping exception into a failed status: bad_alloc becomes OutOfMemory,
// another std::exception becomes Corrupt with its what() text appended, and anything else becomes
// Corrupt. Each export returns through here, so the reason is recorded on every path.
template <typename F>
OstraBool Guard(F &&f)
{
    try {
        return Report(f());
    } catch (const std::bad_alloc &) {
        return Report(Status::Fail(ErrorCode::OutOfMemory, "内存不足"));
    } catch (const std::exception &e) {
        return Report(Status::Fail(ErrorCode::Corrupt, std::string("内部错误：") + e.what()));
    } catch (...) {
        return Report(Status::Fail(ErrorCode::Corrupt, "内部错误"));
    }
}

// Callers return this status before they open anything, so a name that converts to an empty string
// never reaches the file layer.
Status NameOf(const OstraChar *fileName, std::string &out)
{
    out = Utf16ToUtf8(fileName);
    if (out.empty()) return Status::Fail(ErrorCode::BadArgument, "文件名为空");
    return Status::Ok();
}

// With no sink or no Assign callback the text is dropped without error. The length handed over
// counts UTF-16 code units, not UTF-8 bytes.
void AssignText(OstraTextSink *sink, const std::string &utf8)
{
    if (!sink || !sink->Assign) return;
    const std::u16string wide = Utf8ToUtf16(utf8);
    static_assert(sizeof(char16_t) == sizeof(OstraChar));
    sink->Assign(sink->owner, reinterpret_cast<const OstraChar *>(wide.c_str()), static_cast<int32_t>(wide.size()));
}

// The struct is zeroed first, so HasGps stays 0 and both strings stay empty unless the position is
// valid and both texts fit with their NUL. For example, a 31-character latitude fits the 32-byte
// array, but a 32-character one leaves the whole struct cleared.
void FillGps(OstraGpsInfo *out, const GpsPosition &gps)
{
    if (!out) return;
    std::memset(out, 0, sizeof *out);
    if (!gps.valid || gps.latitude.size() >= sizeof out->Latitude || gps.longitude.size() >= sizeof out->Longitude) return;
    out->HasGps = 1;
    std::memcpy(out->Latitude, gps.latitude.c_str(), gps.latitude.size() + 1);
    std::memcpy(out->Longitude, gps.longitude.c_str(), gps.longitude.size() + 1);
}

// A null frameIndex selects frame 0, and frameIndex is only read, never written back. The outputs
// are written only on success, each only when its pointer is non-null. MyLoadImgFile passes 0 for
// both limits.
Status Load(OstraBitmapSink *bitmap, const OstraChar *fileName, int32_t maxWidth, int32_t maxHeight,
            int32_t *frameIndex, int32_t *frameCount, int32_t *width, int32_t *height)
{
    if (!bitmap || !bitmap->Allocate) return Status::Fail(ErrorCode::BadArgument, "没有提供位图");
    std::string path;
    if (Status s = NameOf(fileName, path); !s) return s;
    LoadRequest request;
    request.frameIndex = frameIndex ? *frameIndex : 0;
    request.maxWidth = maxWidth;
    request.maxHeight = maxHeight;
    LoadResult result;
    Status s = LoadPicture(path, request, *bitmap, result);
    if (!s) return s;
    if (frameCount) *frameCount = result.frameCount;
    if (width) *width = result.width;
    if (height) *height = result.height;
    return s;
}

// The three EXIF text exports differ only in the reader and whether a position is reported.
template <class ReadFn>
OstraBool ExifTextExport(OstraTextSink *text, const OstraChar *fileName, OstraGpsInfo *gps, ReadFn read)
{
    // Clearing gps first leaves it zeroed even when the name check returns early. The text and
    // position are delivered even when the read fails, and only then does the status decide. A
    // successful read that yields no lines is reported as Unsupported.
    return Guard([&] {
        FillGps(gps, GpsPosition{});
        std::string path;
        if (Status s = NameOf(fileName, path); !s) return s;
        std::string lines;
        GpsPosition pos;
        Status s = read(path, lines, pos);
        AssignText(text, lines);
        FillGps(gps, pos);
        if (!s) return s;
        if (lines.empty()) return Status::Fail(ErrorCode::Unsupported, "没有 EXIF 信息");
        return Status::Ok();
    });
}

} // namespace

extern "C" {

// An exception from InitMetadata becomes a false result with its reason recorded, not a crash in
// the caller.
OstraBool OstraInit(void)
{
    return Guard([] {
        InitMetadata();
        return Status::Ok();
    });
}

// Removing the queries means no later call can invoke a callback into the program.
void OstraFree(void) { SetAbortQueries(nullptr, nullptr, nullptr); }

void SetViewProgressFunc(OstraAbortQuery2 query2, OstraAbortQuery1 query1, void *mainForm)
{
    SetAbortQueries(query2, query1, mainForm);
}

// flags is ignored, and the limits of 0 request a full-size decode.
OstraBool MyLoadImgFile(OstraBitmapSink *bitmap, const OstraChar *fileName, int32_t *frameIndex, int32_t *frameCount,
                        int32_t *width, int32_t *height, int32_t /*flags*/)
{
    return Guard([&] { return Load(bitmap, fileName, 0, 0, frameIndex, frameCount, width, height); });
}

OstraBool MyLoadImgFileByWH(OstraBitmapSink *bitmap, const OstraChar *fileName, int32_t maxWidth, int32_t maxHeight,
                            int32_t *frameIndex, int32_t *frameCount, int32_t *width, int32_t *height)
{
    // A side that is not positive does not limit.
    return Guard([&] { return Load(bitmap, fileName, maxWidth, maxHeight, frameIndex, frameCount, width, height); });
}

// The three trailing ints are ignored. The source name skips NameOf, so a source that converts to
// an empty string is passed on instead of being refused.
OstraBool MySaveImgFile(const OstraBitmapView *bitmap, const OstraChar *fileName, int32_t quality,
                        const OstraChar *sourceFileName, int32_t, int32_t, int32_t)
{
    return Guard([&] {
        if (!bitmap) return Status::Fail(ErrorCode::BadArgument, "没有可保存的图片");
        std::string path;
        if (Status s = NameOf(fileName, path); !s) return s;
        return SavePicture(*bitmap, path, quality, Utf16ToUtf8(sourceFileName));
    });
}

// operation reaches RotateJpegLosslessly unchecked, so any range check happens there.
OstraBool MyJpegLosslessRotate(const OstraChar *fileName, int32_t operation)
{
    return Guard([&] {
        std::string path;
        if (Status s = NameOf(fileName, path); !s) return s;
        return RotateJpegLosslessly(path, operation);
    });
}

// Success only when an EXIF block is found, is at least 8 bytes long, and starts with the "II" or
// "MM" byte-order mark.
OstraBool MyisHaveJpegExif(const OstraChar *fileName)
{
    return Guard([&] {
        std::string path;
        if (Status s = NameOf(fileName, path); !s) return s;
        MappedFile file;
        if (Status s = file.Open(path); !s) return s;
        size_t off = 0, len = 0;
        const ByteView v = file.View();
        // The len < 8 test comes first, which keeps the reads of off and off + 1 inside the block.
        if (!FindJpegExif(v.data, v.size, &off, &len) || len < 8 ||
            !((v.data[off] == 'I' && v.data[off + 1] == 'I') || (v.data[off] == 'M' && v.data[off + 1] == 'M')))
            return file.Shrunk() ? MappedFile::ShrunkError(path) : Status::Fail(ErrorCode::Unsupported, "没有 EXIF 信息");
        // Shrunk is checked after the bytes have been read, so a file that shrank while mapped
        // reports ShrunkError instead of an answer drawn from missing bytes.
        if (file.Shrunk()) return MappedFile::ShrunkError(path);
        return Status::Ok();
    });
}

OstraBool MyReadParametersOfEXIF(OstraTextSink *text, const OstraChar *fileName, OstraGpsInfo *gps)
{
    return ExifTextExport(text, fileName, gps, ReadExifText);
}

OstraBool MyGetRawExifInfo(OstraTextSink *text, const OstraChar *fileName)
{
    return ExifTextExport(text, fileName, nullptr, ReadRawExifText);
}

// These locals give Load somewhere to write, and their values are then discarded.
OstraBool ReadImageThumb(OstraBitmapSink *bitmap, const OstraChar *fileName, int32_t maxWidth, int32_t maxHeight)
{
    return Guard([&] {
        int32_t frame = 0, count = 0, w = 0, h = 0;
        return Load(bitmap, fileName, maxWidth, maxHeight, &frame, &count, &w, &h);
    });
}

// Bitmaps always belong to the caller (they come through OstraBitmapSink): nothing to free.
void FreeBmp(void *) {}

OstraBool MyGetRawExifInfo2(OstraTextSink *text, const OstraChar *fileName, OstraGpsInfo *gps)
{
    return ExifTextExport(text, fileName, gps, ReadRawExifText);
}

// Returns 0 on any failure while Guard still records the reason; code is set only on the success
// path.
int32_t MyFindFileFormat(const OstraChar *fileName)
{
    int32_t code = 0;
    Guard([&] {
        std::string path;
        if (Status s = NameOf(fileName, path); !s) return s;
        MappedFile file;
        if (Status s = file.Open(path); !s) return s;
        const ByteView v = file.View();
        const int extCode = FormatCodeForPath(path);
        // By content: the extension only settles ties (a raw file looks like TIFF).
        const Reader *r = FindReader(v.data, v.size, extCode);
        // This runs after FindReader so that a result drawn from a shrunk mapping is never
        // trusted.
        if (file.Shrunk()) return MappedFile::ShrunkError(path);
        // Sniff must confirm the content, so an extension tie alone cannot select a reader.
        if (!r || !r->Sniff || !r->Sniff(v.data, v.size)) return Status::Fail(ErrorCode::UnknownFormat, "无法识别的图片格式");
        code = r->formatCode;
        return Status::Ok();
    });
    return code;
}

// Returns the full length even when the copy is cut short, so a caller can pass a null buffer or
// size 0 to learn the length, then call again with length + 1. For example, a 40-byte text with
// size 16 copies 15 bytes and a NUL, and returns 40.
int32_t OstraGetLastError(char *buffer, int32_t size)
{
    const std::string &text = LastErrorText();
    if (buffer && size > 0) {
        const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(size) - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = 0;
    }
    return static_cast<int32_t>(text.size());
}

// Reads the kind recorded by the latest Report on this thread.
int32_t OstraGetLastErrorKind(void) { return static_cast<int32_t>(LastErrorCode()); }

// Any nonzero byte enables colour management, matching OstraBool's rule.
void OstraSetColorManagement(OstraBool enabled) { SetColorManagement(enabled != 0); }

} // extern "C"
