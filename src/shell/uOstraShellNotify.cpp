/*
 * Turns inotify events for one watched folder into queued reports handed to handler slots. The
 * constructor opens a nonblocking descriptor, and a socket notifier calls ReadEvents whenever it
 * is readable. SetPath and SetActive change the watched canonical folder and its watch descriptor
 * under mutex_. ReadEvents keeps a move out in pendingMove_ until its move in (same cookie)
 * arrives or the 50 ms timer turns it into a deletion, and holds new regular files in writing_
 * until they are closed. Enqueue appends to queue_ and schedules Dispatch, which passes each
 * report to the Do methods in kDispatchOrder.
 */
#include "shell/uOstraShellNotify.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostra {

namespace {

// Every change the reports are made from; the kinds choose what is queued.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ONLYDIR;

// How long a move out waits for its move in before it counts as a deletion. The kernel queues
// both halves in one call, so they are apart only when a read happens to fall between them.
constexpr int kMovePairMs = 50;

// The kinds bit for a kind, e.g. Bit(nkRename) is 1 << 3 = 8.
constexpr TNotifyKinds Bit(TNotifyKind k) { return TNotifyKinds(1) << k; }

// The dispatch order of a report that carries several masks.
constexpr TNotifyKind kDispatchOrder[] = {nkUpdateItem, nkCreate, nkDelete, nkRename,
                                         nkMkDir,      nkRmDir,  nkRenameFolder, nkUpdateDir};

QString WithSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

// Maps a kind to its shell mask value; a value outside the enum yields 0.
uint32_t NotifyKindMask(TNotifyKind kind)
{
    switch (kind) {
    case nkCreate: return kNotifyCreate;
    case nkDelete: return kNotifyDelete;
    case nkUpdateItem: return kNotifyUpdateItem;
    case nkRename: return kNotifyRenameItem;
    case nkMkDir: return kNotifyMkDir;
    case nkRmDir: return kNotifyRmDir;
    case nkRenameFolder: return kNotifyRenameFolder;
    case nkUpdateDir: return kNotifyUpdateDir;
    }
    return 0;
}

TOstraShellNotify::TOstraShellNotify()
    : kinds_(Bit(nkCreate) | Bit(nkDelete) | Bit(nkUpdateItem) | Bit(nkRename))
{
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // On failure neither notifier nor timer is created, and Valid() reports false.
    if (fd_ < 0) return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TOstraShellNotify::ReadEvents);
    moveTimer_ = new QTimer(this);
    moveTimer_->setSingleShot(true);
    moveTimer_->setInterval(kMovePairMs);
    connect(moveTimer_, &QTimer::timeout, this, [this] {
        ReadEvents(); // a move in that is already queued still pairs
        FlushPendingMove();
    });
}

TOstraShellNotify::~TOstraShellNotify()
{
    if (fd_ < 0) return;
    // The notifier is removed before the descriptor is closed, so it never watches a closed
    // descriptor.
    delete notifier_;
    ::close(fd_);
}

bool TOstraShellNotify::Active() const
{
    std::lock_guard lock(mutex_);
    return active_;
}

QString TOstraShellNotify::Path() const
{
    std::lock_guard lock(mutex_);
    return path_;
}

int TOstraShellNotify::RegistrationCount() const
{
    std::lock_guard lock(mutex_);
    return registrations_;
}

TNotifyKinds TOstraShellNotify::Kinds() const
{
    std::lock_guard lock(mutex_);
    return kinds_;
}

void TOstraShellNotify::SetKinds(TNotifyKinds kinds)
{
    std::lock_guard lock(mutex_);
    kinds_ = kinds;
}

void TOstraShellNotify::SetActive(bool value)
{
    std::lock_guard lock(mutex_);
    // A repeated value does nothing; Register runs only when no watch exists and Deregister only
    // when one does.
    if (value == active_) return;
    active_ = value;
    if (!value && wd_ >= 0) Deregister();
    else if (value && wd_ < 0) Register();
}

void TOstraShellNotify::SetPath(const QString &path)
{
    std::lock_guard lock(mutex_);
    // Names differing only in case are different folders here.
    if (path == path_) return;
    path_ = path;
    // An empty path is recorded for Path() but leaves the current watch in place.
    if (path.isEmpty()) return;
    const QFileInfo info(path);
    // The canonical path resolves links and "..", so different spellings of one folder compare
    // equal.
    const QString canonical = info.isDir() ? info.canonicalFilePath() : QString();
    if (canonical.isEmpty()) return; // the previous folder stays in force
    // Updated even when the folder is unchanged, so reports use the latest accepted spelling.
    reportFolder_ = WithSlash(path);
    if (canonical == idList_) return;
    idList_ = canonical;
    // When inactive the folder is only remembered; SetActive(true) registers it later.
    if (active_) Register();
}

void TOstraShellNotify::Register()
{
    if (fd_ < 0) return;
    // The old watch goes first, so its leftover events carry a descriptor that no longer matches
    // wd_ and are skipped.
    if (wd_ >= 0) Deregister();
    if (idList_.isEmpty()) return;
    wd_ = ::inotify_add_watch(fd_, QFile::encodeName(idList_).constData(), kWatchMask);
    // Counted only when the kernel accepted the watch.
    if (wd_ >= 0) ++registrations_;
}

void TOstraShellNotify::Deregister()
{
    ::inotify_rm_watch(fd_, wd_);
    wd_ = -1;
}

void TOstraShellNotify::ReadEvents()
{
    // Aligned so the buffer can be read as inotify_event records.
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        // The descriptor is nonblocking, so EAGAIN or end of data ends the loop; only an
        // interrupted read is retried.
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        int wd;
        QString folder;
        TNotifyKinds kinds;
        {
            std::lock_guard lock(mutex_);
            // When inactive, wd is -1, so every event is skipped except an overflow, which then
            // only clears state.
            wd = active_ ? wd_ : -1;
            folder = reportFolder_;
            kinds = kinds_;
        }
        const auto queue = [&](TNotifyKind kind, const QString &first, const QString &second = {}) {
            if (kinds & Bit(kind)) Enqueue({first, second, NotifyKindMask(kind)});
        };
        // A record is read only while its fixed header fits; the name length then moves to the
        // next record.
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto *ev = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event)) + ev->len;
            if (ev->mask & IN_Q_OVERFLOW) {
                // Reports were lost: the folder has to be listed again.
                FlushPendingMove();
                writing_.clear();
                if (wd >= 0) Enqueue({WithSlash(folder), {}, kNotifyUpdateDir});
                continue;
            }
            // Reports of a folder no longer watched (or of an earlier watch of it) are stale.
            if (ev->wd != wd || ev->len == 0) continue;
            const QString path = folder + QFile::decodeName(QByteArray(ev->name));
            const bool isFolder = ev->mask & IN_ISDIR;
            // Any event other than the matching move in first turns the pending move into a
            // deletion, so reports keep their kernel order.
            if (pendingMove_ && !((ev->mask & IN_MOVED_TO) && ev->cookie == pendingMove_->Cookie)) FlushPendingMove();

            if (ev->mask & IN_CREATE) {
                struct stat st {};
                // lstat does not follow links: a regular file with one link is being written,
                // while a symbolic link or an extra hard link is announced at once.
                const bool regular = ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
                if (isFolder) queue(nkMkDir, path);
                // A new link names a whole file at once; a file being written waits for its close.
                else if (regular && st.st_nlink == 1) writing_ << path;
                else queue(nkCreate, path);
            } else if (ev->mask & IN_CLOSE_WRITE) {
                // Example: a copy gives IN_CREATE (path held in writing_) and then IN_CLOSE_WRITE,
                // which reports a creation rather than an update.
                queue(writing_.removeOne(path) ? nkCreate : nkUpdateItem, path);
            } else if (ev->mask & IN_DELETE) {
                // A file removed before its writer finished was never announced.
                if (!writing_.removeOne(path)) queue(isFolder ? nkRmDir : nkDelete, path);
            } else if (ev->mask & IN_MOVED_FROM) {
                // A file moved away while being written is forgotten; it is reported only as the
                // move out.
                writing_.removeOne(path);
                pendingMove_ = std::make_unique<TPendingMove>(TPendingMove{ev->cookie, path, isFolder});
            } else if (ev->mask & IN_MOVED_TO) {
                if (pendingMove_) {
                    queue(isFolder ? nkRenameFolder : nkRename, pendingMove_->Path, path);
                    pendingMove_.reset();
                } else {
                    // A move in with no move out pending came from elsewhere and counts as a
                    // creation.
                    queue(isFolder ? nkMkDir : nkCreate, path);
                }
            }
        }
    }
    // The timer starts only after the buffer is drained, so it covers only a move whose halves
    // span two reads.
    if (pendingMove_ && !moveTimer_->isActive()) moveTimer_->start();
}

void TOstraShellNotify::FlushPendingMove()
{
    if (!pendingMove_) return;
    // Taken out of pendingMove_ first, so a nested flush finds nothing pending.
    const std::unique_ptr<TPendingMove> move = std::move(pendingMove_);
    moveTimer_->stop();
    const TNotifyKind kind = move->Folder ? nkRmDir : nkDelete;
    TNotifyKinds kinds;
    {
        std::lock_guard lock(mutex_);
        kinds = kinds_;
    }
    if (kinds & Bit(kind)) Enqueue({move->Path, {}, NotifyKindMask(kind)});
}

void TOstraShellNotify::Enqueue(TOstraShellNotificationItem item)
{
    queue_.push_back(std::move(item));
    // A dispatch under way takes the new report after the current one.
    if (queue_.size() == 1) QMetaObject::invokeMethod(this, &TOstraShellNotify::Dispatch, Qt::QueuedConnection);
}

void TOstraShellNotify::Dispatch()
{
    // Handlers may call Enqueue; new reports join the back and are handled in the same loop.
    while (!queue_.empty()) {
        // The report stays queued while its handlers run.
        const TOstraShellNotificationItem item = queue_.front();
        for (const TNotifyKind kind : kDispatchOrder) {
            const uint32_t mask = NotifyKindMask(kind);
            // Every bit of the kind's mask must be present; a report with mask 0x2002 runs
            // DoUpdateItem and then DoCreate.
            if ((item.Mask & mask) != mask) continue;
            switch (kind) {
            case nkUpdateItem: DoUpdateItem(item); break;
            case nkCreate: DoCreate(item); break;
            case nkDelete: DoDelete(item); break;
            case nkRename: DoRename(item); break;
            case nkMkDir: DoMkDir(item); break;
            case nkRmDir: DoRmDir(item); break;
            case nkRenameFolder: DoRenameFolder(item); break;
            case nkUpdateDir: DoUpdateDir(item); break;
            }
        }
        // Popped only after its handlers run, so Enqueue sees a nonempty queue and does not
        // schedule a second Dispatch.
        queue_.pop_front();
    }
}

void TOstraShellNotify::DoUpdateItem(const TOstraShellNotificationItem &item)
{
    if (OnUpdateItem) OnUpdateItem(item.First, {});
}
void TOstraShellNotify::DoCreate(const TOstraShellNotificationItem &item)
{
    if (OnCreate) OnCreate(item.First, {});
}
void TOstraShellNotify::DoDelete(const TOstraShellNotificationItem &item)
{
    if (OnDelete) OnDelete(item.First, item.Second);
}
void TOstraShellNotify::DoRename(const TOstraShellNotificationItem &item)
{
    if (OnRename) OnRename(item.First, item.Second);
}
void TOstraShellNotify::DoUpdateDir(const TOstraShellNotificationItem &item)
{
    if (OnUpdateDir) OnUpdateDir(item.First, {});
}
void TOstraShellNotify::DoMkDir(const TOstraShellNotificationItem &item)
{
    if (OnMkDir) OnMkDir(item.First, {});
}
void TOstraShellNotify::DoRmDir(const TOstraShellNotificationItem &item)
{
    if (OnRmDir) OnRmDir(item.First, {});
}
void TOstraShellNotify::DoRenameFolder(const TOstraShellNotificationItem &item)
{
    if (OnRenameFolder) OnRenameFolder(item.First, item.Second);
}

TOstraShellNotify *ShellNotify()
{
    // Initialized once; when inotify is unavailable the null result is kept and creation is never
    // retried.
    static TOstraShellNotify *instance = [] {
        auto *n = new TOstraShellNotify; // lives for the whole process
        if (n->Valid()) return n;
        delete n;
        return static_cast<TOstraShellNotify *>(nullptr);
    }();
    return instance;
}

} // namespace ostra
