/*
 * Sets the desktop wallpaper by running each desktop's own configuration tool. SetWallpaper picks
 * the desktop from XDG_CURRENT_DESKTOP, lists Xfce's backdrop properties when needed, and lets
 * WallpaperCommands build the command lines. The quoting helpers turn the file name into a valid
 * literal for gsettings or the Plasma script. Commands run one after another through QProcess, and
 * only a failed command marked Required stops the run.
 */
#include "DesktopWallpaper.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace ostra::wallpaper {

namespace {

constexpr int kCommandTimeoutMs = 10000;

QString FileUri(const QString &file)
{
    return QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
}

QList<TCommand> GSettings(const QString &schema, const QString &fileKey, const QString &fileValue,
                          const char *const options[3], int style, bool darkKey)
{
    const QString program = QStringLiteral("gsettings");
    QList<TCommand> out;
    out.append({program, {"set", schema, "picture-options", GVariantString(QString::fromLatin1(options[style]))}});
    out.append({program, {"set", schema, fileKey, GVariantString(fileValue)}});
    // picture-uri-dark is marked as not required, so a failure there does not fail the whole
    // setting.
    if (darkKey) out.append({program, {"set", schema, "picture-uri-dark", GVariantString(fileValue)}, false});
    return out;
}

QString HexEscape(char16_t c)
{
    return QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
}

bool RunCommand(const TCommand &command, QString *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(command.Program, command.Arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(kCommandTimeoutMs)) return false;
    // A command that does not finish within ten seconds is killed and counted as failed.
    if (!process.waitForFinished(kCommandTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    if (output) *output = QString::fromUtf8(process.readAllStandardOutput());
    // Success needs a normal exit with code 0; only standard output is kept.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

TDesktop DesktopFromName(const QString &xdgCurrentDesktop)
{
    // Entries are tried in order and the first known one wins. "ubuntu:GNOME" gives dtGnome from
    // its first entry, and a list with no known entry gives dtNone.
    for (const QString &raw : xdgCurrentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString name = raw.trimmed().toLower();
        if (name == "gnome" || name == "gnome-classic" || name == "gnome-flashback" ||
            name == "unity" || name == "ubuntu" || name == "budgie" || name == "pantheon" ||
            name == "pop")
            return TDesktop::dtGnome;
        if (name == "x-cinnamon" || name == "cinnamon") return TDesktop::dtCinnamon;
        if (name == "mate") return TDesktop::dtMate;
        if (name == "kde") return TDesktop::dtKde;
        if (name == "xfce") return TDesktop::dtXfce;
    }
    return TDesktop::dtNone;
}

QString GVariantString(const QString &text)
{
    QString out = QStringLiteral("'");
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'\\' || c == u'\'') out += QLatin1Char('\\') + ch;
        else if (c < 0x20 || c == 0x7F) out += HexEscape(c);
        else out += ch;
    }
    return out + QLatin1Char('\'');
}

QString JavaScriptString(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'\\' || c == u'"') out += QLatin1Char('\\') + ch;
        else if (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029) out += HexEscape(c);
        else out += ch;
    }
    return out + QLatin1Char('"');
}

QList<TCommand> WallpaperCommands(TDesktop desktop, const QString &file, int style,
                                  const QStringList &xfceProperties)
{
    // style indexes the three option tables: 0 centred, 1 tiled, 2 stretched. Any other value, or
    // an empty file name, gives no commands.
    if (style < 0 || style > 2 || file.isEmpty()) return {};
    static const char *const gnomeOptions[3] = {"centered", "wallpaper", "stretched"};
    switch (desktop) {
    case TDesktop::dtNone:
        return {};
    case TDesktop::dtGnome:
        return GSettings("org.gnome.desktop.background", "picture-uri", FileUri(file), gnomeOptions, style, true);
    case TDesktop::dtCinnamon:
        return GSettings("org.cinnamon.desktop.background", "picture-uri", FileUri(file), gnomeOptions, style, false);
    case TDesktop::dtMate:
        // MATE's key takes a plain path, not a file URI.
        return GSettings("org.mate.background", "picture-filename", file, gnomeOptions, style, false);
    case TDesktop::dtKde: {
        // Plasma's image plugin fill modes: 6 centred (pad), 3 tiled, 0 stretched.
        static const int fillMode[3] = {6, 3, 0};
        const QString script =
            QStringLiteral(
                "var all = desktops();\n"
                "for (var i = 0; i < all.length; i++) {\n"
                "  var d = all[i];\n"
                "  d.wallpaperPlugin = \"org.kde.image\";\n"
                "  d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
                "  d.writeConfig(\"Image\", %1);\n"
                "  d.writeConfig(\"FillMode\", %2);\n"
                "}\n")
                .arg(JavaScriptString(FileUri(file)))
                .arg(fillMode[style]);
        // The whole script goes as the one string argument of the evaluateScript call, and it sets
        // the image on every desktop.
        return {{"dbus-send",
                 {"--session", "--type=method_call", "--print-reply", "--dest=org.kde.plasmashell",
                  "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript", "string:" + script}}};
    }
    case TDesktop::dtXfce: {
        // xfce4-desktop image styles: 1 centred, 2 tiled, 3 stretched.
        static const int imageStyle[3] = {1, 2, 3};
        const QString suffix = QStringLiteral("/last-image");
        QList<TCommand> out;
        for (const QString &raw : xfceProperties) {
            const QString property = raw.trimmed();
            if (!property.startsWith(QLatin1String("/backdrop/")) || !property.endsWith(suffix)) continue;
            // Example: for /backdrop/screen0/monitor0/workspace0/last-image,
            // /backdrop/screen0/monitor0/workspace0/image-style is set as well. -n creates a
            // property that does not exist yet.
            const QString styleProperty = property.left(property.size() - suffix.size()) + "/image-style";
            out.append({"xfconf-query", {"-c", "xfce4-desktop", "-p", styleProperty, "-n", "-t", "int",
                                         "-s", QString::number(imageStyle[style])}});
            out.append({"xfconf-query", {"-c", "xfce4-desktop", "-p", property, "-n", "-t", "string",
                                         "-s", file}});
        }
        // When no property matches, the list is empty and SetWallpaper returns false.
        return out;
    }
    }
    return {};
}

bool SetWallpaper(const QString &fileName, int style)
{
    const TDesktop desktop = DesktopFromName(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    if (desktop == TDesktop::dtNone) return false;
    const QFileInfo info(fileName);
    if (!info.isFile()) return false;

    QStringList xfceProperties;
    if (desktop == TDesktop::dtXfce) {
        QString listing;
        // The backdrop properties are listed first, and a failed listing fails the call.
        if (!RunCommand({"xfconf-query", {"-c", "xfce4-desktop", "-l"}}, &listing)) return false;
        xfceProperties = listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    const QList<TCommand> commands =
        WallpaperCommands(desktop, info.absoluteFilePath(), style, xfceProperties);
    if (commands.isEmpty()) return false;
    for (const TCommand &c : commands)
        if (!RunCommand(c) && c.Required) return false;
    return true;
}

} // namespace ostra::wallpaper
