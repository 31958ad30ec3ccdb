// TBrowseList: the pictures the viewer steps through and the position in them. The main
// window owns the one list; the loader, the list builder, the banner, the slideshow and the
// folder watch all work on it by reference. Every member takes the list's own lock, so a reader
// on another thread always sees a whole list; a sequence of calls that must see the same list
// compares Generation() before and after.
#pragma once
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <mutex>

namespace ostra {

class TBrowseList {
public:
    int Count() const;
    bool IsEmpty() const { return Count() == 0; }
    // May be -1 or past the end until ClampIndex() settles it.
    int Index() const;
    void SetIndex(int index);
    // Wraps the position the way stepping does: past the end to the first, before the first to
    // the last. Returns it; -1 for an empty list.
    int ClampIndex();
    // Keeps the position inside the list without wrapping (after an entry left it).
    int LimitIndex();

    QString At(int index) const; // empty when out of range
    QString Current() const;     // the entry at the clamped position
    QStringList Entries() const;
    // Position of `path` compared exactly (Linux names are case-sensitive); -1 when absent.
    int IndexOf(const QString &path) const;

    // The next entry moves up into `index`; the position moves back when the removed entry was
    // before it.
    bool RemoveAt(int index);
    bool Replace(int index, const QString &path);
    void Append(const QString &path);
    // A new list: Generation() moves on.
    void Assign(QStringList entries, int index);
    void Clear();
    uint64_t Generation() const;

    // What an edit of several steps sees, under the lock.
    struct TState {
        QStringList &Entries;
        int &Index;
        bool Rebuilding; // a list builder job is making a new list of this folder
    };
    template <typename Fn> auto Edit(Fn &&fn)
    {
        std::lock_guard lock(mutex_);
        TState state{entries_, index_, rebuilding_ > 0};
        return fn(state);
    }

    // Held by a list builder job while it makes a new list: change reports are dropped meanwhile.
    class TRebuild {
    public:
        explicit TRebuild(TBrowseList &list);
        ~TRebuild();
        TRebuild(const TRebuild &) = delete;
        TRebuild &operator=(const TRebuild &) = delete;

    private:
        TBrowseList &list_;
    };

private:
    mutable std::mutex mutex_;
    QStringList entries_;
    int index_ = -1;
    uint64_t generation_ = 0;
    int rebuilding_ = 0;
};

// The wrap of stepping, for a position and a count.
inline int WrapIndex(int index, int count)
{
    if (count <= 0) return -1;
    if (index >= count) return 0;
    if (index < 0) return count - 1;
    return index;
}

inline int TBrowseList::Count() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(entries_.size());
}

inline int TBrowseList::Index() const
{
    std::lock_guard lock(mutex_);
    return index_;
}

inline void TBrowseList::SetIndex(int index)
{
    std::lock_guard lock(mutex_);
    index_ = index;
}

inline int TBrowseList::ClampIndex()
{
    std::lock_guard lock(mutex_);
    index_ = WrapIndex(index_, static_cast<int>(entries_.size()));
    return index_;
}

inline int TBrowseList::LimitIndex()
{
    std::lock_guard lock(mutex_);
    index_ = std::clamp(index_, 0, std::max(static_cast<int>(entries_.size()) - 1, 0));
    if (entries_.isEmpty()) index_ = -1;
    return index_;
}

inline QString TBrowseList::At(int index) const
{
    std::lock_guard lock(mutex_);
    return index >= 0 && index < entries_.size() ? entries_.at(index) : QString();
}

inline QString TBrowseList::Current() const
{
    std::lock_guard lock(mutex_);
    const int i = WrapIndex(index_, static_cast<int>(entries_.size()));
    return i >= 0 ? entries_.at(i) : QString();
}

inline QStringList TBrowseList::Entries() const
{
    std::lock_guard lock(mutex_);
    return entries_;
}

inline int TBrowseList::IndexOf(const QString &path) const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(entries_.indexOf(path));
}

inline bool TBrowseList::RemoveAt(int index)
{
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= entries_.size()) return false;
    entries_.removeAt(index);
    if (index < index_) --index_;
    return true;
}

inline bool TBrowseList::Replace(int index, const QString &path)
{
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= entries_.size()) return false;
    entries_[index] = path;
    return true;
}

inline void TBrowseList::Append(const QString &path)
{
    std::lock_guard lock(mutex_);
    entries_.append(path);
}

inline void TBrowseList::Assign(QStringList entries, int index)
{
    std::lock_guard lock(mutex_);
    entries_ = std::move(entries);
    index_ = index;
    ++generation_;
}

inline void TBrowseList::Clear() { Assign({}, -1); }

inline uint64_t TBrowseList::Generation() const
{
    std::lock_guard lock(mutex_);
    return generation_;
}

inline TBrowseList::TRebuild::TRebuild(TBrowseList &list) : list_(list)
{
    std::lock_guard lock(list_.mutex_);
    ++list_.rebuilding_;
}

inline TBrowseList::TRebuild::~TRebuild()
{
    std::lock_guard lock(list_.mutex_);
    --list_.rebuilding_;
}

} // namespace ostra
