/*
 * Reads and edits mimeapps.list and desktop-entry text as strings, and builds the viewer's desktop
 * entry and shared-mime-info package. The readers and SetMimeAppsDefault share one view of the
 * text: lines split at LF, a group starts at any trimmed line beginning with "[", and an entry is
 * whatever SplitEntry accepts.
 */
#include "shell/DesktopMimeApps.h"

namespace ostra {

namespace {

const QString kDefaultSection = QStringLiteral("[Default Applications]");

bool IsHeader(const QString &line)
{
    return line.trimmed().startsWith(QLatin1Char('['));
}

// "key=value" or "key = value"; false for other lines.
bool SplitEntry(const QString &line, QString &key, QString &value)
{
    // eq <= 0 rejects lines without "=" and lines beginning with it; comments are skipped even
    // when they hold "=". Only the first "=" splits, so a value may contain more.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0 || line.trimmed().startsWith(QLatin1Char('#'))) return false;
    key = line.left(eq).trimmed();
    value = line.mid(eq + 1).trimmed();
    return true;
}

QString XmlEscape(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

QString DesktopFileId()
{
    return QString::fromLatin1(kDesktopAppId) + QStringLiteral(".desktop");
}

// A trailing CR is removed by trimmed(). The first non-empty item of the ";" list is returned:
// "image/png=a.desktop;b.desktop;" gives "a.desktop".
QString MimeAppsDefault(const QString &text, const QString &mime)
{
    bool inSection = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (IsHeader(line)) {
            inSection = line.trimmed() == kDefaultSection;
            continue;
        }
        QString key, value;
        if (inSection && SplitEntry(line, key, value) && key == mime)
            return value.split(QLatin1Char(';'), Qt::SkipEmptyParts).value(0).trimmed();
    }
    return {};
}

QString SetMimeAppsDefault(const QString &text, const QString &mime, const QString &desktopId)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final LF leaves an empty last item, and empty text gives one empty item; that item is
    // dropped here and the LF is restored when joining.
    const bool endsWithBreak = text.isEmpty() || text.endsWith(QLatin1Char('\n'));
    if (endsWithBreak) lines.removeLast();
    const QString entry = mime + QLatin1Char('=') + desktopId + QLatin1Char(';');

    // The first entry for the type is replaced (or removed); later ones, which readers never
    // reach, are removed so that an old owner cannot come back when ours goes.
    bool inSection = false, done = false;
    qsizetype sectionEnd = -1; // end of the first "[Default Applications]" section
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (IsHeader(lines[i])) {
            if (inSection && sectionEnd < 0) sectionEnd = i;
            inSection = lines[i].trimmed() == kDefaultSection;
            continue;
        }
        QString key, value;
        if (!inSection || !SplitEntry(lines[i], key, value) || key != mime) continue;
        // The first match is overwritten in place. Later matches, or all of them when desktopId is
        // empty, are removed, and i-- revisits the line that moved up.
        if (!done && !desktopId.isEmpty()) {
            lines[i] = entry;
        } else {
            lines.removeAt(i--);
        }
        done = true;
    }
    if (inSection && sectionEnd < 0) sectionEnd = lines.size();
    if (!done && !desktopId.isEmpty()) {
        if (sectionEnd >= 0) {
            // Before the blank lines that end the section.
            while (sectionEnd > 0 && lines[sectionEnd - 1].trimmed().isEmpty()) --sectionEnd;
            // Example: with "[Default Applications]", "a=b;", "", "[Added Associations]",
            // sectionEnd starts at 3 and steps back to 2, so the entry lands after "a=b;".
            lines.insert(sectionEnd, entry);
        } else {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QString();
            lines << kDefaultSection << entry;
        }
    }
    // Nothing was found and nothing is to be set, so the text comes back exactly as given.
    if (!done && desktopId.isEmpty()) return text;
    // The final LF is kept when the input had one, and it is added whenever a line was appended.
    return lines.join(QLatin1Char('\n')) + ((endsWithBreak || !done) ? QStringLiteral("\n") : QString());
}

// Keys match exactly, so asking for "Name" does not return "Name[zh_CN]".
QString DesktopEntryValue(const QString &text, const QString &key)
{
    bool inGroup = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (IsHeader(line)) {
            inGroup = line.trimmed() == QStringLiteral("[Desktop Entry]");
            continue;
        }
        QString k, value;
        if (inGroup && SplitEntry(line, k, value) && k == key) return value;
    }
    return {};
}

QString DesktopExecLine(const QString &exePath)
{
    // Reserved characters need the argument quoted; inside quotes ", `, $ and \ take a
    // backslash, and the value's own escaping doubles every backslash once more.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`%=");
    // An empty path takes the quoted branch and becomes "", so the field still holds an argument.
    bool plain = !exePath.isEmpty();
    for (const QChar c : exePath)
        if (reserved.contains(c)) plain = false;
    QString arg = exePath;
    if (!plain) {
        QString quoted;
        for (const QChar c : exePath) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            // A percent sign is doubled because desktop-entry field codes such as %f begin with
            // it.
            if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
            quoted += c;
        }
        arg = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    // Example: /opt/a$b becomes "/opt/a\$b" inside quotes, and this doubling then gives
    // "/opt/a\\$b".
    arg.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return arg + QStringLiteral(" %f");
}

QString DesktopEntryText(const QString &exePath, const QStringList &mimeTypes)
{
    QString mimes;
    // Every type gets a trailing ";", so the list ends with one.
    for (const QString &m : mimeTypes) mimes += m + QLatin1Char(';');
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Ostra看图\n"
                          "Name[zh_CN]=Ostra看图\n"
                          "GenericName=Picture Viewer\n"
                          "GenericName[zh_CN]=看图软件\n"
                          "Comment=View pictures and browse the pictures of a folder\n"
                          "Comment[zh_CN]=查看图片，浏览同一文件夹中的图片\n"
                          "Icon=%1\n"
                          "Exec=%2\n"
                          "Terminal=false\n"
                          "Categories=Graphics;Viewer;\n"
                          "MimeType=%3\n")
        .arg(QString::fromLatin1(kDesktopAppId), DesktopExecLine(exePath), mimes);
}

QString OwnMimeTypeName(const QString &ext)
{
    return QStringLiteral("image/x-ostra-") + ext.toLower();
}

// Each inserted value goes through toHtmlEscaped, and all four are substituted in one arg() call,
// so a "%" in a value is not taken for a placeholder. The comments show the upper-case extension,
// while the glob uses the stored one.
QString MimePackageXml(const QList<TOwnMimeType> &types)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    for (const TOwnMimeType &t : types) {
        const QString upper = XmlEscape(t.Extension.toUpper());
        xml += QStringLiteral("  <mime-type type=\"%1\">\n"
                              "    <comment>%2 image</comment>\n"
                              "    <comment xml:lang=\"zh_CN\">%2 图片</comment>\n"
                              "    <icon name=\"%3\"/>\n"
                              "    <generic-icon name=\"image-x-generic\"/>\n"
                              "    <glob pattern=\"*.%4\"/>\n"
                              "  </mime-type>\n")
                   .arg(XmlEscape(t.Name), upper, XmlEscape(t.IconName), XmlEscape(t.Extension));
    }
    return xml + QStringLiteral("</mime-info>\n");
}

} // namespace ostra
