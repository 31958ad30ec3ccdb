// The C interface, through dlopen of the built library as the program uses it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QString>

#include "CodecTestUtil.h"
#include "TestFiles.h"
#include "core/Saver.h"

using namespace codec_test;

namespace {

// RTLD_NOW resolves every symbol when the library loads, so a missing dependency fails dlopen at
// once. RTLD_LOCAL keeps its symbols out of the global namespace. Get returns null for a name the
// library does not export.
struct Library {
    void *handle = nullptr;
    Library() { handle = dlopen((ostra::test::BinDir() + "/OstraImage.so").toUtf8().constData(), RTLD_NOW | RTLD_LOCAL); }
    ~Library() { if (handle) dlclose(handle); }
    template <typename F> F Get(const char *name) { return reinterpret_cast<F>(dlsym(handle, name)); }
};

std::u16string Wide(const QString &s) { return s.toStdU16String(); }
// Reinterprets the char16_t string as OstraChar, which needs both to be 16-bit units.
const OstraChar *W(const std::u16string &s) { return reinterpret_cast<const OstraChar *>(s.c_str()); }

// Each callback replaces text with exactly n UTF-16 units, so only the last text delivered is
// kept.
struct TextCatcher {
    std::u16string text;
    OstraTextSink Sink()
    {
        return {this, [](void *owner, const OstraChar *t, int32_t n) {
                    static_cast<TextCatcher *>(owner)->text.assign(reinterpret_cast<const char16_t *>(t), static_cast<size_t>(n));
                }};
    }
};

TEST(Exports, TheProgramsCallsWorkThroughTheSharedLibrary)
{
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    // Every name the program calls must resolve before any of them is used.
    for (const char *name : {"OstraInit", "OstraFree", "SetViewProgressFunc", "MyLoadImgFile", "MyLoadImgFileByWH", "MySaveImgFile",
                             "MyJpegLosslessRotate", "MyisHaveJpegExif", "MyReadParametersOfEXIF", "MyGetRawExifInfo",
                             "ReadImageThumb", "FreeBmp", "MyGetRawExifInfo2", "MyFindFileFormat", "OstraGetLastError"})
        EXPECT_NE(dlsym(lib.handle, name), nullptr) << name;
    auto init = lib.Get<decltype(&OstraInit)>("OstraInit");
    auto load = lib.Get<decltype(&MyLoadImgFile)>("MyLoadImgFile");
    auto loadWH = lib.Get<decltype(&MyLoadImgFileByWH)>("MyLoadImgFileByWH");
    auto save = lib.Get<decltype(&MySaveImgFile)>("MySaveImgFile");
    auto hasExif = lib.Get<decltype(&MyisHaveJpegExif)>("MyisHaveJpegExif");
    auto exif = lib.Get<decltype(&MyReadParametersOfEXIF)>("MyReadParametersOfEXIF");
    auto findFormat = lib.Get<decltype(&MyFindFileFormat)>("MyFindFileFormat");
    auto lastError = lib.Get<decltype(&OstraGetLastError)>("OstraGetLastError");
    auto freeLib = lib.Get<decltype(&OstraFree)>("OstraFree");
    ASSERT_TRUE(init());

    ostra::test::TempFolder dir;
    // A name outside ASCII crosses as UTF-16.
    const QString photo = dir.File(QString::fromUtf8("照片 一.jpg"));
    WriteFile(photo.toStdString(), EncodeJpeg(Quadrants(64, 32), 90, MakeExif(6, "Maker", 64, 32, true)));
    const std::u16string wPhoto = Wide(photo);

    Picture pic;
    OstraBitmapSink sink = pic.Sink();
    int32_t frame = 0, count = 0, w = 0, h = 0;
    // The EXIF orientation 6 is applied: the stored 64 x 32 comes back as 32 x 64 in both the
    // reported size and the picture.
    ASSERT_TRUE(load(&sink, W(wPhoto), &frame, &count, &w, &h, 1));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 64);
    EXPECT_EQ(pic.width, 32);

    // The 28 x 28 bound scales the 32 x 64 picture to 14 x 28, keeping its 1:2 shape. w still
    // reports the full width, 32.
    ASSERT_TRUE(loadWH(&sink, W(wPhoto), 28, 28, &frame, &count, &w, &h));
    EXPECT_EQ(w, 32);
    EXPECT_EQ(pic.width, 14);
    EXPECT_EQ(pic.height, 28);

    const std::u16string wPng = Wide(dir.File("copy.png"));
    const OstraBitmapView view = pic.View();
    ASSERT_TRUE(save(&view, W(wPng), 6, W(wPhoto), 5, 0, 0));
    // The format codes returned are 4 for the saved PNG and 3 for the JPEG.
    EXPECT_EQ(findFormat(W(wPng)), 4);
    EXPECT_EQ(findFormat(W(wPhoto)), 3);

    EXPECT_TRUE(hasExif(W(wPhoto)));
    EXPECT_FALSE(hasExif(W(wPng)));

    TextCatcher text;
    OstraTextSink textSink = text.Sink();
    // Zero-initialised, so HasGps is false unless the call sets it.
    OstraGpsInfo gps{};
    ASSERT_TRUE(exif(&textSink, W(wPhoto), &gps));
    EXPECT_NE(QString::fromStdU16String(text.text).indexOf(QString::fromUtf8("相机制造商=Maker")), -1);
    EXPECT_TRUE(gps.HasGps);
    EXPECT_STREQ(gps.Latitude, "31.230416");
    EXPECT_STREQ(gps.Longitude, "-121.473701");

    // A failure is false with a reason for this thread.
    const std::u16string missing = Wide(dir.File("missing.png"));
    EXPECT_FALSE(load(&sink, W(missing), &frame, &count, &w, &h, 1));
    char reason[256];
    // lastError copies the current thread's reason into the buffer and returns a positive length;
    // the reason names the file.
    EXPECT_GT(lastError(reason, sizeof reason), 0);
    EXPECT_NE(std::string(reason).find("missing.png"), std::string::npos) << reason;
    // A null sink or a null file name fails instead of crashing.
    EXPECT_FALSE(load(nullptr, W(wPhoto), &frame, &count, &w, &h, 1));
    EXPECT_FALSE(load(&sink, nullptr, &frame, &count, &w, &h, 1));
    freeLib();
}

// Sets the flag when one is given and returns 1, so every progress query asks to abort.
OstraBool AlwaysAbort(OstraBool *flag)
{
    if (flag) *flag = 1;
    return 1;
}

TEST(Exports, RotationAbortAndTheRarelyUsedCalls)
{
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    auto init = lib.Get<decltype(&OstraInit)>("OstraInit");
    auto progress = lib.Get<decltype(&SetViewProgressFunc)>("SetViewProgressFunc");
    auto loadWH = lib.Get<decltype(&MyLoadImgFileByWH)>("MyLoadImgFileByWH");
    auto rotate = lib.Get<decltype(&MyJpegLosslessRotate)>("MyJpegLosslessRotate");
    auto thumb = lib.Get<decltype(&ReadImageThumb)>("ReadImageThumb");
    auto raw2 = lib.Get<decltype(&MyGetRawExifInfo2)>("MyGetRawExifInfo2");
    auto findFormat = lib.Get<decltype(&MyFindFileFormat)>("MyFindFileFormat");
    auto freeBmp = lib.Get<decltype(&FreeBmp)>("FreeBmp");
    auto lastError = lib.Get<decltype(&OstraGetLastError)>("OstraGetLastError");
    ASSERT_TRUE(init());

    ostra::test::TempFolder dir;
    const std::u16string photo = Wide(dir.File("p.jpg"));
    WriteFile(dir.File("p.jpg").toStdString(), EncodeJpeg(Quadrants(64, 32), 90, MakeExif(6, "Maker", 64, 32, true)));

    // After the rotation the picture reads as a 2:1 landscape, so a 28 x 28 thumbnail bound gives
    // 28 x 14.
    ASSERT_TRUE(rotate(W(photo), OSTRA_ROTATE_90CCW)); // undoes the tag: stored as shown now
    Picture pic;
    OstraBitmapSink sink = pic.Sink();
    ASSERT_TRUE(thumb(&sink, W(photo), 28, 28));
    EXPECT_EQ(pic.width, 28);
    EXPECT_EQ(pic.height, 14);

    TextCatcher text;
    OstraTextSink textSink = text.Sink();
    OstraGpsInfo gps{};
    EXPECT_TRUE(raw2(&textSink, W(photo), &gps));
    EXPECT_TRUE(gps.HasGps);
    // FreeBmp is called with a null pointer and must simply return.
    freeBmp(nullptr);

    const std::u16string junk = Wide(dir.File("junk.bin"));
    WriteFile(dir.File("junk.bin").toStdString(), {1, 2, 3, 4, 5, 6, 7, 8});
    // Eight unrecognised bytes give format code 0.
    EXPECT_EQ(findFormat(W(junk)), 0);

    // The program's abort query, installed through the library, stops its decodes.
    progress(nullptr, AlwaysAbort, nullptr);
    int32_t frame = 0, count = 0, w = 0, h = 0;
    EXPECT_FALSE(loadWH(&sink, W(photo), 100, 100, &frame, &count, &w, &h));
    char reason[128];
    lastError(reason, sizeof reason);
    EXPECT_STREQ(reason, "已取消");
    progress(nullptr, nullptr, nullptr);
    EXPECT_TRUE(loadWH(&sink, W(photo), 100, 100, &frame, &count, &w, &h));
}

} // namespace

// What the program shows for a file it cannot open: the kind picks a headline, the reason follows.
TEST(Exports, FailureKindsAndHeadlines)
{
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    auto init = lib.Get<decltype(&OstraInit)>("OstraInit");
    auto load = lib.Get<decltype(&MyLoadImgFile)>("MyLoadImgFile");
    auto kind = lib.Get<decltype(&OstraGetLastErrorKind)>("OstraGetLastErrorKind");
    auto lastError = lib.Get<decltype(&OstraGetLastError)>("OstraGetLastError");
    auto colour = lib.Get<decltype(&OstraSetColorManagement)>("OstraSetColorManagement");
    // Every symbol must resolve before any is called, so a missing export fails here and not with
    // a null call.
    ASSERT_TRUE(init && load && kind && lastError && colour);
    ASSERT_TRUE(init());

    ostra::test::TempFolder dir;
    WriteFile(dir.File("noise.xyz").toStdString(), {1, 2, 3, 4, 5, 6, 7, 8});
    WriteFile(dir.File("good.jpg").toStdString(), EncodeJpeg(Quadrants(8, 8), 90));
    struct Case {
        QString file;
        int kind;
        const char *headline;
    } cases[] = {
        {dir.File("missing.jpg"), OSTRA_ERROR_NOT_FOUND, "文件不存在"},
        {dir.File("noise.xyz"), OSTRA_ERROR_UNKNOWN_FORMAT, "无法识别的图片格式"},
        {dir.Path(), OSTRA_ERROR_OPEN_FAILED, "无法读取文件"},
        {dir.File("good.jpg"), OSTRA_ERROR_NONE, ""},
    };
    // OstraErrorHeadline is called directly, not through the library handle. A directory passed as
    // a file gives the open-failed kind.
    for (const Case &c : cases) {
        Picture pic;
        OstraBitmapSink sink = pic.Sink();
        int32_t frame = 0, count = 0, w = 0, h = 0;
        const std::u16string name = Wide(c.file);
        EXPECT_EQ(load(&sink, W(name), &frame, &count, &w, &h, 1) != 0, c.kind == OSTRA_ERROR_NONE);
        EXPECT_EQ(kind(), c.kind) << c.file.toStdString();
        EXPECT_STREQ(OstraErrorHeadline(kind()), c.headline);
        char reason[512];
        // A positive length comes back only after a failure; a successful load leaves no reason,
        // kind NONE and an empty headline.
        EXPECT_EQ(lastError(reason, sizeof reason) > 0, c.kind != OSTRA_ERROR_NONE) << reason;
    }
    // Colour management is switched off and back on with no check of a result; the test only
    // expects both calls to return.
    colour(0);
    colour(1);
}
