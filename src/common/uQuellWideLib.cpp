/*
 * Small stateless helpers for "/"-terminated folder texts, creating folders, probing whether a
 * folder can be written and clamping an index. Each works only on its arguments and the file
 * system.
 */
#include "uQuellWideLib.h"
#include "platform/FileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace ostra {

QString IncludeTrailingBackslash(const QString &path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/'))) return path;
    return path + QLatin1Char('/');
}

QString ExcludeTrailingBackslash(const QString &path)
{
    // The size check keeps the root "/" whole.
    if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) return path.left(path.size() - 1);
    return path;
}

bool ForceFolders(const QString &path)
{
    if (path.isEmpty()) return false;
    if (QFileInfo(path).isDir()) return true;
    // The folder is checked again after mkpath, so a path that exists as a file is not reported as
    // a folder.
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

bool IsFolderWritable(const QString &folder)
{
    if (folder.isEmpty()) return false;
    QByteArray name = NameToBytes(IncludeTrailingBackslash(folder) + QStringLiteral("DAXXXXXX"));
    // mkostemp rewrites the trailing "XXXXXX" inside `name` in place, so the later unlink removes
    // the file actually made. O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return ::unlink(name.constData()) == 0;
}

int ClampIndex(int value, int low, int high)
{
    if (value > high) return high;
    if (value < low) return low;
    return value;
}

} // namespace ostra
