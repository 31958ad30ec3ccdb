/*
 * Opens the file without blocking and checks that it is a regular file within the bound. It then
 * reads to end of file into a buffer that may grow past the recorded size but never beyond
 * maxBytes + 1 bytes; reaching that extra byte means the file is too large.
 */
#include "platform/BoundedRead.h"

#include "platform/FileName.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostra {

TBoundedRead ReadRegularFileBounded(const QString &path, qint64 maxBytes, QByteArray &out)
{
    out.clear();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(NameToBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno == ENOENT ? TBoundedRead::brMissing : TBoundedRead::brReadError;
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return TBoundedRead::brReadError;
    if (!S_ISREG(st.st_mode)) return TBoundedRead::brNotRegular;
    if (st.st_size > maxBytes) return TBoundedRead::brTooLarge;
    out.resize(static_cast<qsizetype>(st.st_size));
    qint64 filled = 0;
    for (;;) {
        if (filled == out.size()) {
            // Read one byte past the end on record: a file that grew must still fit the bound.
            if (filled >= maxBytes + 1) break;
            // The buffer doubles the filled size, with a minimum of 4096 and a cap of maxBytes +
            // 1. Example: maxBytes 10 and a recorded size of 0 give an 11-byte buffer; filling all
            // 11 bytes ends the loop with brTooLarge.
            out.resize(static_cast<qsizetype>(std::min<qint64>(maxBytes + 1, std::max<qint64>(filled * 2, 4096))));
        }
        const ssize_t n = ::read(fd, out.data() + filled, static_cast<size_t>(out.size() - filled));
        if (n < 0) {
            if (errno == EINTR) continue;
            out.clear();
            return TBoundedRead::brReadError;
        }
        if (n == 0) break;
        filled += n;
    }
    if (filled > maxBytes) {
        out.clear();
        return TBoundedRead::brTooLarge;
    }
    out.resize(static_cast<qsizetype>(filled));
    return TBoundedRead::brOk;
}

QString BoundedReadReason(TBoundedRead result)
{
    switch (result) {
    case TBoundedRead::brOk: return {};
    case TBoundedRead::brMissing: return QStringLiteral("文件不存在");
    case TBoundedRead::brNotRegular: return QStringLiteral("不是普通文件（可能是管道或设备）");
    case TBoundedRead::brTooLarge: return QStringLiteral("文件太大");
    case TBoundedRead::brReadError: break;
    }
    // brReadError, and any other value, get the general reason.
    return QStringLiteral("无法读取文件");
}

} // namespace ostra
