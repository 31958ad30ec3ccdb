/*
 * Tests the binding that loads a codec shared library and forwards image calls into it. Copies
 * that are altered, unsigned or absent are refused. A library without a working OstraInit is
 * closed again. Start and shutdown calls run in a set order, and arguments and results cross the
 * boundary intact. FakeLibrary holds its own dlopen handle, so a fake library's exported call
 * record stays mapped and readable after FreeOstraImageDll. IsOpen checks from outside whether a
 * path is still loaded. AbortFlagReset puts the shared DecodeAbort global back when a test ends.
 */
#include "FakeCodecState.h"
#include "TestFiles.h"
#include "codec/SignUtilElf.h"
#include "codec/uOstraLoadImageDll.h"
#include "common/AppGlobals.h"

#include <QFile>
#include <QFileInfo>
#include <array>
#include <utility>
#include <dlfcn.h>
#include <gtest/gtest.h>

using namespace ostra;

namespace {

// Joins the build-time fake directory with a bare name, e.g. "FakeCodec" becomes
// OSTRA_FAKE_CODEC_DIR "/FakeCodec.so".
QString Fake(const char *name) { return QStringLiteral(OSTRA_FAKE_CODEC_DIR "/%1.so").arg(name); }

bool IsOpen(const QString &path)
{
    // RTLD_NOLOAD returns a handle only when the library is already mapped, and that handle still
    // raises the reference count, so it is closed at once.
    void *h = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (h) ::dlclose(h);
    return h != nullptr;
}

// Keeps a fake library loaded across bind and release so its record can be read afterwards.
class FakeLibrary {
public:
    explicit FakeLibrary(const char *name) : path_(Fake(name))
    {
        // This handle keeps the library's reference count above zero, so the binding's own release
        // cannot unmap the state record.
        handle_ = ::dlopen(QFile::encodeName(path_).constData(), RTLD_NOW | RTLD_LOCAL);
        state_ = handle_ ? static_cast<TFakeCodecState *>(::dlsym(handle_, "FakeCodecState")) : nullptr;
        // Zeroes the record so Order and the recorded values start empty for each test.
        if (state_) *state_ = TFakeCodecState{};
    }
    ~FakeLibrary()
    {
        // The binding is released while this handle still maps the library, so its shutdown calls
        // land in the record before the final dlclose.
        FreeOstraImageDll();
        if (handle_) ::dlclose(handle_);
    }
    const QString &Path() const { return path_; }
    TFakeCodecState *State() const { return state_; }
    // Order has no terminating zero, so the string is built from OrderLength.
    std::string Order() const { return std::string(state_->Order, size_t(state_->OrderLength)); }

private:
    QString path_;
    void *handle_ = nullptr;
    TFakeCodecState *state_ = nullptr;
};

struct AbortFlagReset {
    // DecodeAbort is global, and the destructor also clears it when an ASSERT leaves the test
    // early.
    ~AbortFlagReset() { DecodeAbort = false; }
};

} // namespace

TEST(Binding, RealLibraryBinds)
{
    const QString path = test::BinDir() + "/OstraImage.so";
    ASSERT_TRUE(LoadOstraImageDllFrom(path, nullptr)) << OstraImageDllError().toStdString();
    EXPECT_TRUE(OstraImageDllLoaded());
    EXPECT_TRUE(OstraImageDllError().isEmpty());
    FreeOstraImageDll();
    EXPECT_FALSE(OstraImageDllLoaded());
    // The path is still reported after the library is released.
    EXPECT_TRUE(OstraImageDllPath().endsWith("/OstraImage.so"));
}

// A changed or unsigned copy, or none at all, is refused before anything is opened.
TEST(Binding, TamperedOrMissingLibraryIsNeverOpened)
{
    test::TempFolder dir;
    // Both the real library and the fake one carry a signature, so each is checked.
    for (const QString &original : {test::BinDir() + "/OstraImage.so", Fake("FakeCodec")}) {
        const QByteArray bytes = test::ReadAll(original);
        ASSERT_FALSE(bytes.isEmpty()) << original.toStdString();
        TElfSignatureSpan span;
        ASSERT_TRUE(FindElfSignature(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), span));

        QByteArray changed = bytes;
        // Flips one bit at half the signature offset, inside the signed bytes, e.g. offset 4000
        // changes byte 2000.
        changed[qsizetype(span.Offset / 2)] = char(changed[qsizetype(span.Offset / 2)] ^ 0x01);
        QByteArray unsigned_ = bytes;
        // Overwrites the 128 signature bytes with zeros.
        unsigned_.replace(qsizetype(span.Offset), 128, QByteArray(128, '\0'));
        const QString name = QFileInfo(original).baseName();
        for (const auto &[suffix, content] : {std::pair{"-changed.so", changed}, std::pair{"-unsigned.so", unsigned_}}) {
            const QString copy = dir.Write(name + suffix, content);
            EXPECT_FALSE(LoadOstraImageDllFrom(copy, nullptr)) << copy.toStdString();
            EXPECT_FALSE(OstraImageDllLoaded());
            EXPECT_FALSE(OstraImageDllError().isEmpty());
            // The copy must not be mapped at all, so the refusal came before any dlopen.
            EXPECT_FALSE(IsOpen(copy)) << copy.toStdString();
        }
    }
    // The folder holds no OstraImage.so, and the error must name the missing path.
    EXPECT_FALSE(LoadOstraImageDllFrom(dir.File("OstraImage.so"), nullptr));
    EXPECT_TRUE(OstraImageDllError().contains(dir.File("OstraImage.so")));
}

TEST(Binding, InitIsRequired)
{
    // One library lacks OstraInit and the other returns 0 from it; each must be refused and
    // unmapped again.
    for (const char *name : {"FakeCodecNoInit", "FakeCodecInitFails"}) {
        EXPECT_FALSE(LoadOstraImageDllFrom(Fake(name), nullptr)) << name;
        EXPECT_FALSE(OstraImageDllLoaded());
        EXPECT_FALSE(IsOpen(Fake(name))) << name << " was left open";
    }
}

TEST(Binding, StartAndShutdownOrderAndAbortQueries)
{
    FakeLibrary fake("FakeCodec");
    ASSERT_NE(fake.State(), nullptr);
    AbortFlagReset reset;
    int form = 0;
    ASSERT_TRUE(LoadOstraImageDllFrom(fake.Path(), &form));
    // "IS": OstraInit, then SetViewProgressFunc with non-null queries.
    EXPECT_EQ(fake.Order(), "IS");
    TFakeCodecState &s = *fake.State();
    EXPECT_EQ(s.MainForm, &form);
    ASSERT_TRUE(s.Query1 && s.Query2);

    for (bool abort : {false, true}) {
        DecodeAbort = abort;
        // Seeds the out value with the opposite answer (7 when not aborting) so the test proves
        // Query1 overwrites it.
        OstraBool stored = abort ? 0 : 7;
        EXPECT_EQ(s.Query2(nullptr, nullptr), abort ? 1 : 0);
        EXPECT_EQ(s.Query1(&stored), abort ? 1 : 0);
        EXPECT_EQ(stored, abort ? 1 : 0);
        EXPECT_EQ(s.Query1(nullptr), abort ? 1 : 0);
    }

    FreeOstraImageDll();
    // 's' is SetViewProgressFunc with null queries, which must come before OstraFree's 'F'.
    EXPECT_EQ(fake.Order(), "ISsF") << "progress queries withdrawn before OstraFree";
    EXPECT_EQ(s.Query1, nullptr);
}

TEST(Binding, CallsReachTheLibraryAndResultsComeBack)
{
    FakeLibrary fake("FakeCodec");
    ASSERT_NE(fake.State(), nullptr);
    AbortFlagReset reset;
    ASSERT_TRUE(LoadOstraImageDllFrom(fake.Path(), nullptr));
    TFakeCodecState &s = *fake.State();
    // A non-ASCII path checks that names reach the library intact as UTF-16.
    const QString file = QStringLiteral("/图片/照片 1.jpg");
    auto lastFile = [&] { return QString::fromUtf16(s.LastFile); };

    Bitmap bmp;
    int frame = 2, frames = 0, w = 0, h = 0;
    ASSERT_TRUE(OstraLoadImgFile(bmp, file, frame, frames, w, h));
    EXPECT_EQ(lastFile(), file);
    EXPECT_EQ(s.LastFlags, 1);
    EXPECT_EQ((std::array{bmp.Width(), bmp.Height(), frames, w, h}), (std::array{5, 3, 4, 5, 3}));
    // Frame 2 at pixel (4, 2) gives blue 4, green 2, red 2, following the fake's fill rule.
    const uint8_t *p = bmp.ScanLine(2) + 4 * 3;
    EXPECT_EQ((std::array{p[0], p[1], p[2]}), (std::array<uint8_t, 3>{4, 2, 2}));

    // The fake clamps 5 x 3 to the 2 x 2 maximum but still reports the stored 5 x 3.
    ASSERT_TRUE(OstraLoadImgFileByWH(bmp, file, 2, 2, frame, frames, w, h));
    EXPECT_EQ((std::array{bmp.Width(), bmp.Height(), w, h}), (std::array{2, 2, 5, 3})) << "reduced, stored size reported";
    EXPECT_EQ((std::array{s.LastMaxWidth, s.LastMaxHeight}), (std::array{2, 2}));

    DecodeAbort = true;
    // The fake asks Query1, which answers from DecodeAbort, and stops.
    EXPECT_FALSE(OstraLoadImgFile(bmp, file, frame, frames, w, h)) << "the decode sees the abort flag";
    DecodeAbort = false;

    Bitmap picture(3, 2); // stride 12: the padding must not be read as pixels
    picture.Fill(1, 2, 3);
    ASSERT_TRUE(OstraSaveImgFile(picture, "/tmp/out.png", 9, file));
    EXPECT_EQ((std::array{s.SavedWidth, s.SavedHeight, s.SavedStride, s.LastQuality}), (std::array{3, 2, 12, 9}));
    // Six pixels of 1+2+3 give 36; the 3 padding bytes of each 12-byte row are left out.
    EXPECT_EQ(s.SavedSum, 6u * 6u);
    EXPECT_EQ((std::array{s.SaveExtra[0], s.SaveExtra[1], s.SaveExtra[2]}), (std::array{5, 0, 0}));
    EXPECT_EQ(QString::fromUtf16(s.LastSource), file);
    // An empty source name reaches the library as a null pointer.
    ASSERT_TRUE(OstraSaveImgFile(picture, "/tmp/out.png", 9, QString()));
    EXPECT_TRUE(s.SourceWasNull);
    EXPECT_FALSE(OstraSaveImgFile(Bitmap(), "/tmp/out.png", 9, QString())) << "nothing to save";

    EXPECT_TRUE(OstraJpegLosslessRotate(file, OSTRA_ROTATE_90CW));
    EXPECT_EQ(s.LastOperation, OSTRA_ROTATE_90CW);
    // 9 lies outside the operation range the fake accepts.
    EXPECT_FALSE(OstraJpegLosslessRotate(file, 9));
    EXPECT_TRUE(OstraIsHaveJpegExif(file));

    QString text;
    OstraGps gps;
    ASSERT_TRUE(OstraReadParametersOfEXIF(text, file, gps));
    EXPECT_EQ(text, QStringLiteral("相机厂商=测试\r\n光圈=f/2.8"));
    EXPECT_TRUE(gps.HasGps);
    EXPECT_EQ(gps.Latitude, "-33.8688");
    // The fake fills all 32 bytes of Longitude with '1' and no zero.
    EXPECT_EQ(gps.Longitude, std::string(32, '1')) << "an unterminated field stops at its end";
    ASSERT_TRUE(OstraGetRawExifInfo(text, file));
    EXPECT_EQ(text, QStringLiteral("Exif.Image.Make=测试"));
    // The error text from OstraGetLastError comes back as UTF-8 and is decoded.
    EXPECT_EQ(OstraLastError(), QStringLiteral("文件已损坏"));
}

TEST(Binding, MissingExportsAnswerFalse)
{
    // Exports only OstraInit and OstraFree.
    FakeLibrary fake("FakeCodecMinimal");
    ASSERT_TRUE(LoadOstraImageDllFrom(fake.Path(), nullptr));
    Bitmap bmp;
    int frame = 0, frames = 0, w = 0, h = 0;
    QString text;
    OstraGps gps;
    EXPECT_FALSE(OstraLoadImgFile(bmp, "/a.jpg", frame, frames, w, h));
    EXPECT_FALSE(OstraLoadImgFileByWH(bmp, "/a.jpg", 10, 10, frame, frames, w, h));
    EXPECT_FALSE(OstraSaveImgFile(Bitmap(2, 2), "/a.jpg", 80, QString()));
    EXPECT_FALSE(OstraJpegLosslessRotate("/a.jpg", 1));
    EXPECT_FALSE(OstraIsHaveJpegExif("/a.jpg"));
    EXPECT_FALSE(OstraReadParametersOfEXIF(text, "/a.jpg", gps));
    EXPECT_FALSE(OstraGetRawExifInfo(text, "/a.jpg"));
    EXPECT_TRUE(OstraLastError().isEmpty());
    FreeOstraImageDll();
    // No 'S' or 's', because SetViewProgressFunc is not exported.
    EXPECT_EQ(fake.Order(), "IF");
}
