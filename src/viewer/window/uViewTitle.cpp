/*
 * Turns the current file's path, list position, size and modification time into the short texts
 * the main window shows, and places the counter overlay, its label and the two arrows inside a
 * given box. Every function takes plain values and returns a string or a QRect and keeps no state;
 * WindowCaption builds on TitleName, and ReadFileDateSize reads a QFileInfo and feeds FileDateText
 * and FileSizeText.
 */
#include "viewer/window/uViewTitle.h"

#include <QFileInfo>

namespace ostra {

QString TitleName(const QString &path)
{
    // With no slash lastIndexOf gives -1, so the whole path is taken as the name.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.size() <= 65) return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot >= 0 ? name.mid(dot) : QString();
    // A 70-character name ending ".jpeg" becomes its first 60 characters, "..", and ".jpeg", 67 in
    // all; with no dot the extension is empty and the result is 62 characters.
    return name.left(60) + QStringLiteral("..") + ext;
}

QString WindowCaption(const QString &currentFile)
{
    if (currentFile.isEmpty()) return kDisplayName;
    return TitleName(currentFile) + QStringLiteral(" - ") + kDisplayName;
}

QString CounterText(int index, int count)
{
    if (count <= 0) return QStringLiteral(" 0 / 0 ");
    return QStringLiteral(" %1 / %2 ").arg(index + 1).arg(count);
}

namespace {

QString WithThousands(int64_t n)
{
    QString digits = QString::number(n);
    // Commas go in from the right every three digits, and an insert at i leaves the positions left
    // of i unchanged, so "1023" becomes "1,023".
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
    return digits;
}

} // namespace

QString FileSizeText(int64_t size)
{
    // The whole size: a file of 4 GB or more must not show the size of its low 32 bits.
    if (size < 1024) return QStringLiteral("1 KB");
    // 5000 bytes give "4.9 KB", 204800 give "200 KB" on the next line, and 1048576 give "1.00 MB".
    if (size < 102400) return QString::asprintf("%.1f KB", double(size) / 1024.0);
    if (size < 1048576) return WithThousands(size / 1024) + QStringLiteral(" KB");
    return QString::asprintf("%.2f MB", double(size) / 1048576.0);
}

QString FileDateText(const QDateTime &lastWrite)
{
    return lastWrite.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

bool ReadFileDateSize(const QString &path, QString &dateText, QString &sizeText)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) return false;
    dateText = FileDateText(info.lastModified());
    sizeText = FileSizeText(info.size());
    return true;
}

QRect CounterOverlayRect(const QSize &box, const QSize &overlay, int bottomReserve)
{
    const int left = (box.width() - overlay.width()) / 2;
    // Box 800 x 600, overlay 200 x 40, no reserve: left 300 and top 559, so the overlay's last row
    // is 598, one above the box's last row.
    const int top = box.height() - bottomReserve - 1 - overlay.height();
    return {left, top, overlay.width(), overlay.height()};
}

QRect CounterLabelRect(const QRect &overlay, int labelHeight)
{
    return {overlay.left(), overlay.top() + 5, overlay.width(), labelHeight};
}

// The height the pointer's arrows use too ((h - 100) / 2, not centred), so that an arrow does
// not jump between a layout and the next mouse move.
static int ArrowTop(const QSize &box) { return (box.height() - 100) / 2; }

QRect LeftArrowRect(const QSize &box) { return {20, ArrowTop(box), kArrowSize, kArrowSize}; }

QRect RightArrowRect(const QSize &box)
{
    return {box.width() - kArrowSize - 20, ArrowTop(box), kArrowSize, kArrowSize};
}

} // namespace ostra
