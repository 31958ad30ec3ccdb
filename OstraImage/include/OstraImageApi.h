/* The C interface of OstraImage.so, shared by the library and the program that loads it.
 *
 * Strings cross as zero-terminated UTF-16. A byte of a file name that is not valid UTF-8 crosses
 * alone as U+DC80..U+DCFF (0xDC00 plus the byte), so every name the file system holds can be
 * named. Pictures cross as 24-bit bitmaps: blue, green, red,
 * rows top to bottom, each row padded to a multiple of 4 bytes. A decode asks the caller for the
 * storage of the final size through OstraBitmapSink, so the pixels land in the caller's bitmap
 * without an extra copy. */
#ifndef OSTRA_IMAGE_API_H
#define OSTRA_IMAGE_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define OSTRA_API __attribute__((visibility("default")))
#else
#define OSTRA_API
#endif

typedef uint16_t OstraChar; /* one UTF-16 code unit */
typedef uint8_t OstraBool;  /* byte boolean: 0 false, anything else true */

/* Storage provided by the caller for a decoded picture. Allocate returns the top row of a
 * width x height 24-bit buffer and stores the distance between rows (bytes, a multiple of 4,
 * at least width * 3) in *stride; NULL refuses, and the decode fails. It may be called more than
 * once in one decode; only the last buffer counts. */
typedef struct OstraBitmapSink {
    void *owner;
    uint8_t *(*Allocate)(void *owner, int32_t width, int32_t height, int32_t *stride);
} OstraBitmapSink;

/* A finished 24-bit picture handed to the library (saving). */
typedef struct OstraBitmapView {
    int32_t width;
    int32_t height;
    int32_t stride;
    const uint8_t *bits; /* top row */
} OstraBitmapView;

/* Text handed back to the caller, which copies it (the caller owns the result). */
typedef struct OstraTextSink {
    void *owner;
    void (*Assign)(void *owner, const OstraChar *text, int32_t length);
} OstraTextSink;

/* GPS position read from a picture's EXIF: signed decimal degrees as plain 8-bit numbers. */
typedef struct OstraGpsInfo {
    OstraBool HasGps;
    char Latitude[32];
    char Longitude[32];
} OstraGpsInfo;

/* Abort queries installed by the program; both return its abort flag. The one-argument query
 * also stores the flag through its pointer. */
typedef OstraBool (*OstraAbortQuery2)(void *a, void *b);
typedef OstraBool (*OstraAbortQuery1)(OstraBool *abortFlag);

/* Lossless JPEG operations of MyJpegLosslessRotate. */
enum {
    OSTRA_ROTATE_90CCW = 1,
    OSTRA_ROTATE_180 = 2,
    OSTRA_ROTATE_90CW = 3,
    OSTRA_MIRROR_LR = 4,
    OSTRA_FLIP_TB = 5
};

OSTRA_API OstraBool OstraInit(void);
OSTRA_API void OstraFree(void);
OSTRA_API void SetViewProgressFunc(OstraAbortQuery2 query2, OstraAbortQuery1 query1, void *mainForm);

/* Full-size decode of frame *frameIndex (0-based). Frame count and the stored (upright) size
 * come back. `flags` is 1 in every call the program makes. */
OSTRA_API OstraBool MyLoadImgFile(OstraBitmapSink *bitmap, const OstraChar *fileName,
                                  int32_t *frameIndex, int32_t *frameCount, int32_t *width,
                                  int32_t *height, int32_t flags);

/* As MyLoadImgFile, but the bitmap may come back reduced to fit maxWidth x maxHeight; the
 * stored size is reported, so a bitmap narrower than *width marks a reduced decode. */
OSTRA_API OstraBool MyLoadImgFileByWH(OstraBitmapSink *bitmap, const OstraChar *fileName,
                                      int32_t maxWidth, int32_t maxHeight, int32_t *frameIndex,
                                      int32_t *frameCount, int32_t *width, int32_t *height);

/* Saves in the format chosen by the target's extension. quality is the per-format value of the
 * save command; sourceFileName (may be NULL) is the picture the bitmap came from, whose EXIF and
 * colour profile are carried over where the format can hold them. */
OSTRA_API OstraBool MySaveImgFile(const OstraBitmapView *bitmap, const OstraChar *fileName,
                                  int32_t quality, const OstraChar *sourceFileName, int32_t a,
                                  int32_t b, int32_t c);

OSTRA_API OstraBool MyJpegLosslessRotate(const OstraChar *fileName, int32_t operation);
OSTRA_API OstraBool MyisHaveJpegExif(const OstraChar *fileName);

/* Lines "name=value" separated by CR LF. */
OSTRA_API OstraBool MyReadParametersOfEXIF(OstraTextSink *text, const OstraChar *fileName,
                                           OstraGpsInfo *gps);
OSTRA_API OstraBool MyGetRawExifInfo(OstraTextSink *text, const OstraChar *fileName);

/* Exported for completeness; the program binds them but does not call them. */
OSTRA_API OstraBool ReadImageThumb(OstraBitmapSink *bitmap, const OstraChar *fileName,
                                   int32_t maxWidth, int32_t maxHeight);
OSTRA_API void FreeBmp(void *handle);
OSTRA_API OstraBool MyGetRawExifInfo2(OstraTextSink *text, const OstraChar *fileName,
                                      OstraGpsInfo *gps);
/* The format code (OstraFormats.h) of the reader the content selects; 0 when none does. */
OSTRA_API int32_t MyFindFileFormat(const OstraChar *fileName);

/* Why the last call on this thread failed, as UTF-8 text; returns its length (without the NUL),
 * copying at most size - 1 bytes. */
OSTRA_API int32_t OstraGetLastError(char *buffer, int32_t size);

/* The kind of the last failure on this thread; OSTRA_ERROR_NONE after a success. */
enum {
    OSTRA_ERROR_NONE = 0,
    OSTRA_ERROR_OPEN_FAILED = 1,    /* the file exists but cannot be opened or read */
    OSTRA_ERROR_UNKNOWN_FORMAT = 2, /* no reader recognises the bytes */
    OSTRA_ERROR_CORRUPT = 3,        /* the bytes break the format's rules */
    OSTRA_ERROR_UNSUPPORTED = 4,    /* a valid file using a feature the library does not read */
    OSTRA_ERROR_TOO_LARGE = 5,
    OSTRA_ERROR_ABORTED = 6,
    OSTRA_ERROR_OUT_OF_MEMORY = 7,
    OSTRA_ERROR_NO_SUCH_FRAME = 8,
    OSTRA_ERROR_WRITE_FAILED = 9,
    OSTRA_ERROR_BAD_ARGUMENT = 10,
    OSTRA_ERROR_NOT_FOUND = 11,     /* the file does not exist */
    OSTRA_ERROR_TRUNCATED = 12      /* the file ends before the picture does */
};
OSTRA_API int32_t OstraGetLastErrorKind(void);

/* A short headline for a failure kind (UTF-8), for the program to show above the reason. */
static inline const char *OstraErrorHeadline(int32_t kind)
{
    switch (kind) {
    case OSTRA_ERROR_NONE: return "";
    case OSTRA_ERROR_NOT_FOUND: return "文件不存在";
    case OSTRA_ERROR_OPEN_FAILED: return "无法读取文件";
    case OSTRA_ERROR_UNKNOWN_FORMAT: return "无法识别的图片格式";
    case OSTRA_ERROR_TRUNCATED: return "图片文件不完整";
    case OSTRA_ERROR_CORRUPT: return "图片数据已损坏";
    case OSTRA_ERROR_UNSUPPORTED: return "不支持这种图片";
    case OSTRA_ERROR_TOO_LARGE: return "图片尺寸太大";
    case OSTRA_ERROR_ABORTED: return "已取消";
    case OSTRA_ERROR_OUT_OF_MEMORY: return "内存不足";
    case OSTRA_ERROR_NO_SUCH_FRAME: return "没有这一帧";
    case OSTRA_ERROR_WRITE_FAILED: return "无法写入文件";
    default: return "无法打开图片";
    }
}

/* Colour management: embedded colour profiles are converted to sRGB at decode (untagged pictures
 * are taken as sRGB). On by default; the setting applies to every later decode in the process. */
OSTRA_API void OstraSetColorManagement(OstraBool enabled);

#ifdef __cplusplus
}
#endif

#endif
