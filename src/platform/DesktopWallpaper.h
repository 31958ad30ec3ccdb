// Setting the desktop wallpaper through the running desktop's own configuration tools.
// The commands are built as argument lists (never through a shell) by a pure function, so the
// mapping can be checked without a desktop; SetWallpaper runs them.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace ostra::wallpaper {

enum class TDesktop { dtNone, dtGnome, dtCinnamon, dtMate, dtKde, dtXfce };

// From $XDG_CURRENT_DESKTOP ("ubuntu:GNOME", "KDE", "XFCE", ...): the first entry we know.
TDesktop DesktopFromName(const QString &xdgCurrentDesktop);

struct TCommand {
    QString Program;
    QStringList Arguments;
    bool Required = true; // an optional step (a key older desktops lack) may fail
    bool operator==(const TCommand &) const = default;
};

// The commands that set file (an absolute path) as wallpaper with style 0 centre, 1 tile,
// 2 stretch. For Xfce, xfceProperties are the lines of "xfconf-query -c xfce4-desktop -l"; every
// ".../last-image" property found there is set. Empty when there is nothing to do.
QList<TCommand> WallpaperCommands(TDesktop desktop, const QString &file, int style,
                                  const QStringList &xfceProperties);

// Quoting for the texts the tools parse: GVariant text for gsettings, a JavaScript string for
// the Plasma shell script.
QString GVariantString(const QString &text);
QString JavaScriptString(const QString &text);

// Runs the commands for the desktop named by $XDG_CURRENT_DESKTOP; false when the desktop is
// unknown, the file is missing, or a required command fails.
bool SetWallpaper(const QString &fileName, int style);

} // namespace ostra::wallpaper
