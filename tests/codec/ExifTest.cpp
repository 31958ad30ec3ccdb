// EXIF lines and GPS degrees.
#include <gtest/gtest.h>

#include "CodecTestUtil.h"
#include "TestFiles.h"
#include "exif/ExifText.h"
#include "exif/Metadata.h"

#include <exiv2/exiv2.hpp>

using namespace codec_test;

namespace {

// Orientation 6 shows as rotated 90° clockwise. Rational 1/125 prints as a fraction, 28/10 as
// F2.8, and the date's colons become dashes; each line reads name=value.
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
    // Lines are joined by CRLF, with no CRLF after the last one.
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

    // Three bytes are not a picture, so ReadExifText reports failure instead of an empty result.
    const std::string junk = dir.File("junk.jpg").toStdString();
    WriteFile(junk, {1, 2, 3});
    EXPECT_FALSE(oimg::ReadExifText(junk, text, gps));
}

// Each case gives degrees + minutes/60 + seconds/3600 with six decimals, negated for S and W. For
// example, 33°51' S gives -(33 + 0.85) = -33.850000, and 179°59'59.99" gives 179.999997.
// Lower-case 'e' is accepted. A latitude above 90, the reference 'X' and negative minutes are
// refused.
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
        // out is compared only for accepted cases; for refused ones only the false result is
        // checked.
        EXPECT_EQ(oimg::GpsToDecimal(c.d, c.m, c.s, c.ref, c.lat, out), c.ok) << c.d << c.ref;
        if (c.ok) {
            EXPECT_EQ(out, c.text);
        }
    }
}

// A JPEG whose GPS latitude is the given value (text or rationals) and longitude 13°24'0" E.
std::string JpegWithLatitude(ostra::test::TempFolder &dir, const char *name, Exiv2::Value &latitude)
{
    oimg::InitMetadata();
    Exiv2::ExifData ed;
    ed["Exif.Image.Make"] = "Phone";
    Exiv2::URationalValue lon;
    lon.read("13/1 24/1 0/1");
    ed["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    ed.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"), &latitude);
    ed["Exif.GPSInfo.GPSLongitudeRef"] = "E";
    ed.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitude"), &lon);
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, ed);
    const std::string path = dir.File(name).toStdString();
    WriteFile(path, EncodeJpeg(Quadrants(16, 16), 80, {blob.begin(), blob.end()}));
    return path;
}

// "52,00000,50,00000,34,01180" is read as pairs of integer and fraction parts: 52.00000, 50.00000,
// 34.01180. That gives 52 + 50/60 + 34.0118/3600 = 52.842781. The refused cases have too few
// values, a non-digit, an empty field, a letter prefix, nothing at all, or a latitude past 90.
TEST(ExifText, GpsLatitudeStoredAsTextIsParsedOrRefused)
{
    struct Case { const char *stored; bool ok; const char *latitude; };
    const Case cases[] = {
        {"52,00000,50,00000,34,01180", true, "52.842781"}, // decimal commas, as phones write it
        {"52,50,34.0118", true, "52.842781"},
        {"52,00000,50,00000", false, ""},
        {"52,00000,50,00000,3x,01180", false, ""},
        {"52,,50,00000,34,01180", false, ""},
        {"N 52 50 34", false, ""},
        {"", false, ""},
        {"95,0,0", false, ""}, // beyond the pole
    };
    ostra::test::TempFolder dir;
    int i = 0;
    for (const Case &c : cases) {
        Exiv2::AsciiValue text(c.stored);
        // Every case gets its own file, t0.jpg, t1.jpg and so on, in the same folder.
        const std::string path = JpegWithLatitude(dir, ("t" + std::to_string(i++) + ".jpg").c_str(), text);
        std::string lines;
        oimg::GpsPosition gps;
        // Refused text still reads successfully. Only the position and its GPS纬度 line are dropped,
        // as the else branch checks.
        ASSERT_TRUE(oimg::ReadExifText(path, lines, gps)) << c.stored;
        EXPECT_EQ(gps.valid, c.ok) << c.stored;
        if (c.ok) {
            EXPECT_EQ(gps.latitude, c.latitude) << c.stored;
            EXPECT_EQ(gps.longitude, "13.400000");
            EXPECT_NE(lines.find(std::string("GPS纬度=") + c.latitude), std::string::npos) << lines;
        } else {
            EXPECT_EQ(lines.find("GPS纬度"), std::string::npos) << c.stored << "\n" << lines;
        }
    }

    // Rationals stay the normal case, and a byte blob is not read as degrees.
    Exiv2::URationalValue rational;
    rational.read("52/1 50/1 340118/10000");
    std::string lines;
    oimg::GpsPosition gps;
    ASSERT_TRUE(oimg::ReadExifText(JpegWithLatitude(dir, "r.jpg", rational), lines, gps));
    EXPECT_TRUE(gps.valid);
    EXPECT_EQ(gps.latitude, "52.842781");
    // Undefined-type bytes holding the same numbers must not be taken for degrees, so the position
    // stays invalid.
    Exiv2::DataValue blob(Exiv2::undefined);
    blob.read("52 50 34");
    ASSERT_TRUE(oimg::ReadExifText(JpegWithLatitude(dir, "b.jpg", blob), lines, gps));
    EXPECT_FALSE(gps.valid);
}

} // namespace
