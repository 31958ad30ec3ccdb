// Stand-in for the viewer's browsing list until the main window provides it; same interface.
#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <mutex>

namespace ostra {

// Paths with a current index and a generation under one mutex; every call locks on its own, so
// Current() reads the index and the entry under two separate locks.
class TBrowseList {
public:
    int Count() const { std::lock_guard l(m_); return static_cast<int>(e_.size()); }
    int Index() const { std::lock_guard l(m_); return i_; }
    void SetIndex(int index) { std::lock_guard l(m_); i_ = index; }
    // Wraps around: with 5 entries an index of 5 becomes 0 and -1 becomes 4; an empty list sets
    // -1.
    int ClampIndex()
    {
        std::lock_guard l(m_);
        if (e_.isEmpty()) return i_ = -1;
        if (i_ >= e_.size()) i_ = 0;
        else if (i_ < 0) i_ = static_cast<int>(e_.size()) - 1;
        return i_;
    }
    // An index outside the list gives an empty string.
    QString At(int index) const { std::lock_guard l(m_); return index >= 0 && index < e_.size() ? e_.at(index) : QString(); }
    QString Current() const { return At(Index()); }
    QStringList Entries() const { std::lock_guard l(m_); return e_; }
    int IndexOf(const QString &path) const { std::lock_guard l(m_); return static_cast<int>(e_.indexOf(path)); }
    bool RemoveAt(int index)
    {
        std::lock_guard l(m_);
        if (index < 0 || index >= e_.size()) return false;
        e_.removeAt(index);
        return true;
    }
    bool Replace(int index, const QString &path)
    {
        std::lock_guard l(m_);
        if (index < 0 || index >= e_.size()) return false;
        e_[index] = path;
        return true;
    }
    // Each assignment bumps the generation, Clear included, so holders of an index can tell the
    // list was replaced; RemoveAt and Replace leave it unchanged.
    void Assign(QStringList entries, int index) { std::lock_guard l(m_); e_ = std::move(entries); i_ = index; ++g_; }
    void Clear() { Assign({}, -1); }
    uint64_t Generation() const { std::lock_guard l(m_); return g_; }

private:
    mutable std::mutex m_;
    QStringList e_;
    int i_ = -1;
    uint64_t g_ = 0;
};

// List mode's fetch over a browsing list, as the viewer will offer it.
QString FetchArchiveFile(const TBrowseList &list, int index, bool ask, bool wait);

} // namespace ostra
