// The texts Linux desktops read for file types, made and edited as plain strings: the
// "[Default Applications]" of mimeapps.list, the viewer's desktop entry, and a shared-mime-info
// package for extensions the system has no type for.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace ostra {

// The viewer's desktop entry id (also the name of its icon and AppStream component).
inline constexpr char kDesktopAppId[] = "net.corvozip.ostraview";
QString DesktopFileId(); // kDesktopAppId + ".desktop"

// The first desktop id named for `mime` under "[Default Applications]"; empty when none.
QString MimeAppsDefault(const QString &text, const QString &mime);
// `text` with the default of `mime` set to `desktopId` (the line removed when it is empty).
// Every other line is kept as it was; the section is added at the end when missing.
QString SetMimeAppsDefault(const QString &text, const QString &mime, const QString &desktopId);

// The value of `key` in the "[Desktop Entry]" group of a desktop file; empty when none.
QString DesktopEntryValue(const QString &text, const QString &key);
// The Exec value that runs `exePath` on one file.
QString DesktopExecLine(const QString &exePath);
// The viewer's per-user desktop entry for the given MIME types.
QString DesktopEntryText(const QString &exePath, const QStringList &mimeTypes);

// A type of our own for an extension the system does not know.
struct TOwnMimeType {
    QString Name;      // "image/x-ostra-" + extension
    QString Extension; // without its dot, lower case
    QString IconName;  // a themed icon name
};
QString OwnMimeTypeName(const QString &ext);
QString MimePackageXml(const QList<TOwnMimeType> &types);

} // namespace ostra
