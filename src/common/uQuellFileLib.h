// File operations of the program: recycle bin, copy and move, immediate delete, version text
// and file times.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <ctime>
#include <string>

namespace ostra {

// Moves the file to the desktop's trash (clearing its read-only state first). Without quiet the
// user confirms first and sees a message when it fails.
bool DeleteToRecycleBin(const QString &fileName, bool quiet);
// Empty when the file's trash can take it; otherwise why not, in the user's words. Creates the
// home trash's folders when they are missing.
QString TrashProblem(const QString &fileName);

// Copies (or moves) source to target, which is a folder to put the file in or the new file
// name. Missing target folders are created. Without quiet a progress dialog appears when the
// work takes a while, an existing target is replaced only after the user agrees, and failures
// are shown; with quiet an existing target is replaced and nothing is shown. A move across file
// systems deletes the source only after the copy is complete. False for an empty source, on
// failure, and when the user declines or cancels.
bool CopyOrMoveFile(const QString &source, const QString &target, bool move, bool quiet);

// Deletes the file for good (clearing its read-only state first).
bool DeleteFileNow(const QString &fileName);

// "major.minor.release.build" of our ELF binaries (their version note) or of a PE file's version
// resource; empty when there is none or the file cannot be read.
std::string GetFileVersionText(const QString &fileName);

// File times as 100-nanosecond ticks since 1601-01-01 UTC.
using TFileTime = int64_t;
TFileTime FileTimeFromTimespec(const struct timespec &ts);
// The local date and time of a file time; invalid for a negative one.
QDateTime FileTimeToLocalDateTime(TFileTime fileTime);

} // namespace ostra
