/*
 * Implements single-file copy and move with POSIX calls, turning each QString path into bytes
 * through NameToBytes so that carried raw bytes reach the system unchanged. CopyFile streams into
 * a temporary from CreateTempFileBeside and renames it over the target. MoveFile tries a rename
 * and, across file systems, falls back to CopyFile and then unlinks the source.
 */
#include "FileOperation.h"
#include "platform/FileName.h"

#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostra::fileop {

namespace {

TOutcome Failed(int err) { return {TResult::frFailed, err, QString::fromLocal8Bit(std::strerror(err))}; }
TOutcome Done() { return {TResult::frOk, 0, {}}; }

QByteArray Native(const QString &path) { return NameToBytes(path); }

} // namespace

QString DestinationFor(const QString &source, const QString &target)
{
    // With source "/a/b.txt", a target of "/tmp/" or an existing folder "/tmp" gives "/tmp/b.txt".
    if (target.endsWith(QLatin1Char('/')) || QFileInfo(target).isDir())
        return (target.endsWith(QLatin1Char('/')) ? target : target + QLatin1Char('/')) +
               QFileInfo(source).fileName();
    return target;
}

bool SameFile(const QString &a, const QString &b)
{
    struct stat sa {}, sb {};
    // A name that cannot be stat'ed never counts as the same file.
    if (::stat(Native(a).constData(), &sa) != 0 || ::stat(Native(b).constData(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

TOutcome CopyFile(const QString &source, const QString &target, const TProgress &progress)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; fstat then turns away
    // anything that is not a regular file.
    const int in = ::open(Native(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return Failed(errno);
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno ? errno : EINVAL;
        ::close(in);
        // A folder reports EISDIR; otherwise errno is used, or EINVAL when errno is zero.
        return Failed(S_ISDIR(st.st_mode) ? EISDIR : err);
    }
    ::fcntl(in, F_SETFL, O_RDONLY); // back to blocking reads for a regular file

    QString temp;
    const int out = CreateTempFileBeside(target, &temp, 0600);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return Failed(err);
    }
    const QByteArray tempName = Native(temp);
    // Every failure after the temporary exists closes both descriptors and removes the temporary,
    // leaving the target as it was.
    auto abandon = [&](TOutcome outcome) {
        ::close(in);
        ::close(out);
        ::unlink(tempName.constData());
        return outcome;
    };

    constexpr ssize_t kBlock = 1 << 20;
    QByteArray buffer(kBlock, Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), kBlock);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon(Failed(errno));
        }
        if (n == 0) break;
        if (!WriteAll(out, buffer.constData(), n)) return abandon(Failed(errno));
        done += n;
        // Cancelling also goes through abandon, so no partial temporary is left behind.
        if (progress && !progress(done, st.st_size)) return abandon({TResult::frCancelled, 0, {}});
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // Masking with 0777 drops the set-id and sticky bits; fsync puts the data on disk before the
    // rename can make it visible.
    if (::fchmod(out, st.st_mode & 0777) != 0 || ::futimens(out, times) != 0 || ::fsync(out) != 0)
        return abandon(Failed(errno));
    ::close(in);
    // close can report a delayed write error, so the temporary is discarded rather than renamed.
    if (::close(out) != 0) {
        const int err = errno;
        ::unlink(tempName.constData());
        return Failed(err);
    }
    if (::rename(tempName.constData(), Native(target).constData()) != 0) {
        const int err = errno;
        ::unlink(tempName.constData());
        return Failed(err);
    }
    return Done();
}

TOutcome MoveFile(const QString &source, const QString &target, const TProgress &progress)
{
    struct stat st {};
    if (::lstat(Native(source).constData(), &st) != 0) return Failed(errno);
    if (S_ISDIR(st.st_mode)) return Failed(EISDIR);
    if (::rename(Native(source).constData(), Native(target).constData()) == 0) return Done();
    // Only a cross-device rename falls back to copying; any other rename failure is returned.
    if (errno != EXDEV) return Failed(errno);

    TOutcome copied = CopyFile(source, target, progress);
    if (!copied.Ok()) return copied;
    // The target is complete by this point; if unlink fails, both files remain and the error is
    // reported.
    if (::unlink(Native(source).constData()) != 0) return Failed(errno);
    return Done();
}

} // namespace ostra::fileop
