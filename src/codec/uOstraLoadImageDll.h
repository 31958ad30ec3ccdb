// The binding of the codec library OstraImage.so: its signature is checked, then it is opened
// and its exports are looked up. OstraInit is required; every other export is optional, and a
// call of a missing one returns false.
//
// The decodes write straight into an ostra::Bitmap (the library asks for storage of the final
// size) and hold the bitmap's canvas lock meanwhile. File names cross as UTF-16.
#pragma once
#include "OstraImageApi.h"
#include "platform/Bitmap.h"

#include <QString>
#include <atomic>
#include <string>

namespace ostra {

// GPS position of a picture: signed decimal degrees as plain 8-bit numbers, ready for a map query.
struct OstraGps {
    bool HasGps = false;
    std::string Latitude;
    std::string Longitude;
};

// Program folder + "OstraImage.so".
QString OstraImageDllPath();

// Binds the library beside the program; true when it stays loaded. mainForm goes to
// SetViewProgressFunc with the two abort queries.
bool LoadOstraImageDll(void *mainForm);
// The same for a library at `path` (tests; other installations).
bool LoadOstraImageDllFrom(const QString &path, void *mainForm);
// SetViewProgressFunc(nullptr, nullptr, nullptr), OstraFree, then the library is closed.
void FreeOstraImageDll();
bool OstraImageDllLoaded();
// Why the last bind failed, in Chinese for the start-up message; empty after a success.
QString OstraImageDllError();

// Full-size decode of frame frameIndex into bmp; frame count and stored size come back.
bool OstraLoadImgFile(Bitmap &bmp, const QString &file, int &frameIndex, int &frameCount,
                      int &width, int &height);
// The same, reduced to fit maxW x maxH when the picture is larger; width and height are still
// the stored size, so bmp.Width() != width marks a reduced decode.
bool OstraLoadImgFileByWH(Bitmap &bmp, const QString &file, int maxW, int maxH, int &frameIndex,
                          int &frameCount, int &width, int &height);
// Saves in the format of the file's extension; source is the file the picture came from (its
// EXIF and colour profile are carried over), may be empty.
bool OstraSaveImgFile(const Bitmap &bmp, const QString &file, int quality, const QString &source);
// op: OSTRA_ROTATE_90CCW, OSTRA_ROTATE_180, OSTRA_ROTATE_90CW, OSTRA_MIRROR_LR, OSTRA_FLIP_TB.
bool OstraJpegLosslessRotate(const QString &file, int op);
bool OstraIsHaveJpegExif(const QString &file);
// text: lines "name=value".
bool OstraReadParametersOfEXIF(QString &text, const QString &file, OstraGps &gps);
bool OstraGetRawExifInfo(QString &text, const QString &file);
// True when the bound library exports MyReadParametersOfEXIF; without it nothing shows EXIF.
bool OstraHasReadParametersOfEXIF();
// Why the library's last call on this thread failed; empty when unknown.
QString OstraLastError();

// While one lives, the library's decodes on this thread answer to `flag`: each job (a picture
// load, a thumbnail) carries its own, so stopping one leaves the others running. Outside a
// scope the decodes answer to DecodeAbort.
class TDecodeAbortScope {
public:
    explicit TDecodeAbortScope(const std::atomic<bool> &flag);
    ~TDecodeAbortScope();
    TDecodeAbortScope(const TDecodeAbortScope &) = delete;
    TDecodeAbortScope &operator=(const TDecodeAbortScope &) = delete;

private:
    const std::atomic<bool> *previous_;
};

// The abort queries handed to the library; both return this thread's abort flag, the second
// also stores it through its pointer.
OstraBool OstraAbortQuery2(void *a, void *b);
OstraBool OstraAbortQuery1(OstraBool *abortFlag);

} // namespace ostra
