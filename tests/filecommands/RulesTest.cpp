// The rules of the file commands that need no window.
#include "viewer/commands/uViewCommandsRules.h"

#include <QDateTime>
#include <gtest/gtest.h>

// QString lives in the global namespace, so gtest finds this overload by argument lookup and
// failure output shows the text itself.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace ostra {
namespace {

TEST(SaveQuality, PerFormatTablesAndPassThrough)
{
    struct Case {
        const char *target;
        int quality;
        std::optional<int> expected;
    };
    // jpg/jpeg, png and tif/tiff each map positions 0–4 through their own table, and 5 maps to a
    // value at least as good as position 4. Any other position is read as 3: jpg 7 gives 85, the
    // same as jpg 3. Other writable types pass the setting through unchanged, even when out of
    // range, such as ppm 7. Unknown types and names without an extension give no value.
    const Case cases[] = {
        {"a.jpg", 4, 95}, {"a.png", 4, 1}, {"a.tif", 4, 0},   // the top of each table
        {"a.jpeg", 0, 50}, {"a.png", 0, 9}, {"a.tiff", 0, 1},
        {"a.jpg", 3, 85}, {"a.png", 2, 6}, {"a.tif", 1, 2},
        {"a.jpg", 7, 85}, {"a.png", -1, 4}, {"a.tif", 6, 5},  // out of range counts as 3
        {"a.jpg", 5, 100}, {"a.png", 5, 1}, {"a.tif", 5, 0},  // "最佳" saves at least as well as 4
        {"a.bmp", 4, 4}, {"a.gif", 0, 0}, {"a.ppm", 7, 7},    // the setting itself
        {"a.ico", 2, 2}, {"a.wmf", 1, 1},
        {"a.psd", 3, std::nullopt}, {"a.nef", 3, std::nullopt}, {"noext", 3, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SaveQualityValue(QString::fromLatin1(c.target), c.quality), c.expected) << c.target << " " << c.quality;
}

TEST(SaveTypes, ExtensionOfTheChosenTypeUnlessItsOwnBelongs)
{
    struct Case {
        const char *name;
        int type;
        const char *expected;
    };
    // An extension that belongs to the type is kept, as with .JPEG, .jfif, .tiff and .dib.
    // Otherwise only the last extension after the final slash is replaced, or one is appended:
    // a.tar.gz becomes a.tar.gif and /d.v1/photo becomes /d.v1/photo.bmp.
    const Case cases[] = {
        {"/d/photo.png", 2, "/d/photo.jpg"},
        {"/d/photo.JPEG", 2, "/d/photo.JPEG"},
        {"/d/photo.jfif", 2, "/d/photo.jfif"},
        {"/d/photo", 7, "/d/photo.png"},
        {"/d.v1/photo", 1, "/d.v1/photo.bmp"}, // a dot in the folder is not an extension
        {"/d/a.tiff", 4, "/d/a.tiff"},
        {"/d/a.dib", 1, "/d/a.dib"},
        {"/d/a.ppm", 8, "/d/a.pbm"}, // one format code, three types: the extension decides
        {"/d/a.pgm", 9, "/d/a.pgm"},
        {"/d/a.emf", 12, "/d/a.wmf"},
        {"/d/a.tar.gz", 3, "/d/a.tar.gif"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ApplySaveTypeExtension(QString::fromUtf8(c.name), c.type), QString::fromUtf8(c.expected))
            << c.name << " type " << c.type;
}

TEST(SaveTypes, PreselectionAndTypeChange)
{
    struct Case {
        const char *name;
        int type;
    };
    // Extensions match regardless of case, as .JPE does. Unknown extensions and names without one
    // fall back to type 2.
    const Case cases[] = {{"a.bmp", 1}, {"a.JPE", 2}, {"a.gif", 3}, {"a.fax", 4}, {"a.targa", 5}, {"a.pcx", 6},
                          {"a.png", 7}, {"a.pbm", 8}, {"a.pgm", 9}, {"a.ppm", 10}, {"a.emf", 11}, {"a.wmf", 12},
                          {"a.psd", 2}, {"a.ico", 2}, {"a", 2}};
    for (const Case &c : cases) EXPECT_EQ(SaveTypeForName(QString::fromLatin1(c.name)), c.type) << c.name;

    // A type change always puts the new type's extension on the name.
    EXPECT_EQ(NameForSaveType(QStringLiteral("/d/photo.jpeg"), 7), QStringLiteral("/d/photo.png"));
    // Unlike ApplySaveTypeExtension, the type's own extension always replaces the old one, so
    // .jpeg becomes .jpg even for type 2.
    EXPECT_EQ(NameForSaveType(QStringLiteral("/d/photo.jpeg"), 2), QStringLiteral("/d/photo.jpg"));
    EXPECT_EQ(NameForSaveType(QStringLiteral("/d/photo"), 10), QStringLiteral("/d/photo.ppm"));
}

TEST(ExifFileDate, OneTwoSecondStepTowardsTheNearerMinute)
{
    struct Case {
        int second;
        int expected;
    };
    // Seconds 30 and above step back two, and seconds below 30 step forward two: 30 gives 28, 29
    // gives 31, 0 gives 2 and 59 gives 57.
    const Case cases[] = {{40, 38}, {20, 22}, {30, 28}, {29, 31}, {0, 2}, {59, 57}};
    for (const Case &c : cases) {
        const QDateTime at(QDate(2023, 5, 6), QTime(10, 0, c.second), Qt::LocalTime);
        struct timespec ts {};
        ts.tv_sec = at.toSecsSinceEpoch();
        // A nonzero fraction checks that only whole seconds move.
        ts.tv_nsec = 250000000;
        const struct timespec shifted = ShiftedExifFileTime(ts);
        EXPECT_EQ(QDateTime::fromSecsSinceEpoch(shifted.tv_sec, Qt::LocalTime).time(), QTime(10, 0, c.expected))
            << c.second;
        EXPECT_EQ(shifted.tv_nsec, ts.tv_nsec);
    }
}

TEST(Wallpaper, SizesForCentreTileAndStretch)
{
    struct Case {
        QSize screen, picture;
        int style;
        QSize expected;
    };
    // Styles 0 and 1 fit the picture inside the screen without enlarging: 4000 × 3000 scales by
    // min(1920/4000, 1080/3000) = 0.36 to 1440 × 1080. Style 2 scales to the screen width: 4000 ×
    // 3000 scales by 0.48 to 1920 × 1440, and 1000 × 3000 scales by 1.92 to 1920 × 5760. On a 4 ×
    // 4 screen, 8 × 5 scales by 0.5 to 4 × 2.5, which rounds to 2.
    const Case cases[] = {
        {{1920, 1080}, {4000, 3000}, 0, {1440, 1080}},
        {{1920, 1080}, {4000, 3000}, 1, {1440, 1080}},
        {{1920, 1080}, {4000, 3000}, 2, {1920, 1440}},
        {{1920, 1080}, {800, 600}, 0, {800, 600}},     // never enlarged for centre and tile
        {{1920, 1080}, {800, 600}, 2, {1920, 1440}},   // stretch enlarges
        {{1920, 1080}, {4000, 1000}, 0, {1920, 480}},  // wider than the screen
        {{1920, 1080}, {1000, 3000}, 2, {1920, 5760}},
        {{4, 4}, {8, 5}, 0, {4, 2}},                   // 2.5 rounds to even
        {{1920, 1080}, {0, 0}, 0, {0, 0}},
        {{1920, 1080}, {0, 0}, 2, {0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WallpaperSize(c.screen, c.picture, c.style), c.expected)
            << c.picture.width() << "x" << c.picture.height() << " style " << c.style;
}

TEST(RetriedDelete, FiveTriesWithPausesBetween)
{
    int tries = 0, pauses = 0;
    // The comma operator counts the try and then returns false. Five failures give five tries but
    // only four pauses, because no pause follows the last try.
    EXPECT_FALSE(RetryFileOperation([&] { return ++tries, false; }, 5, [&] { ++pauses; }));
    EXPECT_EQ(tries, 5);
    EXPECT_EQ(pauses, 4);

    tries = pauses = 0;
    // It stops at the first success: success on try 3 means 3 tries and 2 pauses.
    EXPECT_TRUE(RetryFileOperation([&] { return ++tries == 3; }, 5, [&] { ++pauses; }));
    EXPECT_EQ(tries, 3);
    EXPECT_EQ(pauses, 2);
}

TEST(About, LinesFromTheVersion)
{
    // Four CRLF-separated lines: the title, 47 dashes, the version shortened to major.minor with
    // the full string as the build, and the rights holder.
    const QStringList lines = AboutText("2.1.0.57").split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.at(0), QStringLiteral("       Ostra看图"));
    EXPECT_EQ(lines.at(1), QString(47, QLatin1Char('-')));
    EXPECT_EQ(lines.at(2), QStringLiteral("版本: V2.1   Build: 2.1.0.57"));
    EXPECT_EQ(lines.at(3), kRightsHolder);
}

} // namespace
} // namespace ostra
