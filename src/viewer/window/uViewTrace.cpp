#include "viewer/window/uViewTrace.h"

#include <QByteArray>
#include <fcntl.h>
#include <unistd.h>

namespace ostra {

void ViewTrace(const QString &event)
{
    const QByteArray file = qgetenv("OSTRA_TRACE_FILE");
    if (file.isEmpty()) return;
    // One write per line with O_APPEND, so lines of several processes never interleave.
    const QByteArray line = event.toUtf8() + '\n';
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const ssize_t written = ::write(fd, line.constData(), static_cast<size_t>(line.size()));
    (void)written;
    ::close(fd);
}

} // namespace ostra
