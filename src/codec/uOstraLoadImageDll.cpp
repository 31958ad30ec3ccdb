/*
 * Binds OstraImage.so at run time and wraps its exports for the rest of the program.
 * LoadOstraImageDllFrom checks the file exists and passes the signature check before dlopen,
 * requires OstraInit to succeed, then resolves the remaining exports into g_dll. Each wrapper
 * returns false or an empty value when its export is absent. Decodes hand the library a sink whose
 * callback sizes the caller's Bitmap, and text results arrive through a sink that assigns into a
 * QString. Abort queries read a per-thread flag set by TDecodeAbortScope, or DecodeAbort outside
 * any scope.
 */
#include "codec/uOstraLoadImageDll.h"
#include "platform/FileName.h"

#include "codec/SignUtil.h"
#include "common/AppGlobals.h"
#include "common/uQuellMirelLib.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace ostra {

namespace {

// One slot per export, null until bound; assigning {} clears every slot and the handle together.
struct TOstraImageDll {
    void *Handle = nullptr;
    decltype(&::OstraInit) Init = nullptr;
    decltype(&::OstraFree) Free = nullptr;
    decltype(&::SetViewProgressFunc) SetViewProgress = nullptr;
    decltype(&::MyLoadImgFile) LoadImgFile = nullptr;
    decltype(&::MyLoadImgFileByWH) LoadImgFileByWH = nullptr;
    decltype(&::MySaveImgFile) SaveImgFile = nullptr;
    decltype(&::MyJpegLosslessRotate) JpegLosslessRotate = nullptr;
    decltype(&::MyisHaveJpegExif) IsHaveJpegExif = nullptr;
    decltype(&::MyReadParametersOfEXIF) ReadParametersOfEXIF = nullptr;
    decltype(&::MyGetRawExifInfo) GetRawExifInfo = nullptr;
    decltype(&::ReadImageThumb) ReadImageThumb = nullptr;
    decltype(&::FreeBmp) FreeBmp = nullptr;
    decltype(&::MyGetRawExifInfo2) GetRawExifInfo2 = nullptr;
    decltype(&::MyFindFileFormat) FindFileFormat = nullptr;
    decltype(&::OstraGetLastError) GetLastError = nullptr;
};

// Bound and released on the window thread; the decode threads only call through it while it is
// bound (shutdown waits for them first).
TOstraImageDll g_dll;
// Set only by a failing bind; cleared at the start of each attempt.
QString g_bindError;

template <typename F> void Bind(F &slot, const char *name)
{
    // dlsym gives null for a missing name, which leaves the slot null and makes its wrapper return
    // false.
    slot = reinterpret_cast<F>(::dlsym(g_dll.Handle, name));
}

// The pointer is into text's own buffer, so text must outlive the call it is passed to.
const OstraChar *Utf16(const QString &text) { return reinterpret_cast<const OstraChar *>(text.utf16()); }

uint8_t *AllocateInBitmap(void *owner, int32_t width, int32_t height, int32_t *stride)
{
    auto *bmp = static_cast<Bitmap *>(owner);
    // Returning null tells the library that storage of that size could not be had.
    if (!bmp->SetSize(width, height) || bmp->Empty()) return nullptr;
    if (stride) *stride = bmp->Stride();
    return bmp->Bits();
}

void AssignText(void *owner, const OstraChar *text, int32_t length)
{
    auto *target = static_cast<QString *>(owner);
    // A null text or a length of zero or less clears the target rather than leaving old text.
    if (text == nullptr || length <= 0)
        target->clear();
    else
        *target = QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
}

// strnlen stops at capacity, so an array filled to the end without a NUL is still read safely.
std::string FixedText(const char *text, size_t capacity) { return std::string(text, ::strnlen(text, capacity)); }

} // namespace

namespace {

// Null outside every TDecodeAbortScope on this thread.
thread_local const std::atomic<bool> *tAbortFlag = nullptr;

bool AbortAsked() { return tAbortFlag ? tAbortFlag->load() : DecodeAbort.load(); }

} // namespace

// Saving the previous flag lets scopes nest; the destructor restores it.
TDecodeAbortScope::TDecodeAbortScope(const std::atomic<bool> &flag) : previous_(tAbortFlag)
{
    tAbortFlag = &flag;
}

TDecodeAbortScope::~TDecodeAbortScope() { tAbortFlag = previous_; }

// Both arguments are ignored; only this thread's flag is reported.
OstraBool OstraAbortQuery2(void *, void *) { return AbortAsked() ? 1 : 0; }

OstraBool OstraAbortQuery1(OstraBool *abortFlag)
{
    const OstraBool value = AbortAsked() ? 1 : 0;
    if (abortFlag) *abortFlag = value;
    return value;
}

QString OstraImageDllPath() { return GetProgramFolder() + QStringLiteral("OstraImage.so"); }

bool LoadOstraImageDll(void *mainForm) { return LoadOstraImageDllFrom(OstraImageDllPath(), mainForm); }

bool LoadOstraImageDllFrom(const QString &path, void *mainForm)
{
    // Binding again first frees the library that is bound now.
    if (g_dll.Handle) FreeOstraImageDll();
    g_bindError.clear();

    const QByteArray name = NameToBytes(path);
    if (!QFileInfo::exists(path)) {
        g_bindError = QStringLiteral("找不到图片库文件 %1").arg(path);
        return false;
    }
    // Checked on the file before dlopen, because dlopen already runs the library's initialisers.
    if (VerifyLibrarySignature(name.toStdString()) != 1) {
        g_bindError = QStringLiteral("图片库 %1 的签名校验失败").arg(path);
        return false;
    }
    // RTLD_NOW resolves every symbol at open, so unresolved dependencies fail here and not on a
    // later call; RTLD_LOCAL keeps the library's symbols out of the global scope.
    g_dll.Handle = ::dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!g_dll.Handle) {
        const char *reason = ::dlerror();
        g_bindError = QStringLiteral("无法打开图片库 %1：%2").arg(path, QString::fromLocal8Bit(reason ? reason : ""));
        return false;
    }
    Bind(g_dll.Init, "OstraInit");
    // When OstraInit is missing or fails, the library is closed and g_dll reset, so
    // OstraImageDllLoaded reports false.
    if (!g_dll.Init || !g_dll.Init()) {
        g_bindError = g_dll.Init ? QStringLiteral("图片库初始化失败") : QStringLiteral("图片库缺少 OstraInit");
        ::dlclose(g_dll.Handle);
        g_dll = {};
        return false;
    }
    Bind(g_dll.Free, "OstraFree");
    Bind(g_dll.SetViewProgress, "SetViewProgressFunc");
    Bind(g_dll.LoadImgFile, "MyLoadImgFile");
    Bind(g_dll.LoadImgFileByWH, "MyLoadImgFileByWH");
    Bind(g_dll.SaveImgFile, "MySaveImgFile");
    Bind(g_dll.JpegLosslessRotate, "MyJpegLosslessRotate");
    Bind(g_dll.IsHaveJpegExif, "MyisHaveJpegExif");
    Bind(g_dll.ReadParametersOfEXIF, "MyReadParametersOfEXIF");
    Bind(g_dll.GetRawExifInfo, "MyGetRawExifInfo");
    Bind(g_dll.ReadImageThumb, "ReadImageThumb");
    Bind(g_dll.FreeBmp, "FreeBmp");
    Bind(g_dll.GetRawExifInfo2, "MyGetRawExifInfo2");
    Bind(g_dll.FindFileFormat, "MyFindFileFormat");
    Bind(g_dll.GetLastError, "OstraGetLastError");
    // Hands the library the two abort queries and mainForm.
    if (g_dll.SetViewProgress) g_dll.SetViewProgress(OstraAbortQuery2, OstraAbortQuery1, mainForm);
    return true;
}

void FreeOstraImageDll()
{
    if (!g_dll.Handle) return;
    // Callbacks are withdrawn before OstraFree and dlclose, so the library holds no pointers into
    // the program once it is gone.
    if (g_dll.SetViewProgress) g_dll.SetViewProgress(nullptr, nullptr, nullptr);
    if (g_dll.Free) g_dll.Free();
    ::dlclose(g_dll.Handle);
    g_dll = {};
}

bool OstraImageDllLoaded() { return g_dll.Handle != nullptr; }

QString OstraImageDllError() { return g_bindError; }

bool OstraLoadImgFile(Bitmap &bmp, const QString &file, int &frameIndex, int &frameCount,
                      int &width, int &height)
{
    if (!g_dll.LoadImgFile) return false;
    // Held across the whole decode, since the library sizes and writes the bitmap through the sink
    // during the call.
    std::lock_guard lock(bmp.CanvasLock());
    OstraBitmapSink sink{&bmp, AllocateInBitmap};
    // Copied into int32_t locals to match the library's pointer types; they are copied back even
    // when the decode fails.
    int32_t index = frameIndex, count = frameCount, w = width, h = height;
    const bool ok = g_dll.LoadImgFile(&sink, Utf16(file), &index, &count, &w, &h, 1) != 0;
    frameIndex = index;
    frameCount = count;
    width = w;
    height = h;
    return ok;
}

bool OstraLoadImgFileByWH(Bitmap &bmp, const QString &file, int maxW, int maxH, int &frameIndex,
                          int &frameCount, int &width, int &height)
{
    if (!g_dll.LoadImgFileByWH) return false;
    std::lock_guard lock(bmp.CanvasLock());
    OstraBitmapSink sink{&bmp, AllocateInBitmap};
    int32_t index = frameIndex, count = frameCount, w = width, h = height;
    const bool ok = g_dll.LoadImgFileByWH(&sink, Utf16(file), maxW, maxH, &index, &count, &w, &h) != 0;
    frameIndex = index;
    frameCount = count;
    width = w;
    height = h;
    return ok;
}

bool OstraSaveImgFile(const Bitmap &bmp, const QString &file, int quality, const QString &source)
{
    // An empty bitmap is refused before the lock is taken.
    if (!g_dll.SaveImgFile || bmp.Empty()) return false;
    std::lock_guard lock(bmp.CanvasLock());
    // The view borrows the bitmap's pixels, which stay valid only while the lock is held.
    const OstraBitmapView view{bmp.Width(), bmp.Height(), bmp.Stride(), bmp.Bits()};
    // An empty source goes to the library as a null pointer.
    return g_dll.SaveImgFile(&view, Utf16(file), quality, source.isEmpty() ? nullptr : Utf16(source), 5, 0, 0) != 0;
}

bool OstraJpegLosslessRotate(const QString &file, int op)
{
    return g_dll.JpegLosslessRotate && g_dll.JpegLosslessRotate(Utf16(file), op) != 0;
}

bool OstraIsHaveJpegExif(const QString &file)
{
    return g_dll.IsHaveJpegExif && g_dll.IsHaveJpegExif(Utf16(file)) != 0;
}

bool OstraReadParametersOfEXIF(QString &text, const QString &file, OstraGps &gps)
{
    if (!g_dll.ReadParametersOfEXIF) return false;
    OstraTextSink sink{&text, AssignText};
    OstraGpsInfo info{};
    const bool ok = g_dll.ReadParametersOfEXIF(&sink, Utf16(file), &info) != 0;
    // The coordinates are kept only when the library reports a GPS position; otherwise both are
    // emptied.
    gps.HasGps = info.HasGps != 0;
    gps.Latitude = gps.HasGps ? FixedText(info.Latitude, sizeof info.Latitude) : std::string();
    gps.Longitude = gps.HasGps ? FixedText(info.Longitude, sizeof info.Longitude) : std::string();
    return ok;
}

bool OstraGetRawExifInfo(QString &text, const QString &file)
{
    if (!g_dll.GetRawExifInfo) return false;
    OstraTextSink sink{&text, AssignText};
    return g_dll.GetRawExifInfo(&sink, Utf16(file)) != 0;
}

bool OstraHasReadParametersOfEXIF() { return g_dll.ReadParametersOfEXIF != nullptr; }

QString OstraLastError()
{
    if (!g_dll.GetLastError) return QString();
    char buffer[1024];
    const int32_t length = g_dll.GetLastError(buffer, sizeof buffer);
    // A length of zero or less means the library has no message.
    if (length <= 0) return QString();
    // strnlen bounds the read in case the library fills the buffer without a terminator.
    return QString::fromUtf8(buffer, ::strnlen(buffer, sizeof buffer));
}

} // namespace ostra
