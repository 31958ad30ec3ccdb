// The content of the properties panel: the file's own lines, the EXIF lines the codec library
// reads, the split into grid rows, and the map address of a GPS position. Plain functions, so the
// rules can be checked without a window.
#pragma once
#include "codec/uOstraLoadImageDll.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

namespace ostra {

// "%d Bytes" up to 1024, "%d KB" (whole kilobytes) below 1048576, "%.2f MB" for 0 and above.
// The whole 64-bit size is used: a file of 4 GiB + 500 bytes is not "500 Bytes".
QString PropertySizeText(uint64_t fileSize);
// Local time as "yyyy-mm-dd hh:nn:ss".
QString PropertyTimeText(const QDateTime &time);

// The seven property lines, CR LF between them: 文件名, 位置, 类型, 大小, 图像大小, 创建时间,
// 修改时间. width and height are the picture's stored size as the decoder reported it. Empty when
// the file is not found.
QString BuildPropertiesText(const QString &file, int width, int height);

// Where the EXIF lines come from; the codec binding by default, fakes in tests.
struct TExifReader {
    std::function<bool()> HasReadParameters;
    std::function<bool(QString &text, const QString &file, OstraGps &gps)> ReadParameters;
    std::function<bool(QString &text, const QString &file)> GetRawExifInfo;

    static TExifReader FromCodec();
};

// The EXIF lines of a file by its format code: JPEG (3) through ReadParameters, TIFF (7) through
// ReadParameters and, when that gives no text, GetRawExifInfo, camera raw (12) through
// GetRawExifInfo; nothing for other codes or when the library lacks ReadParameters. gps is
// cleared first and filled only by ReadParameters.
QString ReadExifLines(const QString &file, const TExifReader &reader, OstraGps &gps);

struct TGridRow {
    QString Name;  // column 0: text before the first "="
    QString Value; // column 1: everything after it
    bool operator==(const TGridRow &) const = default;
};

// Rows of the grid for a text of lines (CR LF, CR or LF; a final break adds no line). Row 0 is
// always blank; with fewer than 2 lines it is the only row.
QList<TGridRow> SplitGridRows(const QString &text);

// What a refresh shows.
struct TPropertyPage {
    bool Found = false;    // false: the file is gone, the grid is emptied and PanelGPS kept
    QList<TGridRow> Rows;  // row 0 blank
    OstraGps Gps;          // meaningful only when Found
};
TPropertyPage BuildPropertyPage(const QString &file, int width, int height, const TExifReader &reader);

// A plain decimal number ("-31.230416"; optional sign, digits, optional fraction, at most 24
// characters) whose value lies within [-limit, limit].
bool IsPlainDecimalInRange(const std::string &text, double limit);
// The map address for a GPS position; empty when there is none or when either value is not a
// plain decimal number in range, so a crafted EXIF value never reaches the browser.
std::string GpsMapAddress(const OstraGps &gps);

} // namespace ostra
