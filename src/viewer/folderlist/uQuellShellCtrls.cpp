#include "viewer/folderlist/uQuellShellCtrls.h"
#include "platform/FileName.h"

#include "common/uQuellMirelLib.h"
#include "platform/ShellNamespaceMounts.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace ostra {

using namespace shell;

namespace {

uint16_t ItemCount(PCItemIDList p)
{
    uint16_t cb;
    std::memcpy(&cb, p, 2);
    return cb;
}

// Two root texts that differ only in letter case are one folder only when the file system
// says so: on a case-sensitive disk "Pics" and "pics" are different folders.
bool SameRoot(const QString &a, const QString &b)
{
    if (a.compare(b, Qt::CaseInsensitive) != 0) return false;
    if (a == b) return true;
    struct stat sa, sb;
    return stat(NameToBytes(a).constData(), &sa) == 0 &&
           stat(NameToBytes(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

} // namespace

// ---- Item ID list helpers ----

PItemIDList IDListAlloc(uint32_t size)
{
    return static_cast<PItemIDList>(ShellAlloc(size));
}

PItemIDList IDListNext(PCItemIDList item)
{
    return const_cast<PItemIDList>(item + ItemCount(item));
}

uint32_t IDListSize(PCItemIDList list)
{
    if (!list) return 0;
    uint32_t size = 0;
    for (PCItemIDList p = list; ItemCount(p) != 0; p = IDListNext(p)) size += ItemCount(p);
    return size + 2;
}

PItemIDList IDListCopy(PCItemIDList list)
{
    const uint32_t size = IDListSize(list);
    if (size == 0) return nullptr;
    PItemIDList copy = IDListAlloc(size);
    if (copy) std::memcpy(copy, list, size);
    return copy;
}

PItemIDList IDListConcat(PCItemIDList first, PCItemIDList second)
{
    const uint32_t firstSize = first ? IDListSize(first) - 2 : 0;
    const uint32_t secondSize = second ? IDListSize(second) : 2;
    PItemIDList out = IDListAlloc(firstSize + secondSize);
    if (!out) return nullptr;
    if (firstSize) std::memcpy(out, first, firstSize);
    if (second) std::memcpy(out + firstSize, second, secondSize);
    return out; // a missing second leaves the zero-filled terminator
}

void IDListFree(PItemIDList list)
{
    ShellFree(list);
}

// ---- Shell helpers ----

QString StrRetToString(PCItemIDList id, const TStrRet &strRet)
{
    switch (strRet.uType) {
    case STRRET_WSTR:
        return strRet.pOleStr.isNull() ? QString() : strRet.pOleStr;
    case STRRET_OFFSET: {
        if (!id) return {};
        const uint32_t count = ItemCount(id);
        if (strRet.uOffset >= count) return {};
        const char *start = reinterpret_cast<const char *>(id) + strRet.uOffset;
        const size_t length = strnlen(start, count - strRet.uOffset);
        return NameFromBytes(QByteArray(start, static_cast<qsizetype>(length)));
    }
    case STRRET_CSTR:
        return NameFromBytes(
            QByteArray(strRet.cStr, static_cast<qsizetype>(strnlen(strRet.cStr, sizeof strRet.cStr))));
    default:
        return {};
    }
}

QString GetDisplayName(IShellFolder *folder, PCItemIDList id, uint32_t flags)
{
    if (!folder) return {};
    TStrRet strRet;
    if (!folder->GetDisplayNameOf(id, flags, strRet)) return {};
    return StrRetToString(id, strRet);
}

std::shared_ptr<IShellFolder> BindShellFolder(IShellFolder *parent, PCItemIDList id)
{
    std::shared_ptr<IShellFolder> result;
    if (parent) result = parent->BindToObject(id);
    // The shell's second way (a UI object or view object of the parent) has no counterpart in
    // this namespace: a folder is bound directly or not at all.
    if (!result) result = SHGetDesktopFolder()->BindToObject(id);
    return result;
}

bool IsLocalDrivePath(const QString &path)
{
    if (!path.startsWith('/')) return false;
    QString lower = path.toLower();
    if (!lower.endsWith('/')) lower += '/';
    if (lower == InternetCacheFolderFromEnvironment().toLower()) return false;
    return !IsNetworkFileSystem(path);
}

// ---- Items ----

TShellFolder::TShellFolder(DesktopTag)
{
    RelativeID = SHGetDesktopIDList();
    AbsoluteID = SHGetDesktopIDList();
}

TShellFolder &DesktopItem()
{
    static TShellFolder desktop{TShellFolder::DesktopTag{}};
    return desktop;
}

TShellFolder::TShellFolder(TShellFolder *parent, PCItemIDList relativeId,
                           std::shared_ptr<IShellFolder> shellFolder)
    : TShellFolder(parent, IDListCopy(relativeId), std::move(shellFolder), Adopt{})
{
}

TShellFolder::TShellFolder(TShellFolder *parent, PItemIDList relativeId,
                           std::shared_ptr<IShellFolder> shellFolder, Adopt)
    : RelativeID(relativeId), Parent(parent ? parent : &DesktopItem()),
      ShellFolder(std::move(shellFolder))
{
    MakeAbsoluteID(parent);
}

void TShellFolder::MakeAbsoluteID(TShellFolder *parent)
{
    if (parent) {
        AbsoluteID = IDListConcat(parent->AbsoluteID, RelativeID);
    } else {
        PItemIDList desktop = SHGetDesktopIDList();
        AbsoluteID = IDListConcat(desktop, RelativeID);
        IDListFree(desktop);
    }
}

TShellFolder::~TShellFolder()
{
    IDListFree(RelativeID);
    IDListFree(AbsoluteID);
}

IShellFolder *TShellFolder::ParentShellFolder() const
{
    // The desktop item (the only item without a parent) has no interface of its own: it
    // stands for the desktop's.
    if (Parent && Parent->Parent) return Parent->ShellFolder.get();
    static IShellFolder *const desktop = SHGetDesktopFolder().get();
    return desktop;
}

bool TShellFolder::IsFolder() const
{
    // Asked on every comparison of a sort; an item does not change its kind.
    if (isFolder_ < 0) {
        IShellFolder *parent = ParentShellFolder();
        isFolder_ =
            parent && (parent->GetAttributesOf(RelativeID, SFGAO_FOLDER) & SFGAO_FOLDER) != 0;
    }
    return isFolder_ == 1;
}

QString TShellFolder::ParsingName() const
{
    return GetDisplayName(SHGetDesktopFolder().get(), AbsoluteID, SHGDN_FORPARSING);
}

int CompareShellItems(const TShellFolder *item1, const TShellFolder *item2)
{
    if (!item1 || !item2) return 0;
    const int folders = (item2->IsFolder() ? 1 : 0) - (item1->IsFolder() ? 1 : 0);
    if (folders != 0) return folders;
    IShellFolder *parent = item1->ParentShellFolder();
    if (!parent) return 0;
    const int32_t hr = parent->CompareIDs(0, item1->RelativeID, item2->RelativeID);
    return static_cast<int16_t>(static_cast<uint16_t>(hr & 0xFFFF));
}

// ---- The list ----

TMyQuellShellList::TMyQuellShellList() = default;

TMyQuellShellList::~TMyQuellShellList()
{
    ClearItems(); // items point at the root folder
}

void TMyQuellShellList::SetRoot(const QString &path)
{
    if (!filterChanged_ && SameRoot(path, root_)) return;
    filterChanged_ = false;
    root_ = path;
    ResolveRoot();
    Enumerate();
}

void TMyQuellShellList::Reload(const QString &path)
{
    filterChanged_ = false;
    root_ = path;
    ResolveRoot();
    Enumerate();
}

void TMyQuellShellList::ResolveRoot()
{
    ClearItems();
    rootFolder_.reset();
    PItemIDList id = nullptr;
    auto desktop = SHGetDesktopFolder();
    if (root_ == rfDesktop) {
        id = SHGetDesktopIDList();
    } else if (!root_.isEmpty()) {
        desktop->ParseDisplayName(root_, id);
    }
    if (!id) {
        // Unknown to the namespace: no items, and the same text is tried afresh next time.
        root_.clear();
        return;
    }
    // Only the desktop itself falls back to the desktop's interface; another path that does
    // not bind (a file) enumerates nothing rather than the desktop.
    std::shared_ptr<IShellFolder> folder = BindShellFolder(desktop.get(), id);
    if (!folder && ItemCount(id) == 0) folder = desktop;
    rootFolder_ = std::make_unique<TShellFolder>(nullptr, id, std::move(folder));
    IDListFree(id);
}

void TMyQuellShellList::Enumerate()
{
    ClearItems();
    if (!rootFolder_ || !rootFolder_->ShellFolder) return;
    uint32_t flags = 0;
    if (objectTypes_ & otFolders) flags |= SHCONTF_FOLDERS;
    if (objectTypes_ & otNonFolders) flags |= SHCONTF_NONFOLDERS;
    if (objectTypes_ & otHidden) flags |= SHCONTF_INCLUDEHIDDEN;
    IShellFolder *folder = rootFolder_->ShellFolder.get();
    std::unique_ptr<shell::IEnumIDList> list = folder->EnumObjects(flags);
    if (!list) return;
    PItemIDList id = nullptr;
    while (list->Next(id)) {
        if (nameFilter_ && !nameFilter_(ILItemName(id))) {
            IDListFree(id);
            continue;
        }
        // Only a folder item binds to an interface; asking for the others finds nothing.
        auto shellFolder = ILItemIsFolder(id) ? BindShellFolder(folder, id) : nullptr;
        storage_.emplace_back(rootFolder_.get(), id, std::move(shellFolder), TShellFolder::Adopt{});
        items_.push_back(&storage_.back());
    }
    SortItems();
}

void TMyQuellShellList::SortItems()
{
    // The order of CompareShellItems (folders first, then the parent's name column), computed
    // on compact keys: comparing the items themselves touches scattered heap blocks on every
    // step, which costs more than the comparison in a large folder.
    if (items_.empty()) return;
    IShellFolder *parent = items_.front()->ParentShellFolder();
    if (!parent) return;
    struct Key {
        uint32_t offset;
        uint32_t length;
        uint32_t index;
        bool folder;
    };
    std::string arena;
    arena.reserve(items_.size() * 48);
    std::vector<Key> keys;
    keys.reserve(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) {
        const size_t at = arena.size();
        parent->AppendSortKey(items_[i]->RelativeID, arena);
        keys.push_back({static_cast<uint32_t>(at), static_cast<uint32_t>(arena.size() - at),
                        static_cast<uint32_t>(i), items_[i]->IsFolder()});
    }
    const std::string_view all(arena);
    std::sort(keys.begin(), keys.end(), [all](const Key &a, const Key &b) {
        if (a.folder != b.folder) return a.folder;
        return all.substr(a.offset, a.length) < all.substr(b.offset, b.length);
    });
    std::vector<TShellFolder *> sorted;
    sorted.reserve(items_.size());
    for (const Key &k : keys) sorted.push_back(items_[k.index]);
    items_ = std::move(sorted);
}

void ExpandShortPath(QString &path)
{
    if (!path.contains('~')) return;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty()) path = canonical;
}

} // namespace ostra
