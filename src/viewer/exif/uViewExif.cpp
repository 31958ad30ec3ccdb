/*
 * Turns a picture file into the name/value rows of a properties grid, and its GPS position into a
 * map address. BuildPropertyPage joins the file's basic properties with EXIF lines read through a
 * TExifReader of function pointers, which FromCodec fills from the codec. SplitGridRows then cuts
 * the whole text into pairs at the first "=". GpsMapAddress builds a query address only for
 * coordinates that pass a strict decimal check.
 */
#include "viewer/exif/uViewExif.h"
#include "OstraFormats.h"

#include "common/uQuellMirelLib.h"

#include <QFileInfo>
#include <QUrl>

namespace ostra {

namespace {


// Any host that takes "q" on its "/maps" page and shows a satellite view for "t=h".
constexpr char kMapQueryPage[] = "https://maps.google.com/maps?";
// Coordinate strings longer than this are rejected before any parsing.
constexpr size_t kMaxCoordinateLength = 24;

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

QString PropertySizeText(uint64_t fileSize)
{
    // Example: 1024 shows as "1024 Bytes", 1536 as "1 KB" (integer division) and 3145728 as "3.00
    // MB"; 0 falls through to "0.00 MB".
    if (fileSize >= 1 && fileSize <= 1024) return QStringLiteral("%1 Bytes").arg(fileSize);
    if (fileSize >= 1025 && fileSize <= 1048575) return QStringLiteral("%1 KB").arg(fileSize / 1024);
    return QStringLiteral("%1 MB").arg(double(fileSize) / 1048576.0, 0, 'f', 2);
}

QString PropertyTimeText(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString BuildPropertiesText(const QString &file, int width, int height)
{
    const QFileInfo info(file);
    // An empty name, a missing file or a folder gives an empty text, which BuildPropertyPage
    // treats as not found.
    if (file.isEmpty() || !info.exists() || info.isDir()) return {};
    // Not every file system records a birth time; the last write is then the oldest time known.
    QDateTime created = info.birthTime();
    if (!created.isValid()) created = info.lastModified();
    // A slash is appended only when the path lacks one, so the root folder does not end in two.
    const QString folder = info.absolutePath().endsWith(QLatin1Char('/')) ? info.absolutePath()
                                                                          : info.absolutePath() + QLatin1Char('/');
    const QStringList lines{
        QStringLiteral("文件名=") + info.fileName(),
        QStringLiteral("位置=") + folder,
        QStringLiteral("类型=") + info.suffix().toUpper() + QStringLiteral(" 文件"),
        QStringLiteral("大小=") + PropertySizeText(uint64_t(info.size())),
        QStringLiteral("图像大小=") + QStringLiteral("%1X%2").arg(width).arg(height),
        QStringLiteral("创建时间=") + PropertyTimeText(created),
        QStringLiteral("修改时间=") + PropertyTimeText(info.lastModified()),
    };
    return lines.join(kCrLf);
}

TExifReader TExifReader::FromCodec()
{
    return {&OstraHasReadParametersOfEXIF, &OstraReadParametersOfEXIF, &OstraGetRawExifInfo};
}

QString ReadExifLines(const QString &file, const TExifReader &reader, OstraGps &gps)
{
    // gps is reset first, so it is empty whenever no EXIF parameters are read.
    gps = OstraGps{};
    QString text;
    // A reader with no availability check, or whose check fails, yields an empty text; either of
    // the other two pointers may be null and is then skipped.
    if (!reader.HasReadParameters || !reader.HasReadParameters()) return text;
    const auto readParameters = [&] {
        if (reader.ReadParameters) reader.ReadParameters(text, file, gps);
    };
    const auto readRaw = [&] {
        if (reader.GetRawExifInfo) reader.GetRawExifInfo(text, file);
    };
    switch (GetImageFormat(file)) {
    case imfJpeg:
        readParameters();
        break;
    // TIFF tries the parsed parameters first and falls back to the raw dump only when they
    // produced nothing.
    case imfTiff:
        readParameters();
        if (text.isEmpty()) readRaw();
        break;
    case imfRaw:
        readRaw();
        break;
    // Other formats give no EXIF lines.
    default:
        break;
    }
    return text;
}

QList<TGridRow> SplitGridRows(const QString &text)
{
    QString normalized = text;
    // Every line-end style becomes \n; replacing CRLF first keeps each pair from turning into two
    // breaks.
    normalized.replace(kCrLf, QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normalized.split(QLatin1Char('\n'));
    // split leaves an empty last item after a trailing newline, and a single empty item for empty
    // text; both are dropped.
    if (normalized.isEmpty() || normalized.endsWith(QLatin1Char('\n'))) lines.removeLast();

    // Row 0 is always an empty pair, and fewer than two lines give only that row.
    QList<TGridRow> rows{TGridRow{}};
    if (lines.size() < 2) return rows;
    rows.reserve(lines.size() + 1);
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without "=" become names with empty values; a value may itself contain "=", since
        // only the first one splits.
        if (eq < 0)
            rows.append({line, QString()});
        else
            rows.append({line.left(eq), line.mid(eq + 1)});
    }
    return rows;
}

TPropertyPage BuildPropertyPage(const QString &file, int width, int height, const TExifReader &reader)
{
    TPropertyPage page;
    const QString properties = BuildPropertiesText(file, width, height);
    // Not found: Found stays false and the page holds only the empty first row.
    if (properties.isEmpty()) {
        page.Rows = {TGridRow{}};
        return page;
    }
    page.Found = true;
    const QString exif = ReadExifLines(file, reader, page.Gps);
    // An empty EXIF text leaves a trailing CRLF, which SplitGridRows drops.
    page.Rows = SplitGridRows(properties + kCrLf + exif);
    return page;
}

bool IsPlainDecimalInRange(const std::string &text, double limit)
{
    // Accepts only an optional sign, digits, and optionally a point followed by digits: no
    // exponent, spaces or bare point.
    if (text.empty() || text.size() > kMaxCoordinateLength) return false;
    size_t i = 0;
    if (text[i] == '-' || text[i] == '+') ++i;
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (digits == 0) return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        size_t fraction = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++fraction;
        if (fraction == 0) return false;
    }
    if (i != text.size()) return false;
    // Parsed by hand: the locale's decimal point plays no part, and the sign is dropped because
    // the range is symmetric.
    double value = 0, scale = 0;
    // Example: "-12.5" gives 12.5 (the sign skipped), which passes for a limit of 90.
    for (char c : text) {
        if (c == '.') scale = 1;
        else if (c >= '0' && c <= '9') {
            if (scale > 0) scale /= 10, value += (c - '0') * scale;
            else value = value * 10 + (c - '0');
        }
    }
    return value <= limit;
}

std::string GpsMapAddress(const OstraGps &gps)
{
    if (!gps.HasGps) return {};
    // Latitude must be at most 90 and longitude at most 180 in magnitude; either failing gives no
    // address.
    if (!IsPlainDecimalInRange(gps.Latitude, 90.0) || !IsPlainDecimalInRange(gps.Longitude, 180.0)) return {};
    // Percent-encoding leaves digits, "." and "-" as they are but encodes "+" as %2B.
    const QByteArray lat = QUrl::toPercentEncoding(QString::fromStdString(gps.Latitude));
    const QByteArray lon = QUrl::toPercentEncoding(QString::fromStdString(gps.Longitude));
    // The ",+" between the two values is written unencoded into the query.
    return std::string(kMapQueryPage) + "q=" + lat.toStdString() + ",+" + lon.toStdString() +
           "&spn=0.0,0.0&t=h";
}

} // namespace ostra
