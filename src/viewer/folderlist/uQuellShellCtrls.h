// The folder item list: one folder of the shell namespace, enumerated and put in the order in
// which the desktop lists a folder's names (folders first).
#pragma once
#include "platform/ShellNamespace.h"

#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

namespace ostra {

using shell::IShellFolder;
using shell::PCItemIDList;
using shell::PItemIDList;

// ---- Item ID list helpers ----

PItemIDList IDListAlloc(uint32_t size);           // zero-filled; nullptr when out of memory
PItemIDList IDListNext(PCItemIDList item);        // the item after `item`
uint32_t IDListSize(PCItemIDList list);           // 0 for none, else counts + 2
PItemIDList IDListCopy(PCItemIDList list);
PItemIDList IDListConcat(PCItemIDList first, PCItemIDList second); // missing first = empty
void IDListFree(PItemIDList list);

// ---- Shell helpers ----

// Kind 0: the string (empty for none); kind 1: the bytes that start uOffset bytes into `id`,
// (first item's count - offset) of them, cut at the end of that item; kind 2: the record's
// own text up to its NUL.
QString StrRetToString(PCItemIDList id, const shell::TStrRet &strRet);
// Empty when there is no folder or it cannot name the item.
QString GetDisplayName(IShellFolder *folder, PCItemIDList id, uint32_t flags);
// The folder interface of `id` below `parent`, else through the desktop; nullptr for items
// that are not folders. With no parent only the desktop is asked.
std::shared_ptr<IShellFolder> BindShellFolder(IShellFolder *parent, PCItemIDList id);
// A local folder: an absolute path on a local file system that is not the Internet-cache
// folder itself. Network and FUSE mounts, relative paths and the cache take the plain listing.
bool IsLocalDrivePath(const QString &path);

// ---- Items ----

class TShellFolder {
public:
    // `parent` nullptr: the unit's desktop item is the parent and the desktop's ID list the
    // start of AbsoluteID. Copies `relativeId`.
    TShellFolder(TShellFolder *parent, PCItemIDList relativeId,
                 std::shared_ptr<IShellFolder> shellFolder);
    // Takes `relativeId` over instead of copying it (an enumerated ID that nobody else owns).
    struct Adopt {};
    TShellFolder(TShellFolder *parent, PItemIDList relativeId,
                 std::shared_ptr<IShellFolder> shellFolder, Adopt);
    ~TShellFolder();
    TShellFolder(const TShellFolder &) = delete;
    TShellFolder &operator=(const TShellFolder &) = delete;

    PItemIDList RelativeID = nullptr;
    PItemIDList AbsoluteID = nullptr;
    TShellFolder *Parent = nullptr;
    std::shared_ptr<IShellFolder> ShellFolder;

    // The parent's interface, or the desktop's when there is no parent.
    IShellFolder *ParentShellFolder() const;
    bool IsFolder() const;
    QString ParsingName() const; // the full path for file-system items

private:
    mutable int8_t isFolder_ = -1; // not yet asked
    void MakeAbsoluteID(TShellFolder *parent);
    struct DesktopTag {};
    explicit TShellFolder(DesktopTag);
    friend TShellFolder &DesktopItem();
};

// The unit's item for the desktop itself (no parent, no interface).
TShellFolder &DesktopItem();

// Folders first, then the parent folder's name column; 0 when either item is missing.
int CompareShellItems(const TShellFolder *item1, const TShellFolder *item2);

enum TObjectType : uint8_t { otFolders = 1, otNonFolders = 2, otHidden = 4 };
using TObjectTypes = uint8_t;

class TMyQuellShellList {
public:
    TMyQuellShellList();
    ~TMyQuellShellList();
    TMyQuellShellList(const TMyQuellShellList &) = delete;
    TMyQuellShellList &operator=(const TMyQuellShellList &) = delete;

    static inline const QString rfDesktop = QStringLiteral("rfDesktop");

    const QString &Root() const { return root_; }
    // Nothing happens for the current root in any letter case when it names the same folder
    // (the items are not enumerated again). A root that cannot be resolved leaves the list
    // empty and is forgotten, so the next call tries again.
    void SetRoot(const QString &path);
    // Makes `path` the root and enumerates it afresh, also when it is the current root: the
    // list builder must see what the folder holds now, not what it held at the last visit.
    void Reload(const QString &path);
    TObjectTypes ObjectTypes() const { return objectTypes_; }
    void SetObjectTypes(TObjectTypes types) { objectTypes_ = types; } // used at next enumeration
    // Keeps only the items whose name (as the file system stores it) passes; nullptr keeps all.
    // Entries left out cost no item, which matters in large folders. A different filter makes
    // the next SetRoot enumerate again, even for the same root.
    using TNameFilter = bool (*)(std::string_view name);
    void SetNameFilter(TNameFilter filter)
    {
        if (filter != nameFilter_) filterChanged_ = true;
        nameFilter_ = filter;
    }
    TShellFolder *RootFolder() const { return rootFolder_.get(); }

    int Count() const { return static_cast<int>(items_.size()); }
    TShellFolder *Items(int i) const { return items_.at(static_cast<size_t>(i)); }

private:
    void ResolveRoot();
    void Enumerate();
    void SortItems();
    void ClearItems()
    {
        items_.clear();
        storage_.clear();
    }

    QString root_ = rfDesktop;
    std::unique_ptr<TShellFolder> rootFolder_;
    TObjectTypes objectTypes_ = otFolders | otNonFolders;
    TNameFilter nameFilter_ = nullptr;
    bool filterChanged_ = false;
    // The items live in blocks rather than one heap block each; items_ holds them in order.
    std::deque<TShellFolder> storage_;
    std::vector<TShellFolder *> items_;
};

// A path that contains "~" becomes its canonical long form; a path that cannot be resolved
// comes back unchanged.
void ExpandShortPath(QString &path);

} // namespace ostra
