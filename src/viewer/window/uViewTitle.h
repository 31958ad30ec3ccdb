// The texts the main window shows about the current picture (caption, counter, date and size) and
// where the counter overlay and the arrows sit. Plain functions, so they are checked without a
// window.
#pragma once
#include <QDateTime>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>

namespace ostra {

inline const QString kDisplayName = QStringLiteral("Ostra看图");

// The file-name part of a path; longer than 65 characters: its first 60, "..", and its extension
// (with the dot).
QString TitleName(const QString &path);
// "name - Ostra看图"; the display name alone when there is no file.
QString WindowCaption(const QString &currentFile);
// " %d / %d " with index + 1 and the count, or " 0 / 0 " for an empty list.
QString CounterText(int index, int count);

// Below 1024 bytes "1 KB"; up to 102399 "%.1f KB"; up to 1048575 whole KB with thousands
// separators; from 1048576 "%.2f MB".
QString FileSizeText(int64_t size);
// "yyyy-mm-dd hh:nn:ss", local time.
QString FileDateText(const QDateTime &lastWrite);
// Both texts of an existing file; false (texts untouched) when it cannot be found.
bool ReadFileDateSize(const QString &path, QString &dateText, QString &sizeText);

// The counter overlay: centred horizontally in a box of `box`, its bottom 1 pixel above the
// box's bottom less `bottomReserve` (the banner in full screen).
QRect CounterOverlayRect(const QSize &box, const QSize &overlay, int bottomReserve);
// The label sits 5 pixels below the overlay's top, as wide as the overlay.
QRect CounterLabelRect(const QRect &overlay, int labelHeight);

inline constexpr int kArrowSize = 77;
// The arrows: 20 pixels in from either side, centred vertically.
QRect LeftArrowRect(const QSize &box);
QRect RightArrowRect(const QSize &box);

} // namespace ostra
