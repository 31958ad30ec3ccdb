// Lossless JPEG rotation: composed with the EXIF orientation, markers kept, times kept, and a
// refusal (file untouched) when the size is not whole blocks.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include "CodecTestUtil.h"
#include "TestFiles.h"
#include "core/LosslessRotate.h"
#include "exif/ExifBlock.h"
#include "exif/ExifText.h"

using namespace codec_test;

namespace {

bool IsRed(const uint8_t *p) { return p[2] > 200 && p[1] < 60 && p[0] < 60; }

TEST(LosslessRotate, ComposesWithTheOrientationKeepsMarkersAndTakesANewTime)
{
    ostra::test::TempFolder dir;
    const std::string path = dir.File("r.jpg").toStdString();
    // Stored 64x32 (red top-left), orientation 6: shown 32x64 with red at the top right.
    WriteFile(path, EncodeJpeg(Quadrants(64, 32), 90, MakeExif(6, "KeptMaker", 64, 32), "a comment"));
    struct utimbuf times{1600000000, 1600000000};
    ASSERT_EQ(utime(path.c_str(), &times), 0);

    // Clockwise again: shown 64x32 with red at the bottom right.
    ASSERT_TRUE(oimg::RotateJpegLosslessly(path, OSTRA_ROTATE_90CW));
    Loaded l = Load(path);
    ASSERT_TRUE(l.status) << l.status.reason;
    ASSERT_EQ(l.picture.width, 64);
    ASSERT_EQ(l.picture.height, 32);
    EXPECT_TRUE(IsRed(l.picture.Px(60, 28)));

    const std::vector<uint8_t> bytes = ReadFile(path);
    size_t off = 0, len = 0;
    ASSERT_TRUE(oimg::FindJpegExif(bytes.data(), bytes.size(), &off, &len));
    EXPECT_EQ(oimg::ReadExifOrientation(bytes.data() + off, len), 1);
    std::string text;
    oimg::GpsPosition gps;
    ASSERT_TRUE(oimg::ReadExifText(path, text, gps));
    EXPECT_NE(text.find("相机制造商=KeptMaker"), std::string::npos) << text;
    EXPECT_NE(text.find("图像尺寸=64X32"), std::string::npos) << text;
    const std::string all(bytes.begin(), bytes.end());
    EXPECT_NE(all.find("a comment"), std::string::npos);

    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_GT(st.st_mtime, 1600000000); // a changed file, a new time

    // Undoing the tag's own turn changes no pixel data at all.
    WriteFile(path, EncodeJpeg(Quadrants(64, 32), 90, MakeExif(6, "KeptMaker", 64, 32)));
    const std::vector<uint8_t> before = ReadFile(path);
    ASSERT_TRUE(oimg::RotateJpegLosslessly(path, OSTRA_ROTATE_90CCW));
    const std::vector<uint8_t> after = ReadFile(path);
    ASSERT_EQ(before.size(), after.size());
    size_t differing = 0;
    for (size_t i = 0; i < before.size(); ++i) differing += before[i] != after[i];
    EXPECT_EQ(differing, 1u); // the orientation value
    Loaded same = Load(path);
    EXPECT_EQ(same.picture.width, 64);
    EXPECT_TRUE(IsRed(same.picture.Px(2, 2)));
}

TEST(LosslessRotate, EveryOperationMatchesTurningTheDecodedPicture)
{
    ostra::test::TempFolder dir;
    const std::string path = dir.File("ops.jpg").toStdString();
    const struct { int op; int x, y; } ops[] = {
        // where red (top-left of a 48x32 upright picture) lands
        {OSTRA_ROTATE_90CCW, 2, 45}, {OSTRA_ROTATE_180, 45, 29}, {OSTRA_ROTATE_90CW, 29, 2}, {OSTRA_MIRROR_LR, 45, 2},
        {OSTRA_FLIP_TB, 2, 29}};
    for (const auto &o : ops) {
        WriteFile(path, EncodeJpeg(Quadrants(48, 32), 90));
        ASSERT_TRUE(oimg::RotateJpegLosslessly(path, o.op)) << o.op;
        Loaded l = Load(path);
        ASSERT_TRUE(l.status);
        EXPECT_TRUE(IsRed(l.picture.Px(o.x, o.y))) << "op " << o.op;
    }
}

TEST(LosslessRotate, PartialBlocksRefuseAndLeaveTheFile)
{
    ostra::test::TempFolder dir;
    const std::string path = dir.File("odd.jpg").toStdString();
    WriteFile(path, EncodeJpeg(Quadrants(65, 33), 90));
    const std::vector<uint8_t> before = ReadFile(path);
    const oimg::Status s = oimg::RotateJpegLosslessly(path, OSTRA_ROTATE_90CW);
    EXPECT_EQ(s.code, oimg::ErrorCode::Unsupported);
    EXPECT_FALSE(s.reason.empty());
    EXPECT_EQ(ReadFile(path), before);

    const std::string png = dir.File("x.jpg").toStdString();
    WriteFile(png, {0x89, 'P', 'N', 'G'});
    EXPECT_FALSE(oimg::RotateJpegLosslessly(png, OSTRA_ROTATE_180));
    EXPECT_EQ(oimg::RotateJpegLosslessly(path, 7).code, oimg::ErrorCode::BadArgument);
}

} // namespace
