// EXIF lines and GPS degrees.
#include <gtest/gtest.h>

#include "CodecTestUtil.h"
#include "TestFiles.h"
#include "exif/ExifText.h"

using namespace codec_test;

namespace {

TEST(ExifText, LinesCarryChineseNamesAndReadableValues)
{
    ostra::test::TempFolder dir;
    const std::string path = dir.File("e.jpg").toStdString();
    WriteFile(path, EncodeJpeg(Quadrants(16, 16), 80, MakeExif(6, "Canon", 4000, 3000, true)));
    std::string text;
    oimg::GpsPosition gps;
    ASSERT_TRUE(oimg::ReadExifText(path, text, gps));
    for (const char *line : {"相机制造商=Canon", "相机型号=Model X", "拍摄时间=2021-05-01 10:00:40", "曝光时间=1/125 秒",
                             "光圈值=F2.8", "ISO速度=200", "图像尺寸=4000X3000", "方向=顺时针旋转90°", "GPS纬度=31.230416",
                             "GPS经度=-121.473701"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    EXPECT_NE(text.substr(text.size() - 2), "\r\n");
    ASSERT_TRUE(gps.valid);
    EXPECT_EQ(gps.latitude, "31.230416");
    EXPECT_EQ(gps.longitude, "-121.473701");

    // A picture without EXIF gives no lines and no position, and is not an error.
    const std::string plain = dir.File("plain.jpg").toStdString();
    WriteFile(plain, EncodeJpeg(Quadrants(16, 16), 80));
    ASSERT_TRUE(oimg::ReadExifText(plain, text, gps));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(gps.valid);

    const std::string junk = dir.File("junk.jpg").toStdString();
    WriteFile(junk, {1, 2, 3});
    EXPECT_FALSE(oimg::ReadExifText(junk, text, gps));
}

TEST(ExifText, GpsDegreesToSignedDecimal)
{
    struct Case { double d, m, s; char ref; bool lat; bool ok; const char *text; };
    const Case cases[] = {
        {31, 13, 49.4976, 'N', true, true, "31.230416"},  {121, 28, 25.3236, 'W', false, true, "-121.473701"},
        {33, 51, 0, 'S', true, true, "-33.850000"},       {0, 0, 0, 'E', false, true, "0.000000"},
        {91, 0, 0, 'N', true, false, ""},                 {10, 0, 0, 'X', true, false, ""},
        {10, -1, 0, 'N', true, false, ""},                {179, 59, 59.99, 'e', false, true, "179.999997"},
    };
    for (const Case &c : cases) {
        std::string out;
        EXPECT_EQ(oimg::GpsToDecimal(c.d, c.m, c.s, c.ref, c.lat, out), c.ok) << c.d << c.ref;
        if (c.ok) {
            EXPECT_EQ(out, c.text);
        }
    }
}

} // namespace
