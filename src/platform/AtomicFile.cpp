#include "AtomicFile.h"
#include "platform/FileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace ostra {

namespace {

QString ErrnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

void SyncFolder(const QString &folder)
{
    const int fd = ::open(NameToBytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The file that a write to path really replaces: the end of a chain of symbolic links.
QString ResolveTarget(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink()) return info.absoluteFilePath();
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty()) return canonical;
    // A dangling link: write where it points.
    return QFileInfo(info.absolutePath(), info.symLinkTarget()).absoluteFilePath();
}

bool WriteInPlace(const QString &target, const QByteArray &bytes, QString *errorText)
{
    const int fd = ::open(NameToBytes(target).constData(), O_WRONLY | O_CLOEXEC);
    int err = fd < 0 ? errno : 0;
    // Written first and cut after, so a full disk leaves the old length rather than nothing.
    if (!err && !WriteAll(fd, bytes.constData(), bytes.size())) err = errno;
    if (!err && ::ftruncate(fd, bytes.size()) != 0) err = errno;
    if (!err && ::fsync(fd) != 0) err = errno;
    if (fd >= 0 && ::close(fd) != 0 && !err) err = errno;
    if (err && errorText) *errorText = ErrnoText(err);
    return !err;
}

} // namespace

bool WriteAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(std::min<qint64>(size, 1 << 20)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

int CreateTempFileBeside(const QString &target, QString *tempPath, int mode)
{
    const QFileInfo info(target);
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral(".%1.%2.tmp")
                                 .arg(info.fileName())
                                 .arg(static_cast<qulonglong>(rng() & 0xFFFFFFFFFFull), 10, 36, QLatin1Char('0'));
        const QString candidate = info.absolutePath() + QLatin1Char('/') + name;
        const int fd = ::open(NameToBytes(candidate).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            if (tempPath) *tempPath = candidate;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

bool WriteFileAtomically(const QString &path, const QByteArray &bytes, QString *errorText)
{
    auto fail = [&](int err) {
        if (errorText) *errorText = ErrnoText(err);
        return false;
    };
    if (path.isEmpty()) return fail(ENOENT);
    const QString target = ResolveTarget(path);
    const QByteArray targetName = NameToBytes(target);

    struct stat st {};
    const bool exists = ::stat(targetName.constData(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode)) return fail(EISDIR);
        if (::access(targetName.constData(), W_OK) != 0) return fail(errno);
    }

    QString temp;
    const int fd = CreateTempFileBeside(target, &temp);
    if (fd < 0) {
        // A folder we may not write holding a file we may: the file was meant to be written, so
        // it is written where it is (not atomic, but better than losing the change).
        const int err = errno;
        if ((err == EACCES || err == EPERM) && exists && S_ISREG(st.st_mode)) return WriteInPlace(target, bytes, errorText);
        return fail(err);
    }
    const QByteArray tempName = NameToBytes(temp);
    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(tempName.constData());
        return fail(err);
    };
    if (exists && S_ISREG(st.st_mode)) {
        if (::fchmod(fd, st.st_mode & 07777) != 0) return abandon(errno);
        // Ownership only matters (and only can change) when root saves another user's file.
        if (::geteuid() == 0 && ::fchown(fd, st.st_uid, st.st_gid) != 0) {
        }
    }
    if (!WriteAll(fd, bytes.constData(), bytes.size())) return abandon(errno);
    if (::fsync(fd) != 0) return abandon(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tempName.constData());
        return fail(err);
    }
    if (::rename(tempName.constData(), targetName.constData()) != 0) {
        const int err = errno;
        ::unlink(tempName.constData());
        return fail(err);
    }
    SyncFolder(QFileInfo(target).absolutePath());
    return true;
}

} // namespace ostra
