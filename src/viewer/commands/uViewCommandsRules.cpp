/*
 * Holds pure helper functions for the file commands, which keep no state between calls. A fixed
 * table of twelve save types links the save dialog's filter indices 1..12 to extensions and format
 * codes; the extension helpers split a name at its last dot after the last slash. Further helpers
 * map a quality bar position to a codec value, shift a file time by two seconds, size a wallpaper,
 * retry an operation and build the about text.
 */
#include "viewer/commands/uViewCommandsRules.h"
#include "OstraFormats.h"

#include "codec/uQuellMirelLibBitmap.h"
#include "common/uQuellMirelLib.h"
#include "viewer/window/uViewTitle.h"

#include <QDateTime>
#include <QStringList>
#include <array>

namespace ostra {

namespace {

struct TSaveType {
    const char *Extension;
    // An entry's format code is matched against GetImageFormat; code 0 makes the lowercased
    // extension the match instead.
    int Format; // 0: the extension itself decides (PBM, PGM, PPM share one format code)
};

// Filter index n is entry n-1, so index 2 (kDefaultSaveType) is ".jpg".
constexpr std::array<TSaveType, kSaveTypeCount> kSaveTypes{{
    {".bmp", imfBmp},
    {".jpg", imfJpeg},
    {".gif", imfGif},
    {".tif", imfTiff},
    {".tga", imfTga},
    {".pcx", imfPcx},
    {".png", imfPng},
    {".pbm", 0},
    {".pgm", 0},
    {".ppm", 0},
    {".emf", imfEmf},
    {".wmf", imfWmf},
}};

bool ValidType(int filterIndex) { return filterIndex >= 1 && filterIndex <= kSaveTypeCount; }

// The index just after the last slash; 0 for a name with no folder part.
qsizetype NameStart(const QString &fileName) { return fileName.lastIndexOf(QLatin1Char('/')) + 1; }

} // namespace

std::optional<int> SaveQualityValue(const QString &target, int quality)
{
    // Position 5 ("最佳") is the dialog's last bar position; older settings only hold 0..4, which
    // keep their values. It must never save worse than 4: JPEG at 100, the others lossless.
    static constexpr int kJpeg[kSaveQualityLevels] = {50, 65, 75, 85, 95, 100};
    static constexpr int kPng[kSaveQualityLevels] = {9, 7, 6, 4, 1, 1};
    static constexpr int kTiff[kSaveQualityLevels] = {1, 2, 4, 5, 0, 0};
    // Positions outside 0..5 fall back to 3: quality 7 for a JPEG target gives 85.
    const int q = quality >= 0 && quality < kSaveQualityLevels ? quality : 3;
    switch (GetImageFormat(target)) {
    case imfJpeg: return kJpeg[q];
    case imfPng: return kPng[q];
    case imfTiff: return kTiff[q];
    case imfBmp:
    case imfGif:
    case imfTga:
    case imfPcx:
    case imfPnm:
    case imfWmf:
    case imfEmf:
    // These formats get the quality argument itself, not the table value.
    case imfIco: return quality;
    default: break;
    }
    // Any other format the codec can write gets 85; unwritable ones give nothing.
    if (CanSaveFormat(target)) return 85;
    return std::nullopt;
}

QString SaveTypeExtension(int filterIndex)
{
    if (!ValidType(filterIndex)) return {};
    return QString::fromLatin1(kSaveTypes[filterIndex - 1].Extension);
}

QString FileExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot inside the folder part, or none at all, means no extension: "/a.b/c" gives empty,
    // "/x/p.jpg" gives ".jpg". A name starting with a dot, such as ".hidden", counts wholly as
    // extension.
    if (dot < NameStart(fileName)) return {};
    return fileName.mid(dot);
}

QString WithoutExtension(const QString &fileName)
{
    const QString ext = FileExtension(fileName);
    return fileName.left(fileName.size() - ext.size());
}

int SaveTypeForName(const QString &fileName)
{
    const QString ext = FileExtension(fileName).toLower();
    const int format = GetImageFormat(fileName);
    for (int i = 0; i < kSaveTypeCount; ++i) {
        const TSaveType &t = kSaveTypes[i];
        // The first matching entry wins, so "a.PGM" reaches the ninth entry through its lowercased
        // extension unless an earlier entry's format code matched.
        if (t.Format == 0 ? ext == QLatin1String(t.Extension) : format == t.Format) return i + 1;
    }
    return kDefaultSaveType;
}

bool ExtensionBelongsToType(const QString &fileName, int filterIndex)
{
    if (!ValidType(filterIndex)) return false;
    const TSaveType &t = kSaveTypes[filterIndex - 1];
    if (t.Format == 0) return FileExtension(fileName).toLower() == QLatin1String(t.Extension);
    return GetImageFormat(fileName) == t.Format;
}

QString ApplySaveTypeExtension(const QString &fileName, int filterIndex)
{
    // Keeps a name whose extension already fits the type; "pic" with index 7 becomes "pic.png".
    if (!ValidType(filterIndex) || ExtensionBelongsToType(fileName, filterIndex)) return fileName;
    return WithoutExtension(fileName) + SaveTypeExtension(filterIndex);
}

QString NameForSaveType(const QString &fileName, int filterIndex)
{
    if (!ValidType(filterIndex)) return fileName;
    // Unlike ApplySaveTypeExtension, this always replaces the extension, even one that already
    // fits.
    return WithoutExtension(fileName) + SaveTypeExtension(filterIndex);
}

struct timespec ShiftedExifFileTime(const struct timespec &modified)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(modified.tv_sec, Qt::LocalTime);
    struct timespec shifted = modified;
    // The step never crosses a minute: 12:00:45 becomes 12:00:43, 12:00:10 becomes 12:00:12,
    // 12:00:30 becomes 12:00:28. tv_nsec is copied unchanged.
    shifted.tv_sec += local.time().second() >= 30 ? -2 : 2;
    return shifted;
}

QSize WallpaperSize(QSize screen, QSize picture, int style)
{
    int w = 0, h = 0;
    // Only style 2 covers the screen; every other style value fits inside it.
    const bool ok = style == 2 ? CoverBox(picture, screen.width(), screen.height(), w, h)
                               : FitInsideBox(picture, screen.width(), screen.height(), w, h);
    // A failed box calculation or a picture of zero width gives 0 x 0, which callers treat as no
    // target size.
    if (!ok || picture.width() <= 0) return QSize(0, 0);
    return QSize(w, h);
}

bool RetryFileOperation(const std::function<bool()> &attempt, int tries, const std::function<void()> &pause)
{
    // Pauses come only between tries: five failed attempts run pause four times, and tries of 0 or
    // less return false without calling attempt.
    for (int i = 0; i < tries; ++i) {
        if (i > 0 && pause) pause();
        if (attempt()) return true;
    }
    return false;
}

QString AboutText(const std::string &version)
{
    const QString full = QString::fromStdString(version);
    const QStringList parts = full.split(QLatin1Char('.'));
    const QString shortVersion = parts.size() >= 2 ? parts.at(0) + QLatin1Char('.') + parts.at(1) : full;
    QStringList lines;
    lines << QString(7, QLatin1Char(' ')) + kDisplayName;
    lines << QString(47, QLatin1Char('-'));
    lines << QStringLiteral("版本: V") + shortVersion + QStringLiteral("   Build: ") + full;
    lines << kRightsHolder;
    // Lines are joined with CR LF, in this order: an indented display name, a 47-dash rule, the
    // version line and the rights holder.
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace ostra
