/*
 * Carries out the program's file work on POSIX calls and Qt. It moves files to the desktop trash
 * after checking the home trash's folders, deletes files at once, and copies or moves them with a
 * confirmation, a progress dialog and a reason on failure. It also reads a version number from an
 * ELF note or a PE resource and converts between timespec values and 1601-based ticks. Messages
 * and questions appear only when quiet is off. Most existence checks use lstat, so a symbolic link
 * is judged as the link itself and not as its target.
 */
#include "uQuellFileLib.h"
#include "platform/FileName.h"

#include "platform/ElfVersion.h"
#include "platform/FileOperation.h"
#include "platform/PeVersion.h"
#include "uQuellMirelLib.h"
#include "uQuellWideLib.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace ostra {

namespace {

// "Archive only" on Windows; here: the owner may write the file. Links are left alone (chmod
// would change the file they point at).
void ClearReadOnly(const QString &fileName)
{
    const QByteArray name = NameToBytes(fileName);
    struct stat st {};
    // Only the owner-write bit is added and the other permission bits are kept, so mode 0444
    // becomes 0644. A file the owner can already write is left untouched.
    if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
        ::chmod(name.constData(), (st.st_mode & 07777) | S_IWUSR);
}

// Because this uses lstat, a dangling symbolic link still counts as existing.
bool Exists(const QString &fileName)
{
    struct stat st {};
    return ::lstat(NameToBytes(fileName).constData(), &st) == 0;
}

// The reason of a failed file operation in the user's words.
QString ReasonText(const fileop::TOutcome &outcome)
{
    // Error numbers without a phrase of their own fall back to the operation's error text.
    switch (outcome.Error) {
    case EACCES:
    case EPERM: return QStringLiteral("没有访问权限。");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("磁盘空间不足。");
    case EROFS: return QStringLiteral("目标位于只读的磁盘上。");
    case ENOENT: return QStringLiteral("文件或文件夹不存在。");
    case EISDIR: return QStringLiteral("这是一个文件夹。");
    case ENAMETOOLONG: return QStringLiteral("文件名太长。");
    case EIO: return QStringLiteral("读写磁盘时出错。");
    default: return QStringLiteral("系统错误：%1").arg(outcome.ErrorText);
    }
}

// Because this uses lstat, a symbolic link to a folder does not count as a folder here.
bool IsFolder(const QByteArray &path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder of the trash: there already, or made now; never anything else under its name.
bool TrashFolder(const QByteArray &path)
{
    // EEXIST lets an existing entry reach the check below. That check rejects anything that is not
    // a real folder this process can write and enter, including a link to a folder.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
    return IsFolder(path) && ::access(path.constData(), W_OK | X_OK) == 0;
}

// Where a trashed file must end up: ".../files/<name>" inside a folder whose name starts with
// ".Trash" or is "Trash".
bool InsideATrash(const QString &pathInTrash)
{
    // A relative result means the move found no trash. For example,
    // /home/u/.local/share/Trash/files/a.jpg and /mnt/.Trash-1000/files/a.jpg pass, but
    // files/a.jpg fails.
    const QFileInfo info(pathInTrash);
    if (!info.isAbsolute()) return false;
    const QDir files = info.absoluteDir();
    QDir root = files;
    if (files.dirName() != QStringLiteral("files") || !root.cdUp()) return false;
    const QString name = root.dirName();
    return name == QStringLiteral("Trash") || name.startsWith(QStringLiteral(".Trash"));
}

// Files smaller than this copy too fast to need a progress dialog.
constexpr qint64 kProgressThreshold = 4 * 1024 * 1024;

} // namespace

bool DeleteToRecycleBin(const QString &fileName, bool quiet)
{
    // An empty name or a missing file gives false without a message. A dangling link counts as
    // present.
    if (fileName.isEmpty() || !Exists(fileName)) return false;
    if (!quiet && AskOkCancel(QStringLiteral("确实要把“%1”放入回收站吗？").arg(fileName)) != IdOk)
        return false;
    // The home trash's folders are checked before the file is touched, so a refused trash leaves
    // the file where it was.
    const QString problem = TrashProblem(fileName);
    if (!problem.isEmpty()) {
        if (!quiet) ShowError(QStringLiteral("无法删除到回收站：\r\n\r\n%1\r\n\r\n%2").arg(fileName, problem));
        return false;
    }
    ClearReadOnly(fileName);
    QString pathInTrash;
    bool ok = QFile::moveToTrash(fileName, &pathInTrash);
    // Qt falls back to a relative "files/" folder when it finds no trash; such a move is undone.
    if (ok && !InsideATrash(pathInTrash)) {
        // The file is renamed back only when Qt reported where it went and nothing has appeared
        // under the old name, so the rename never replaces a newer file.
        if (!pathInTrash.isEmpty() && !Exists(fileName))
            ::rename(NameToBytes(pathInTrash).constData(), NameToBytes(fileName).constData());
        // A move into a folder that is not a trash counts as a failure, whether or not the file
        // could be moved back.
        ok = false;
    }
    if (!ok && !quiet) ShowError(QStringLiteral("无法删除到回收站：\r\n\r\n%1").arg(fileName));
    return ok;
}

QString TrashProblem(const QString &fileName)
{
    // The trash lives in the user's data folder, which a fresh account may not have yet.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    ForceFolders(dataHome);
    struct stat file {}, home {};
    // If either stat fails, the answer is empty and the move itself is left to report the error.
    if (::lstat(NameToBytes(fileName).constData(), &file) != 0 || ::stat(NameToBytes(dataHome).constData(), &home) != 0)
        return {};
    // A file on another disk goes to that disk's own trash, which the move finds itself.
    if (file.st_dev != home.st_dev) return {};
    const QString trash = dataHome + QStringLiteral("/Trash");
    // Trash, Trash/files and Trash/info must each be a writable folder. The message names the
    // first one that is not.
    for (const QString &folder : {trash, trash + QStringLiteral("/files"), trash + QStringLiteral("/info")})
        if (!TrashFolder(NameToBytes(folder)))
            return QStringLiteral("回收站文件夹“%1”不可用（不是可写的文件夹），图片未被删除。").arg(folder);
    return {};
}

bool DeleteFileNow(const QString &fileName)
{
    if (fileName.isEmpty()) return false;
    struct stat st {};
    const QByteArray name = NameToBytes(fileName);
    // Because of lstat, a symbolic link is removed itself and never its target. Folders are
    // refused.
    if (::lstat(name.constData(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    ClearReadOnly(fileName);
    return ::unlink(name.constData()) == 0;
}

bool CopyOrMoveFile(const QString &source, const QString &target, bool move, bool quiet)
{
    if (source.isEmpty() || target.isEmpty()) return false;
    const QString verb = move ? QStringLiteral("移动") : QStringLiteral("复制");
    // The lambda always returns false, so each failing check can return its result directly. The
    // message names the verb, the source and the reason.
    auto fail = [&](const QString &why) {
        if (!quiet) ShowError(QStringLiteral("无法%1文件：\r\n\r\n%2\r\n\r\n%3").arg(verb, source, why));
        return false;
    };

    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isFile()) return fail(QStringLiteral("源文件不存在。"));
    // The target, which may be a folder or a new name, is first resolved to the full destination
    // file name. The same-file check and the existing-target check then see the real path.
    const QString destination = fileop::DestinationFor(source, target);
    if (fileop::SameFile(source, destination)) return fail(QStringLiteral("源文件和目标文件相同。"));

    const QFileInfo destInfo(destination);
    if (destInfo.isDir()) return fail(QStringLiteral("目标位置已有同名文件夹：%1").arg(destination));
    // isSymLink also catches a dangling link, which exists() reports as missing because it follows
    // the link.
    if (destInfo.exists() || destInfo.isSymLink()) {
        // With quiet set, nothing is asked and the existing target is replaced.
        if (!quiet && AskYesNo(QStringLiteral("目标文件“%1”已存在，是否覆盖？").arg(destination)) != IdYes)
            return false;
    }
    if (!ForceFolders(destInfo.absolutePath()))
        return fail(QStringLiteral("无法创建目标文件夹：%1").arg(destInfo.absolutePath()));

    std::unique_ptr<QProgressDialog> dialog;
    fileop::TProgress progress;
    // A dialog is made only when quiet is off, the source is at least 4 MiB, and the application
    // is a widget application that can show windows.
    if (!quiet && sourceInfo.size() >= kProgressThreshold && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        dialog = std::make_unique<QProgressDialog>(
            QStringLiteral("正在%1：%2").arg(verb, sourceInfo.fileName()), QStringLiteral("取消"), 0, 1000,
            QApplication::activeWindow());
        dialog->setWindowTitle(QStringLiteral("Ostra看图"));
        dialog->setWindowModality(Qt::WindowModal);
        // The dialog appears only if the work lasts longer than 400 ms. Auto-close and auto-reset
        // are off, so reaching the maximum neither hides nor resets it before the operation
        // returns.
        dialog->setMinimumDuration(400);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        progress = [&dialog](qint64 done, qint64 total) {
            // Maps the bytes done onto 0 to 1000. For example, 3 MiB of 12 MiB gives 250, and an
            // unknown total shows 1000. Taking the larger of total and done caps the value at
            // 1000. Events are pumped here so the Cancel button responds, and returning false asks
            // the operation to stop.
            dialog->setValue(total > 0 ? int(done * 1000 / std::max<qint64>(total, done)) : 1000);
            QCoreApplication::processEvents();
            return !dialog->wasCanceled();
        };
    }

    const fileop::TOutcome outcome =
        move ? fileop::MoveFile(source, destination, progress) : fileop::CopyFile(source, destination, progress);
    // The dialog closes before any error message box opens.
    dialog.reset();
    // Cancelling is silent, because the user asked for it.
    if (outcome.Result == fileop::TResult::frCancelled) return false;
    if (!outcome.Ok()) return fail(ReasonText(outcome));
    return true;
}

std::string GetFileVersionText(const QString &fileName)
{
    struct stat st {};
    if (::stat(NameToBytes(fileName).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const qint64 size = file.size();
    // A file of fewer than four bytes cannot hold either magic number.
    if (size < 4) return {};
    const uchar *data = file.map(0, size);
    if (!data) return {};
    std::optional<TFileVersion> version;
    // The first bytes of the mapped file choose the reader: the ELF magic or the "MZ" of a PE
    // file. Any other file gives no version.
    if (data[0] == 0x7F && data[1] == 'E' && data[2] == 'L' && data[3] == 'F')
        version = ReadElfVersionNote(data, static_cast<size_t>(size));
    else if (data[0] == 'M' && data[1] == 'Z')
        version = ReadPeFileVersion(data, static_cast<size_t>(size));
    // The mapping is released before formatting. The version already sits in the optional by then.
    file.unmap(const_cast<uchar *>(data));
    if (!version) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", (*version)[0], (*version)[1], (*version)[2], (*version)[3]);
    return text;
}

TFileTime FileTimeFromTimespec(const struct timespec &ts)
{
    // The gap is 369 years with 89 leap days: 134774 days × 86400 s. So tv_sec 0 gives
    // 116444736000000000 ticks. Nanoseconds are divided down, so 150 ns adds 1 tick.
    constexpr int64_t kEpochDifference = 11644473600LL; // seconds from 1601 to 1970
    return (int64_t(ts.tv_sec) + kEpochDifference) * 10000000LL + ts.tv_nsec / 100;
}

QDateTime FileTimeToLocalDateTime(TFileTime fileTime)
{
    // Negative ticks lie before the 1601 epoch and give an invalid date-time.
    if (fileTime < 0) return {};
    constexpr int64_t kEpochDifferenceMs = 11644473600000LL;
    // Ticks become milliseconds by dividing by 10000, then are shifted to the Unix epoch. For
    // example, 116444736000000000 becomes 0 ms, shown in local time.
    return QDateTime::fromMSecsSinceEpoch(fileTime / 10000 - kEpochDifferenceMs, Qt::LocalTime);
}

} // namespace ostra
