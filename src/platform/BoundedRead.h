// Reading a small file that another program names: regular files only, never blocking on a FIFO
// or device, never more than a given number of bytes.
#pragma once
#include <QByteArray>
#include <QString>

namespace ostra {

enum class TBoundedRead { brOk, brMissing, brNotRegular, brTooLarge, brReadError };

// Reads the whole file into out when it is a regular file of at most maxBytes bytes. The bound
// holds even when the size on record is wrong (a file that grows while it is read).
TBoundedRead ReadRegularFileBounded(const QString &path, qint64 maxBytes, QByteArray &out);

// A short Chinese reason for a failed read, for messages that name the file.
QString BoundedReadReason(TBoundedRead result);

} // namespace ostra
