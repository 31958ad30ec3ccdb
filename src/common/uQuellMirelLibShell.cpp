// Desktop services: open with the associated program, end a process, wallpaper.
#include "uQuellMirelLib.h"

#include "platform/DesktopWallpaper.h"

#include <QDesktopServices>

#include <csignal>
#include <unistd.h>

namespace ostra {

QUrl ShellOpenUrl(const std::string &target)
{
    const QString text = QString::fromStdString(target).trimmed();
    if (text.isEmpty()) return {};
    if (text.startsWith(QLatin1Char('/'))) return QUrl::fromLocalFile(text);
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid()) return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("mailto") || (scheme == QLatin1String("file") && (url.host().isEmpty() || url.host() == QLatin1String("localhost"))))
        return url;
    return {};
}

void ShellOpen(const std::string &target)
{
    const QUrl url = ShellOpenUrl(target);
    // The result of openUrl is ignored.
    if (!url.isEmpty()) QDesktopServices::openUrl(url);
}

bool KillProcess(pid_t processId)
{
    if (processId < 1) return false;
    // For its own process the program ends through _exit(0), which skips destructors and atexit
    // handlers. Any other process gets SIGKILL.
    if (processId == ::getpid()) ::_exit(0);
    return ::kill(processId, SIGKILL) == 0;
}

bool SetDesktopWallpaper(const QString &fileName, int style)
{
    return wallpaper::SetWallpaper(fileName, style);
}

} // namespace ostra
