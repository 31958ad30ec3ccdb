#include "viewer/window/uViewListFile.h"

#include "settings/rkQuickIniText.h"

#include <QFile>

namespace ostra {

namespace {

// The value of a parameter line: the text after the first "=" (the whole line when there is
// none, which is then not a number).
QString ParamValue(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return (eq < 0 ? line : line.mid(eq + 1)).trimmed();
}

} // namespace

TListFile ParseListFile(QStringList lines)
{
    TListFile out;

    // Skip the head up to and including "[files]".
    qsizetype first = 0;
    bool sawFiles = false;
    while (first < lines.size() && !sawFiles) {
        sawFiles = quickini::Trim(lines.at(first)) == QLatin1String("[files]");
        ++first;
    }
    lines.erase(lines.begin(), lines.begin() + first);

    // Parameters, read from the bottom until the "[param]" line has been removed.
    while (!lines.isEmpty()) {
        const QString line = lines.takeLast();
        if (line.contains(QLatin1String("current"))) {
            bool ok = false;
            const int v = ParamValue(line).toInt(&ok, 10);
            out.FileIndex = ok ? v : -1;
        } else if (line.contains(QLatin1String("handle"))) {
            bool ok = false;
            const qlonglong v = ParamValue(line).toLongLong(&ok, 10);
            out.HostWindow = ok ? static_cast<uint32_t>(static_cast<qulonglong>(v) & 0xFFFFFFFFu) : 0;
        }
        if (quickini::Trim(line) == QLatin1String("[param]")) break;
    }

    while (!lines.isEmpty() && quickini::Trim(lines.last()).isEmpty()) lines.removeLast();

    out.Valid = out.FileIndex >= 0 && out.HostWindow != 0 && !lines.isEmpty();
    if (out.Valid) out.Files = lines;
    return out;
}

QStringList LoadListFileLines(const QString &path)
{
    // A list of names is small; anything this large is not one.
    constexpr qint64 kMaxListFileBytes = 64 * 1024 * 1024;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxListFileBytes) return {};
    return quickini::SplitLines(quickini::DecodeText(f.readAll()));
}

TListFile ReadListFile(const QString &path) { return ParseListFile(LoadListFileLines(path)); }

} // namespace ostra
