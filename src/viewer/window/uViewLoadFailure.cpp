/*
 * Turns a failed load into the text the view shows: file-system checks (missing, folder,
 * unopenable, empty) take priority, and only a readable, non-empty file falls back to the codec
 * library's trimmed reason.
 */
#include "viewer/window/uViewLoadFailure.h"

#include "platform/FileName.h"

#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostra {

QString LoadFailureReason(const QString &file, const QString &libraryReason)
{
    const QByteArray name = NameToBytes(file);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) return QStringLiteral("文件不存在");
    if (S_ISDIR(st.st_mode)) return QStringLiteral("这是一个文件夹");
    // The file is opened only to test that it can be read and is closed at once; O_NONBLOCK keeps
    // open from waiting on a FIFO.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM) return QStringLiteral("没有读取该文件的权限");
        return QStringLiteral("无法读取文件");
    }
    ::close(fd);
    if (st.st_size == 0) return QStringLiteral("文件是空的");
    const QString reason = libraryReason.trimmed();
    return reason.isEmpty() ? QStringLiteral("无法识别的图片格式") : reason;
}

QString LoadFailureText(const QString &file, const QString &reason)
{
    return kLoadFailurePrefix + reason + QLatin1Char('\n') + QFileInfo(file).fileName();
}

} // namespace ostra
