// A stand-in for OstraImage.so with predictable answers, signed like the real one, so the
// binding can be tested on its own. FAKE_MINIMAL exports only OstraInit and OstraFree;
// FAKE_NO_INIT lacks OstraInit; FAKE_INIT_FAILS has it return false.
#include "FakeCodecState.h"

#include <cstring>
#include <string>

extern "C" {
// C linkage and OSTRA_API let the tests find the record by name with dlsym("FakeCodecState").
OSTRA_API TFakeCodecState FakeCodecState;
}

namespace {

void Note(char c)
{
    // At most 63 notes are kept in the 64-byte array; later ones are dropped.
    if (FakeCodecState.OrderLength < 63) FakeCodecState.Order[FakeCodecState.OrderLength++] = c;
}

[[maybe_unused]] void Copy(char16_t *to, const OstraChar *from)
{
    size_t i = 0;
    // Copies up to 259 units and then terminates; a null source leaves an empty string.
    for (; from && from[i] && i < 259; ++i) to[i] = char16_t(from[i]);
    to[i] = 0;
}

[[maybe_unused]] bool Aborted()
{
    OstraBool flag = 0;
    // True only when a query is installed, the call succeeds and it reports the abort flag set.
    return FakeCodecState.Query1 && FakeCodecState.Query1(&flag) && flag;
}

// Frame `frame` of a 5 x 3 picture: blue = x, green = y, red = frame.
[[maybe_unused]] bool Fill(OstraBitmapSink *sink, int w, int h, int frame)
{
    int32_t stride = 0;
    // The binding's sink must cope with this 1 x 1 buffer being replaced by a second Allocate.
    if (!sink->Allocate(sink->owner, 1, 1, &stride)) return false; // a first, discarded request
    uint8_t *bits = sink->Allocate(sink->owner, w, h, &stride);
    if (!bits) return false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each pixel is 3 bytes at row offset y * stride, so any row padding is skipped.
            uint8_t *p = bits + y * stride + x * 3;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t(frame);
        }
    return true;
}

[[maybe_unused]] void Text(OstraTextSink *sink, const char16_t *text)
{
    // The length is counted in UTF-16 units, not counting the terminator.
    sink->Assign(sink->owner, reinterpret_cast<const OstraChar *>(text), int32_t(std::char_traits<char16_t>::length(text)));
}

} // namespace

extern "C" {

#ifndef FAKE_NO_INIT
OstraBool OstraInit(void)
{
    Note('I');
#ifdef FAKE_INIT_FAILS
    return 0;
#else
    return 1;
#endif
}
#endif

void OstraFree(void) { Note('F'); }

#ifndef FAKE_MINIMAL
void SetViewProgressFunc(OstraAbortQuery2 query2, OstraAbortQuery1 query1, void *mainForm)
{
    // 'S' when queries are installed, 's' when they are withdrawn with null.
    Note(query2 ? 'S' : 's');
    FakeCodecState.Query2 = query2;
    FakeCodecState.Query1 = query1;
    FakeCodecState.MainForm = mainForm;
}

OstraBool MyLoadImgFile(OstraBitmapSink *bitmap, const OstraChar *fileName, int32_t *frameIndex,
                        int32_t *frameCount, int32_t *width, int32_t *height, int32_t flags)
{
    Copy(FakeCodecState.LastFile, fileName);
    FakeCodecState.LastFlags = flags;
    // Only frames 0 to 3 exist; any other index returns 0 before filling.
    if (Aborted() || *frameIndex < 0 || *frameIndex > 3 || !Fill(bitmap, 5, 3, *frameIndex)) return 0;
    *frameCount = 4;
    *width = 5;
    *height = 3;
    return 1;
}

OstraBool MyLoadImgFileByWH(OstraBitmapSink *bitmap, const OstraChar *fileName, int32_t maxWidth,
                            int32_t maxHeight, int32_t *frameIndex, int32_t *frameCount,
                            int32_t *width, int32_t *height)
{
    Copy(FakeCodecState.LastFile, fileName);
    FakeCodecState.LastMaxWidth = maxWidth;
    FakeCodecState.LastMaxHeight = maxHeight;
    // Clamps to the 5 x 3 picture, e.g. a 2 x 2 maximum gives 2 x 2 and 10 x 10 gives 5 x 3.
    const int w = maxWidth < 5 ? maxWidth : 5, h = maxHeight < 3 ? maxHeight : 3;
    if (Aborted() || !Fill(bitmap, w, h, *frameIndex)) return 0;
    *frameCount = 4;
    *width = 5;
    *height = 3;
    return 1;
}

OstraBool MySaveImgFile(const OstraBitmapView *bitmap, const OstraChar *fileName, int32_t quality,
                        const OstraChar *sourceFileName, int32_t a, int32_t b, int32_t c)
{
    Copy(FakeCodecState.LastFile, fileName);
    Copy(FakeCodecState.LastSource, sourceFileName);
    // Copy turns null into an empty name, so null is recorded separately.
    FakeCodecState.SourceWasNull = sourceFileName == nullptr;
    FakeCodecState.LastQuality = quality;
    FakeCodecState.SaveExtra[0] = a;
    FakeCodecState.SaveExtra[1] = b;
    FakeCodecState.SaveExtra[2] = c;
    FakeCodecState.SavedWidth = bitmap->width;
    FakeCodecState.SavedHeight = bitmap->height;
    FakeCodecState.SavedStride = bitmap->stride;
    uint32_t sum = 0;
    for (int y = 0; y < bitmap->height; ++y)
        for (int x = 0; x < bitmap->width * 3; ++x) sum += bitmap->bits[y * bitmap->stride + x];
    FakeCodecState.SavedSum = sum;
    return 1;
}

OstraBool MyJpegLosslessRotate(const OstraChar *fileName, int32_t operation)
{
    Copy(FakeCodecState.LastFile, fileName);
    FakeCodecState.LastOperation = operation;
    // Accepts every operation from OSTRA_ROTATE_90CCW through OSTRA_FLIP_TB.
    return operation >= OSTRA_ROTATE_90CCW && operation <= OSTRA_FLIP_TB;
}

OstraBool MyisHaveJpegExif(const OstraChar *fileName)
{
    Copy(FakeCodecState.LastFile, fileName);
    // Answers true for any name that starts with '/'.
    return std::char_traits<char16_t>::length(FakeCodecState.LastFile) > 0 &&
           FakeCodecState.LastFile[0] == u'/';
}

OstraBool MyReadParametersOfEXIF(OstraTextSink *text, const OstraChar *fileName, OstraGpsInfo *gps)
{
    Copy(FakeCodecState.LastFile, fileName);
    Text(text, u"相机厂商=测试\r\n光圈=f/2.8");
    gps->HasGps = 1;
    // Nine bytes include the terminating zero.
    std::memcpy(gps->Latitude, "-33.8688", 9);
    std::memset(gps->Longitude, '1', sizeof gps->Longitude); // no terminating zero
    return 1;
}

OstraBool MyGetRawExifInfo(OstraTextSink *text, const OstraChar *fileName)
{
    Copy(FakeCodecState.LastFile, fileName);
    Text(text, u"Exif.Image.Make=测试");
    return 1;
}

int32_t OstraGetLastError(char *buffer, int32_t size)
{
    const char text[] = "文件已损坏";
    std::strncpy(buffer, text, size_t(size));
    buffer[size - 1] = 0;
    // Returns the full byte length of the text, excluding the zero, whatever size was given.
    return int32_t(sizeof text - 1);
}
#endif
}
