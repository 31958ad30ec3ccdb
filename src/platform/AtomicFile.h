// Replacing a file's content so that readers see either the old or the new bytes, never a
// truncated mix: the bytes go to a temporary file in the same folder, are flushed to the disk,
// and the temporary file is renamed over the target.
#pragma once

#include <QByteArray>
#include <QString>

namespace ostra {

// Writes bytes to path. A symbolic link is followed (its target is replaced). An existing
// target that we may not write (a read-only file) is refused, as an in-place write would be.
// The new file keeps an existing file's permission bits. On failure the target is untouched,
// no temporary file is left, and errorText (when given) holds the system's reason. A writable
// file in a folder that refuses the temporary file is overwritten in place instead.
bool WriteFileAtomically(const QString &path, const QByteArray &bytes, QString *errorText = nullptr);

// A name for a temporary file beside target that does not exist yet; opens it exclusively and
// returns the descriptor (or -1). The name starts with "." and the target's name.
int CreateTempFileBeside(const QString &target, QString *tempPath, int mode = 0666);

// Writes all size bytes to fd, resuming after short writes and interrupted calls; false with
// errno set on a failure.
bool WriteAll(int fd, const char *data, qint64 size);

} // namespace ostra
