// The panel's content without a window: size texts, the property lines, which EXIF reader each
// format uses, the split into grid rows and the map address.
#include "ExifFixtures.h"
#include "TestFiles.h"
#include "viewer/exif/uViewExif.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace ostra {
namespace {

// Records which reader was called and answers with the texts it was given.
struct TFakeExif {
    // Answers the reader's availability check; false makes ReadExifLines call neither reader, not
    // even the raw one.
    bool hasReadParameters = true;
    QString parametersText;
    QString rawText;
    OstraGps gps;
    // Gets "params" or "raw" per call, so tests can check which readers ran and in which order.
    QStringList calls;

    // The three callables capture this, so the fake must outlive the reader. Each reader reports
    // success only for non-empty text, and the parameter reader also copies gps out.
    TExifReader Reader()
    {
        return {[this] { return hasReadParameters; },
                [this](QString &text, const QString &, OstraGps &out) {
                    calls << "params";
                    text = parametersText;
                    out = gps;
                    return !text.isEmpty();
                },
                [this](QString &text, const QString &) {
                    calls << "raw";
                    text = rawText;
                    return !text.isEmpty();
                }};
    }
};

// First row with that name wins; a missing name gives a marker text that no expected value
// matches.
QString Value(const QList<TGridRow> &rows, const QString &name)
{
    for (const TGridRow &row : rows)
        if (row.Name == name) return row.Value;
    return QStringLiteral("<missing>");
}

TEST(ExifLines, SizeTextRules)
{
    const struct {
        uint64_t size;
        const char *text;
    } cases[] = {
        {0, "0.00 MB"},
        {1, "1 Bytes"},
        {500, "500 Bytes"},
        {1024, "1024 Bytes"},
        {1025, "1 KB"},
        {2047, "1 KB"},
        {1048575, "1023 KB"},
        {1048576, "1.00 MB"},
        {5767168, "5.50 MB"},
        // Past 32 bits the size is still the file's size, not its low 32 bits.
        {(uint64_t(1) << 32) + 500, "4096.00 MB"},
        {uint64_t(1) << 32, "4096.00 MB"},
    };
    // The cases trace the rules. Zero is shown in MB. 1 to 1024 is shown in Bytes. 1025 to 1048575
    // is shown as whole KB, truncated, so 2047 gives 1 KB and 1048575 gives 1023 KB. From 1048576
    // on it is MB with two decimals, for example 5767168 / 1048576 = 5.50.
    for (const auto &c : cases) EXPECT_EQ(PropertySizeText(c.size).toStdString(), c.text) << c.size;
}

TEST(ExifLines, SizeRowOfRealFiles)
{
    test::TempFolder dir;
    const struct {
        int size;
        const char *text;
    } cases[] = {{0, "0.00 MB"}, {1024, "1024 Bytes"}, {1025, "1 KB"}, {1048576, "1.00 MB"}};
    for (const auto &c : cases) {
        // The .bmp files hold no real picture, yet the page is still found, so the size row comes
        // from the file's byte count alone.
        const QString path = dir.Write(QStringLiteral("f%1.bmp").arg(c.size), QByteArray(c.size, 'b'));
        TFakeExif fake;
        const TPropertyPage page = BuildPropertyPage(path, 1, 1, fake.Reader());
        ASSERT_TRUE(page.Found);
        EXPECT_EQ(Value(page.Rows, "大小").toStdString(), c.text) << c.size;
    }
}

TEST(ExifLines, PngOf500BytesHasSevenPropertyRowsInOrderAndNoExif)
{
    test::TempFolder dir;
    const QString path = dir.File("小图.png");
    ASSERT_TRUE(test::WritePngOfSize(path, 500));
    ASSERT_EQ(QFileInfo(path).size(), 500);
    const QDateTime written(QDate(2021, 5, 1), QTime(10, 7, 40));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
    }

    TFakeExif fake;
    // This text would show up in the rows if any reader ran; calls staying empty shows that a PNG
    // gets no EXIF read.
    fake.parametersText = "相机制造商=Never";
    const TPropertyPage page = BuildPropertyPage(path, 4000, 3000, fake.Reader());
    ASSERT_TRUE(page.Found);
    EXPECT_TRUE(fake.calls.isEmpty());
    EXPECT_FALSE(page.Gps.HasGps);

    // One blank first row, then the seven named property rows.
    ASSERT_EQ(page.Rows.size(), 8);
    EXPECT_EQ(page.Rows[0], TGridRow{});
    const QStringList names{"文件名", "位置", "类型", "大小", "图像大小", "创建时间", "修改时间"};
    for (int i = 0; i < names.size(); ++i) EXPECT_EQ(page.Rows[i + 1].Name, names[i]);
    EXPECT_EQ(page.Rows[1].Value, "小图.png");
    EXPECT_EQ(page.Rows[2].Value, dir.Path() + "/");
    EXPECT_EQ(page.Rows[3].Value, "PNG 文件");
    EXPECT_EQ(page.Rows[4].Value, "500 Bytes");
    // Image size comes from the width and height passed in, not from the file, joined by an
    // uppercase X.
    EXPECT_EQ(page.Rows[5].Value, "4000X3000");
    // Only the shape is checked, since the creation time is whatever the file system set when the
    // file was written.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(page.Rows[6].Value).hasMatch())
        << page.Rows[6].Value.toStdString();
    EXPECT_EQ(page.Rows[7].Value, "2021-05-01 10:07:40");
}

TEST(ExifLines, MissingFileGivesOneBlankRow)
{
    test::TempFolder dir;
    TFakeExif fake;
    // A missing file, an empty path and a folder each give not-found with a single blank row, and
    // no reader is called.
    for (const QString &file : {dir.File("gone.jpg"), QString(), dir.Path()}) {
        const TPropertyPage page = BuildPropertyPage(file, 1, 1, fake.Reader());
        EXPECT_FALSE(page.Found) << file.toStdString();
        EXPECT_EQ(page.Rows, QList<TGridRow>{TGridRow{}});
    }
    EXPECT_TRUE(fake.calls.isEmpty());
}

TEST(ExifLines, ReaderChosenByFormat)
{
    // Extensions are matched case-insensitively. jpg, jpeg and tif use the parameter reader. An
    // empty TIFF result falls back to raw, but an empty JPEG result does not. Raw extensions such
    // as cr2 go straight to the raw reader. png and gif read nothing.
    const struct {
        const char *name;
        bool hasParameters;
        const char *parameters;
        const char *raw;
        const char *calls;
        const char *text;
    } cases[] = {
        {"a.jpg", true, "相机制造商=J", "相机制造商=R", "params", "相机制造商=J"},
        {"a.JPEG", true, "", "相机制造商=R", "params", ""},
        {"a.tif", true, "相机制造商=T", "相机制造商=R", "params", "相机制造商=T"},
        // A TIFF whose EXIF read gives nothing falls back to the raw reader.
        {"a.tiff", true, "", "相机制造商=R", "params raw", "相机制造商=R"},
        {"a.cr2", true, "相机制造商=J", "相机制造商=R", "raw", "相机制造商=R"},
        {"a.png", true, "相机制造商=J", "相机制造商=R", "", ""},
        {"a.gif", true, "相机制造商=J", "相机制造商=R", "", ""},
        // Without the library's EXIF export nothing is read at all, not even raw.
        {"a.jpg", false, "相机制造商=J", "相机制造商=R", "", ""},
        {"a.tif", false, "", "相机制造商=R", "", ""},
        {"a.nef", false, "", "相机制造商=R", "", ""},
    };
    for (const auto &c : cases) {
        TFakeExif fake;
        fake.hasReadParameters = c.hasParameters;
        fake.parametersText = QString::fromUtf8(c.parameters);
        fake.rawText = QString::fromUtf8(c.raw);
        // Starts as a present position, so the expectation below shows that ReadExifLines resets
        // it even when no reader runs.
        OstraGps gps{true, "1", "2"};
        EXPECT_EQ(ReadExifLines(c.name, fake.Reader(), gps).toStdString(), c.text) << c.name;
        // Joining with spaces also checks the call order, for example "params raw".
        EXPECT_EQ(fake.calls.join(' ').toStdString(), c.calls) << c.name << " " << c.hasParameters;
        EXPECT_FALSE(gps.HasGps) << "the record is cleared before every read";
    }
}

TEST(ExifLines, TiffFallbackReachesTheGridAfterThePropertyRows)
{
    test::TempFolder dir;
    // The default fake's parameter text is empty, so this .tif falls back to the raw reader.
    const QString path = dir.Write("scan.tif", QByteArray("II*\0", 4));
    TFakeExif fake;
    fake.rawText = "相机制造商=RawMaker\r\n相机型号=R1";
    const TPropertyPage page = BuildPropertyPage(path, 10, 20, fake.Reader());
    // Blank row + 7 property rows + 2 raw lines = 10; the raw lines follow the modification time
    // row.
    ASSERT_EQ(page.Rows.size(), 10);
    EXPECT_EQ(page.Rows[7].Name, "修改时间");
    EXPECT_EQ(page.Rows[8], (TGridRow{"相机制造商", "RawMaker"}));
    EXPECT_EQ(page.Rows[9], (TGridRow{"相机型号", "R1"}));
    EXPECT_EQ(Value(page.Rows, "类型"), "TIF 文件");
}

TEST(ExifLines, GridRowsSplitAtTheFirstEquals)
{
    using Rows = QList<TGridRow>;
    // The result always starts with one blank row, and text with fewer than two lines adds nothing
    // to it.
    EXPECT_EQ(SplitGridRows(""), Rows{TGridRow{}});
    // One line is not enough for the grid.
    EXPECT_EQ(SplitGridRows("文件名=a.png"), Rows{TGridRow{}});
    // A trailing CRLF does not start another line, so this is still a single line.
    EXPECT_EQ(SplitGridRows("文件名=a.png\r\n"), Rows{TGridRow{}});
    EXPECT_EQ(SplitGridRows("a=1\r\n图像描述=x=y==z\r\n"),
              (Rows{{}, {"a", "1"}, {"图像描述", "x=y==z"}}));
    // \n, \r and \r\n all end a line. A line with no '=' becomes a name with an empty value, and a
    // leading '=' gives an empty name.
    EXPECT_EQ(SplitGridRows("a=1\nb=\rc\r\n=d"), (Rows{{}, {"a", "1"}, {"b", ""}, {"c", ""}, {"", "d"}}));
    // Empty lines inside the text stay rows.
    EXPECT_EQ(SplitGridRows("a=1\r\n\r\nb=2"), (Rows{{}, {"a", "1"}, {}, {"b", "2"}}));
}

TEST(ExifLines, MapAddressForAPlainPosition)
{
    // The two values are joined with ",+" and passed through unchanged, sign included.
    EXPECT_EQ(GpsMapAddress({true, "31.230416", "-121.473701"}),
              "https://maps.google.com/maps?q=31.230416,+-121.473701&spn=0.0,0.0&t=h");
    EXPECT_EQ(GpsMapAddress({true, "-90", "180.000000"}),
              "https://maps.google.com/maps?q=-90,+180.000000&spn=0.0,0.0&t=h");
    // A leading plus would read as a space in a query: it goes encoded.
    EXPECT_EQ(GpsMapAddress({true, "+0.5", "0"}), "https://maps.google.com/maps?q=%2B0.5,+0&spn=0.0,0.0&t=h");
    // No position means no address, whatever the texts hold.
    EXPECT_EQ(GpsMapAddress({false, "31.230416", "-121.473701"}), "");
}

TEST(ExifLines, CraftedPositionsGiveNoAddress)
{
    const std::string longNumber(5000, '1');
    const std::pair<std::string, std::string> cases[] = {
        {"north", "121.5"},
        {"31.2\"", "121.5"},
        {"31.2'", "121.5"},
        {"31.2", "121.5\" onclick=\"x"},
        {"31.2&t=k", "121.5"},
        {"31.2", "121.5#frag"},
        {"31.2", "121.5/../../x"},
        {"31.2 ", "121.5"},
        {" 31.2", "121.5"},
        {"31.2\n", "121.5"},
        {std::string("31.2\0x", 6), "121.5"},
        {longNumber, "121.5"},
        {"0." + longNumber, "121.5"},
        {"31.2", "121.5" + std::string(100, '0')},
        {"", "121.5"},
        {"31.2", ""},
        {"-", "1"},
        {"+", "1"},
        {".5", "1"},
        {"5.", "1"},
        {"1.2.3", "1"},
        {"--1", "1"},
        {"1e1", "1"},
        {"0x1A", "1"},
        {"NaN", "1"},
        {"inf", "1"},
        {"３１.２", "1"}, // full-width digits
        {"90.000001", "0"},
        {"-91", "0"},
        {"0", "180.5"},
        {"0", "-181"},
    };
    // Each case is rejected. An address needs an optional sign, digits, and at most one dot with
    // digits on both sides, of modest length and in range (|lat| ≤ 90, |lon| ≤ 180). Spaces,
    // quotes, query characters, exponents, hex and full-width digits all fail.
    for (const auto &[lat, lon] : cases)
        EXPECT_EQ(GpsMapAddress({true, lat, lon}), "") << lat.substr(0, 40) << " / " << lon.substr(0, 40);
}

} // namespace
} // namespace ostra
