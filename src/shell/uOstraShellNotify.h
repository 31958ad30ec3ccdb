// TOstraShellNotify: watches the one folder on show (not its subfolders) with inotify and hands
// the changes, one at a time and in arrival order, to handlers on the window thread.
//
// Threads: the inotify descriptor is read on the thread that made the object (the window
// thread), where the queue lives and every handler runs. SetPath and SetActive may also be called
// from the list builder's thread; they only change the watch and the fields under a mutex.
//
// What a report means on Linux:
// - created: a file moved or linked into the folder at once; a file written there once its
//   writer has closed it (so a half-copied picture is never announced);
// - deleted: removed, or moved to another folder;
// - renamed: moved within the folder (the kernel's move out and move in with one cookie);
// - updated: a file written again and closed; attribute changes are not reported;
// - folder updated: the kernel's event queue overflowed, so reports were lost and the folder must
//   be listed again.
// Changes made by other machines on a network mount are not seen (inotify sees local calls only).
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QSocketNotifier;
class QTimer;

namespace ostra {

enum TNotifyKind { nkCreate, nkDelete, nkUpdateItem, nkRename, nkMkDir, nkRmDir, nkRenameFolder, nkUpdateDir };
using TNotifyKinds = uint32_t; // bit (1 << kind)

// Event masks of the reports, in the values the shell gives them.
enum : uint32_t {
    kNotifyRenameItem = 0x1,
    kNotifyCreate = 0x2,
    kNotifyDelete = 0x4,
    kNotifyMkDir = 0x8,
    kNotifyRmDir = 0x10,
    kNotifyAttributes = 0x800,
    kNotifyUpdateDir = 0x1000,
    kNotifyUpdateItem = 0x2000,
    kNotifyRenameFolder = 0x20000,
};
uint32_t NotifyKindMask(TNotifyKind kind);

// One queued report: full paths (the second only for renames) and the event mask.
struct TOstraShellNotificationItem {
    QString First;
    QString Second;
    uint32_t Mask = 0;
};

class TOstraShellNotify : public QObject {
    Q_OBJECT
public:
    // A handler gets the report's first and second path (empty where the kind has none).
    using THandler = std::function<void(const QString &first, const QString &second)>;

    TOstraShellNotify();
    ~TOstraShellNotify() override;

    // False when the kernel refused an inotify instance; the object then never reports.
    bool Valid() const { return fd_ >= 0; }

    bool Active() const;
    void SetActive(bool value);
    QString Path() const;
    // Another spelling of the folder being watched (trailing "/", "..", a symbolic link) keeps the
    // registration; a path that names no folder leaves the previous one in force.
    void SetPath(const QString &path);
    TNotifyKinds Kinds() const;
    void SetKinds(TNotifyKinds kinds);
    // How many times a watch was registered; lets tests see that a spelling did not register anew.
    int RegistrationCount() const;

    // Handler slots; a handler is called only when set.
    THandler OnUpdateItem, OnCreate, OnDelete, OnRename, OnUpdateDir, OnMkDir, OnRmDir, OnRenameFolder;

    // Reports waiting to be handed out, the one being handled first.
    const std::deque<TOstraShellNotificationItem> &Queue() const { return queue_; }

    // Queues a report as if the kernel had delivered it (window thread).
    void Enqueue(TOstraShellNotificationItem item);

protected:
    virtual void DoUpdateItem(const TOstraShellNotificationItem &item);
    virtual void DoCreate(const TOstraShellNotificationItem &item);
    virtual void DoDelete(const TOstraShellNotificationItem &item);
    virtual void DoRename(const TOstraShellNotificationItem &item);
    virtual void DoUpdateDir(const TOstraShellNotificationItem &item);
    virtual void DoMkDir(const TOstraShellNotificationItem &item);
    virtual void DoRmDir(const TOstraShellNotificationItem &item);
    virtual void DoRenameFolder(const TOstraShellNotificationItem &item);

private:
    void Register();   // with mutex_ held
    void Deregister(); // with mutex_ held
    void ReadEvents();
    void FlushPendingMove();
    void Dispatch();

    int fd_ = -1;
    QSocketNotifier *notifier_ = nullptr;
    QTimer *moveTimer_ = nullptr;

    mutable std::mutex mutex_; // guards the fields below up to queue_
    bool active_ = false;
    TNotifyKinds kinds_;
    QString path_;
    QString idList_;       // the canonical folder: what "the same folder" means
    QString reportFolder_; // the accepted spelling, with "/": reports name files below it
    int wd_ = -1;
    int registrations_ = 0;

    std::deque<TOstraShellNotificationItem> queue_;
    // A move out of the folder waits for its move in (same cookie) before it counts as deleted.
    struct TPendingMove {
        uint32_t Cookie = 0;
        QString Path;
        bool Folder = false;
    };
    std::unique_ptr<TPendingMove> pendingMove_;
    // Files created and still open for writing, by name: announced when closed.
    QStringList writing_;
};

// The program's one instance, made on the first call (on the window thread); null when inotify is
// not available.
TOstraShellNotify *ShellNotify();

} // namespace ostra
