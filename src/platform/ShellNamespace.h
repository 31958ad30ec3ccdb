// A small shell namespace over the file system: item identifier lists whose items are path
// components, folders that enumerate with readdir, display names and the desktop's name order.
//
// An ID list is a run of items, each a 16-bit byte count (counting its own two bytes) and then
// its bytes; a 16-bit zero ends the run. Our items hold one flags byte and the component's name
// as the file system stores it (UTF-8, no terminator). The desktop is the root folder "/"; its
// ID list is empty. Lists come from ShellAlloc (zero-filled) and go back through ShellFree.
#pragma once
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ostra::shell {

using PItemIDList = uint8_t *;
using PCItemIDList = const uint8_t *;

// The task allocator: zero-filled blocks; nullptr when out of memory.
void *ShellAlloc(size_t size);
void ShellFree(void *block);

constexpr uint8_t kItemFolder = 0x01; // flags byte of an item

// Enumeration flags.
constexpr uint32_t SHCONTF_FOLDERS = 0x20;
constexpr uint32_t SHCONTF_NONFOLDERS = 0x40;
constexpr uint32_t SHCONTF_INCLUDEHIDDEN = 0x80;
// Attribute asked of GetAttributesOf.
constexpr uint32_t SFGAO_FOLDER = 0x20000000;
// Display-name kinds.
constexpr uint32_t SHGDN_NORMAL = 0;
constexpr uint32_t SHGDN_INFOLDER = 1;
constexpr uint32_t SHGDN_FORPARSING = 0x8000;

// The shell's list primitives (all tolerate nullptr where a list may be missing).
uint32_t ILGetSize(PCItemIDList list);                 // 0 for none, else counts + 2
PItemIDList ILClone(PCItemIDList list);                // nullptr for none
PItemIDList ILCombine(PCItemIDList first, PCItemIDList second);
bool ILIsEqual(PCItemIDList a, PCItemIDList b);        // byte-equal lists
PItemIDList ILFindLastID(PCItemIDList list);           // the last item, or the terminator
bool ILRemoveLastID(PItemIDList list);                 // false when the list is empty
void ILFree(PItemIDList list);
// A one-item list for a path component; nullptr when the name does not fit in an item.
PItemIDList ILCreateItem(std::string_view name, bool folder);
// The name and flags held by a single item.
std::string_view ILItemName(PCItemIDList item);
bool ILItemIsFolder(PCItemIDList item);

// The desktop's own ID list (empty); free with ILFree.
PItemIDList SHGetDesktopIDList();
// "/" joined with the components; "/" for the desktop.
QString ILToPath(PCItemIDList absolute);

// The kinds of a returned display name.
constexpr uint32_t STRRET_WSTR = 0;
constexpr uint32_t STRRET_OFFSET = 1;
constexpr uint32_t STRRET_CSTR = 2;

struct TStrRet {
    uint32_t uType = STRRET_WSTR;
    QString pOleStr;      // kind 0; a null string stands for a null pointer
    uint32_t uOffset = 0; // kind 1: byte offset into the ID list the name was asked for
    char cStr[260] = {};  // kind 2
};

class IEnumIDList {
public:
    virtual ~IEnumIDList() = default;
    // The next item as a new one-item list (the caller frees it); false at the end.
    virtual bool Next(PItemIDList &item) = 0;
};

class IShellFolder {
public:
    virtual ~IShellFolder() = default;
    // An absolute ID list for a path (made absolute and cleaned first); false when the path
    // does not exist.
    virtual bool ParseDisplayName(const QString &path, PItemIDList &out) = 0;
    // nullptr when the folder cannot be read.
    virtual std::unique_ptr<IEnumIDList> EnumObjects(uint32_t flags) = 0;
    // The asked attributes that one item of this folder has.
    virtual uint32_t GetAttributesOf(PCItemIDList item, uint32_t mask) = 0;
    // Column 0 is the name column; the result's low 16 bits, as a signed number, order the
    // two items (negative: id1 first). Lists with several items compare item by item.
    virtual int32_t CompareIDs(int column, PCItemIDList id1, PCItemIDList id2) = 0;
    // Appends bytes for one item whose bytewise order is the order of CompareIDs on column 0,
    // so that large folders sort on compact keys.
    virtual void AppendSortKey(PCItemIDList item, std::string &out) = 0;
    virtual bool GetDisplayNameOf(PCItemIDList id, uint32_t flags, TStrRet &out) = 0;
    // The folder that `id` (relative to this folder) names; nullptr when it is not a folder.
    virtual std::shared_ptr<IShellFolder> BindToObject(PCItemIDList id) = 0;
};

std::shared_ptr<IShellFolder> SHGetDesktopFolder();

// True when `s` is valid UTF-8, so that a path made of it survives a round trip via QString.
bool IsValidUtf8(std::string_view s);

} // namespace ostra::shell
