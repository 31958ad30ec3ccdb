// Program folders.
#include "uQuellMirelLib.h"
#include "platform/FileName.h"

#include "VersionNote.h"
#include "uQuellWideLib.h"

#include <QDir>
#include <QFileInfo>

#include <climits>
#include <unistd.h>

namespace ostra {

namespace {

QString ReadProgramFolder()
{
    // Keeps the version note in every binary that asks where it lives.
    VersionNoteAnchor();
    // readlink writes no terminating zero, so the name is built from exactly n bytes.
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    // Without a readable /proc/self/exe, the current folder is used instead.
    if (n <= 0) return QDir::currentPath() + QLatin1Char('/');
    const QString exe = NameFromBytes(QByteArray(buffer, static_cast<qsizetype>(n)));
    return IncludeTrailingBackslash(QFileInfo(exe).absolutePath());
}

QString HomeFolder()
{
    const QByteArray home = qgetenv("HOME");
    // An empty or unset HOME falls back to Qt's home path.
    return home.isEmpty() ? QDir::homePath() : NameFromBytes(home);
}

// An XDG base folder: the variable when it holds an absolute path, else the default below home.
QString XdgFolder(const char *variable, const char *fallback)
{
    const QString value = NameFromBytes(qgetenv(variable));
    // A relative value is ignored. For example, XDG_CONFIG_HOME=cfg gives $HOME/.config.
    if (value.startsWith(QLatin1Char('/'))) return value;
    return ExcludeTrailingBackslash(HomeFolder()) + QLatin1Char('/') + QLatin1String(fallback);
}

} // namespace

QString GetProgramFolder()
{
    // The folder is computed on the first call. Later calls return the same text even if the
    // executable has moved.
    static const QString folder = ReadProgramFolder();
    return folder;
}

QString RoamingFolderFromEnvironment() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }
QString DataHomeFromEnvironment() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

QString InternetCacheFolderFromEnvironment()
{
    return IncludeTrailingBackslash(XdgFolder("XDG_CACHE_HOME", ".cache"));
}

QString ComputeAppDataFolder(const QString &roamingFolder, const QString &programFolder)
{
    QString text = ExcludeTrailingBackslash(roamingFolder);
    if (text == QLatin1String("/")) text.clear(); // avoid "//Corvozip"
    // For example, /home/u/AppData/Roaming becomes "/home/u/Application Data/Corvozip", while
    // /home/u/.config becomes "/home/u/.config/Corvozip". Only the first "/AppData" counts.
    const qsizetype at = text.indexOf(QLatin1String("/AppData"), 0, Qt::CaseSensitive);
    if (at < 0)
        text += QStringLiteral("/Corvozip");
    else
        text = text.left(at + 1) + QStringLiteral("Application Data/Corvozip");
    const QString candidate = text + QStringLiteral("/Ostra");
    // An empty roaming folder, or a candidate that cannot be created or written, falls back to the
    // program folder.
    if (!roamingFolder.isEmpty() && ForceFolders(candidate) && IsFolderWritable(candidate))
        return candidate + QLatin1Char('/');
    return programFolder;
}

QString GetAppDataFolder()
{
    static const QString folder = ComputeAppDataFolder(RoamingFolderFromEnvironment(), GetProgramFolder());
    return folder;
}

QString GetCacheFolder()
{
    static const QString folder = [] {
        // The Cache folder is created once. The name is returned with its slash even if the folder
        // could not be created.
        const QString f = GetAppDataFolder() + QStringLiteral("Cache");
        ForceFolders(f);
        return f + QLatin1Char('/');
    }();
    return folder;
}

// This is not cached itself; it follows the cached data folder.
QString GetSettingsFileName() { return GetAppDataFolder() + QStringLiteral("OstraZtCorvozip.ini"); }

QString GetInternetCacheParent()
{
    static const QString folder = InternetCacheFolderFromEnvironment();
    return folder;
}

} // namespace ostra
