// Copying and moving single files without any window: the data goes to a temporary file beside
// the target that is renamed over it when complete, so the target is never seen half written;
// a move is a rename when both names are on one file system, else a copy followed by deleting
// the source only after the copy succeeded.
#pragma once

#include <QString>
#include <functional>

namespace ostra::fileop {

enum class TResult { frOk, frCancelled, frFailed };

struct TOutcome {
    TResult Result = TResult::frFailed;
    int Error = 0;     // errno on frFailed
    QString ErrorText; // the system's reason on frFailed
    bool Ok() const { return Result == TResult::frOk; }
};

// Called after each block with the bytes done and the total; returning false cancels.
using TProgress = std::function<bool(qint64 done, qint64 total)>;

// The full name the file gets: inside target when target is an existing folder or ends with
// "/", else target itself.
QString DestinationFor(const QString &source, const QString &target);

// Both names lead to the same file (same device and inode).
bool SameFile(const QString &a, const QString &b);

// Copies a regular file, replacing target if it exists. Keeps the permission bits (without
// set-id bits) and the access and modification times.
TOutcome CopyFile(const QString &source, const QString &target, const TProgress &progress = {});

// Moves a regular file, replacing target if it exists. The source is removed only once the
// target is complete; if that removal fails the copy stays and the result says so.
TOutcome MoveFile(const QString &source, const QString &target, const TProgress &progress = {});

} // namespace ostra::fileop
