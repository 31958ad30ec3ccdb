// Saving: round trips of every format this library writes, metadata carried over, and the
// original kept when a save fails.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include "CodecTestUtil.h"
#include "TestFiles.h"
#include "core/Saver.h"
#include "exif/ExifBlock.h"
#include "exif/ExifText.h"

using namespace codec_test;
using oimg::ErrorCode;

namespace {

TEST(Save, RoundTripsKeepThePixelsWithinEachFormatsLoss)
{
    ostra::test::TempFolder dir;
    const Picture photo = Gradient(97, 61); // odd sizes catch stride mistakes
    const Picture flat = Quadrants(40, 30);
    struct Case { const char *name; int quality; const Picture *pic; int maxDiff; double meanDiff; };
    // Each case gives the quality passed for that format and the loss it may show. PNG, TIFF at 0,
    // 4 and 5, and GIF of the four-colour Quadrants must come back exact. TIFF at 1 and 2, JPEG,
    // and GIF of the gradient are held only to a mean bound.
    const Case cases[] = {
        {"a.png", 9, &photo, 0, 0},   {"b.png", 1, &photo, 0, 0},   {"a.tif", 0, &photo, 0, 0},
        {"b.tif", 4, &photo, 0, 0},   {"c.tif", 5, &photo, 0, 0},   {"d.tif", 1, &photo, 255, 3.0},
        {"e.tiff", 2, &photo, 255, 2.5}, {"a.jpg", 95, &photo, 255, 1.5}, {"b.jpeg", 50, &photo, 255, 3.0},
        {"a.gif", 3, &flat, 0, 0},    {"b.gif", 3, &photo, 255, 6.0}, {"c.gif", 0, &photo, 255, 6.0},
    };
    for (const Case &c : cases) {
        const std::string path = dir.File(c.name).toStdString();
        const oimg::Status s = oimg::SavePicture(c.pic->View(), path, c.quality, "");
        ASSERT_TRUE(s) << c.name << ": " << s.reason;
        Loaded l = Load(path);
        ASSERT_TRUE(l.status) << c.name << ": " << l.status.reason;
        ASSERT_EQ(l.picture.width, c.pic->width) << c.name;
        ASSERT_EQ(l.picture.height, c.pic->height) << c.name;
        EXPECT_LE(MaxDiff(l.picture, *c.pic), c.maxDiff) << c.name;
        // The 1e-9 lets a mean that lands exactly on its bound pass despite floating-point
        // rounding.
        EXPECT_LE(MeanDiff(l.picture, *c.pic), c.meanDiff + 1e-9) << c.name;
    }
}

TEST(Save, TiffQualityChoosesTheCompression)
{
    ostra::test::TempFolder dir;
    const Picture photo = Gradient(200, 150);
    // Each quality is saved under its own file name, so all three sizes can be compared
    // afterwards.
    auto sizeOf = [&](int q) {
        const std::string path = dir.File(QString("q%1.tif").arg(q)).toStdString();
        EXPECT_TRUE(oimg::SavePicture(photo.View(), path, q, ""));
        return ReadFile(path).size();
    };
    const size_t none = sizeOf(0), jpeg50 = sizeOf(1), lzw = sizeOf(5);
    // The uncompressed file must exceed the 90000 bytes of raw pixels (200 * 150 * 3), since
    // headers come on top.
    EXPECT_GT(none, static_cast<size_t>(200 * 150 * 3));
    EXPECT_LT(jpeg50, lzw);
    EXPECT_LT(lzw, none);
}

TEST(Save, AFailedSaveLeavesTheOriginalAndNoLitter)
{
    ostra::test::TempFolder dir;
    const std::string target = dir.File("keep.gif").toStdString();
    WriteFile(target, {'o', 'r', 'i', 'g', 'i', 'n', 'a', 'l'});
    // GIF cannot hold 70000 pixels across: the encoder fails after the save began.
    const Picture wide(70000, 1);
    const oimg::Status s = oimg::SavePicture(wide.View(), target, 3, "");
    EXPECT_EQ(s.code, ErrorCode::WriteFailed);
    EXPECT_FALSE(s.reason.empty());
    // The failed save must leave the eight original bytes untouched.
    EXPECT_EQ(ReadFile(target), (std::vector<uint8_t>{'o', 'r', 'i', 'g', 'i', 'n', 'a', 'l'}));

    // A folder that does not exist: nothing written anywhere, reason given.
    const oimg::Status gone = oimg::SavePicture(Quadrants(4, 4).View(), dir.File("no/such/x.png").toStdString(), 6, "");
    EXPECT_EQ(gone.code, ErrorCode::WriteFailed);

    // An extension with no writer gives Unsupported, and a zero-sized view with no bits gives
    // BadArgument; both come from the same SavePicture entry point.
    EXPECT_EQ(oimg::SavePicture(Quadrants(4, 4).View(), dir.File("x.swf").toStdString(), 3, "").code, ErrorCode::Unsupported);
    EXPECT_EQ(oimg::SavePicture(OstraBitmapView{0, 0, 0, nullptr}, target, 3, "").code, ErrorCode::BadArgument);

    // Listing hidden files too shows that none of the failed saves left a temporary file beside
    // keep.gif.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden).join(","), QString("keep.gif"));
}

TEST(Save, ReplacingKeepsThePermissionsAndLinksOfTheOldFile)
{
    ostra::test::TempFolder dir;
    const std::string target = dir.File("p.png").toStdString();
    ASSERT_TRUE(oimg::SavePicture(Quadrants(4, 4).View(), target, 6, ""));
    // Mode 0640 is set between the two saves, so the second save, which replaces the file, must
    // carry it over.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(oimg::SavePicture(Quadrants(6, 6).View(), target, 6, ""));
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    // Masking with 07777 compares the permission bits together with the setuid, setgid and sticky
    // bits, leaving out the file-type bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Saving through a symbolic link replaces the file it points to and keeps the link.
    const std::string link = dir.File("link.png").toStdString();
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_TRUE(oimg::SavePicture(Quadrants(8, 8).View(), link, 6, ""));
    struct stat ls {};
    // lstat examines the link itself rather than its target, so the S_ISLNK check fails if the
    // save replaced the link with a plain file.
    ASSERT_EQ(lstat(link.c_str(), &ls), 0);
    EXPECT_TRUE(S_ISLNK(ls.st_mode));
    EXPECT_EQ(Load(target).picture.width, 8);
}

TEST(Save, ExifAndProfileOfTheSourceAreCarriedUprightIntoJpegPngAndTiff)
{
    ostra::test::TempFolder dir;
    const std::string source = dir.File("src.jpg").toStdString();
    WriteFile(source, EncodeJpeg(Quadrants(64, 32), 90, MakeExif(6, "CarriedMaker", 64, 32, true)));
    Loaded upright = Load(source);
    ASSERT_TRUE(upright.status);
    for (const char *name : {"out.jpg", "out.png", "out.tif"}) {
        const std::string target = dir.File(name).toStdString();
        // The same quality, 5, is passed for all three formats, and the source path is passed so
        // its metadata can be carried into the new file.
        ASSERT_TRUE(oimg::SavePicture(upright.picture.View(), target, 5, source)) << name;
        std::string text;
        oimg::GpsPosition gps;
        ASSERT_TRUE(oimg::ReadExifText(target, text, gps)) << name;
        EXPECT_NE(text.find("相机制造商=CarriedMaker"), std::string::npos) << name << "\n" << text;
        EXPECT_NE(text.find("方向=正常"), std::string::npos) << name << "\n" << text;
        // The stored 64x32 source had orientation 6, so the carried size must be the upright 32X64
        // and the orientation entry must read as normal.
        EXPECT_NE(text.find("图像尺寸=32X64"), std::string::npos) << name << "\n" << text;
        EXPECT_TRUE(gps.valid) << name;
        // Read back, the saved picture is not turned a second time.
        Loaded again = Load(target);
        ASSERT_TRUE(again.status) << name;
        // Loading the saved file again must keep 32x64; a surviving orientation 6 would turn it a
        // second time to 64x32.
        EXPECT_EQ(again.picture.width, 32) << name;
        EXPECT_EQ(again.picture.height, 64) << name;
    }
}

} // namespace
