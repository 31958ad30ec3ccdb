/*
 * Identifier lists are built and read here as raw byte runs, and folders of the file system are
 * served through them. A list's items carry path component names, and ListPathBytes joins them
 * with "/" to get a path. An FsFolder holds an absolute list, owns it and caches its path bytes;
 * EnumObjects hands out an FsEnum that turns readdir entries into one-item lists, and BindToObject
 * makes a new FsFolder for a subfolder item. The desktop is one shared FsFolder over the empty
 * list. Names are ordered through CompareNamesUtf8 and AppendNameSortKeyUtf8.
 */
#include "platform/ShellNamespace.h"
#include "platform/FileName.h"

#include "platform/NameOrder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace ostra::shell {

namespace {

// The count field is 16 bits and counts the whole item, header included, so an item can hold at
// most 0xFFFF - 3 bytes of name.
constexpr uint32_t kMaxItemSize = 0xFFFF;
// Two count bytes, then the flags byte; the name begins at offset 3.
constexpr uint32_t kItemHeader = 3; // count and flags byte

// memcpy reads the count in native byte order without assuming the item is aligned.
uint16_t ItemCount(PCItemIDList p)
{
    uint16_t cb;
    std::memcpy(&cb, p, 2);
    return cb;
}

void SetItemCount(PItemIDList p, uint16_t cb)
{
    std::memcpy(p, &cb, 2);
}

PItemIDList AllocList(uint32_t size)
{
    return static_cast<PItemIDList>(ShellAlloc(size));
}

// Example: a list with items "usr" and "lib" gives "/usr/lib"; an empty or null list gives "/".
QByteArray ListPathBytes(PCItemIDList list)
{
    QByteArray path;
    for (PCItemIDList p = list; p && ItemCount(p) != 0; p += ItemCount(p)) {
        path += '/';
        const std::string_view name = ILItemName(p);
        path.append(name.data(), static_cast<qsizetype>(name.size()));
    }
    if (path.isEmpty()) path = "/";
    return path;
}

class FsEnum : public IEnumIDList {
public:
    // Takes ownership of the open directory and closes it when destroyed.
    FsEnum(DIR *dir, uint32_t flags) : dir_(dir), flags_(flags) {}
    ~FsEnum() override { closedir(dir_); }

    bool Next(PItemIDList &item) override
    {
        item = nullptr;
        while (dirent *e = readdir(dir_)) {
            const char *name = e->d_name;
            // "." and ".." are never listed.
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            // Any other name that starts with a dot counts as hidden.
            if (name[0] == '.' && !(flags_ & SHCONTF_INCLUDEHIDDEN)) continue;
            bool folder = e->d_type == DT_DIR;
            if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
                // Only links and file systems without entry types cost a stat.
                struct stat st;
                // fstatat with flags 0 follows links, so a link to a folder counts as a folder and
                // a broken link as a non-folder.
                folder = fstatat(dirfd(dir_), name, &st, 0) == 0 && S_ISDIR(st.st_mode);
            }
            if (!(flags_ & (folder ? SHCONTF_FOLDERS : SHCONTF_NONFOLDERS))) continue;
            item = ILCreateItem(name, folder);
            // A name too long for an item is skipped and the loop goes on to the next entry.
            if (item) return true;
        }
        return false;
    }

private:
    DIR *dir_;
    uint32_t flags_;
};

class FsFolder : public IShellFolder, public std::enable_shared_from_this<FsFolder> {
public:
    // The folder owns the absolute list and frees it in the destructor; the path bytes are
    // computed once here.
    explicit FsFolder(PItemIDList absolute) : abs_(absolute), path_(ListPathBytes(absolute)) {}
    ~FsFolder() override { ILFree(abs_); }

    bool ParseDisplayName(const QString &path, PItemIDList &out) override
    {
        out = nullptr;
        if (path.isEmpty()) return false;
        // The desktop takes a relative path from the current folder, like every file call.
        const QString full = QDir::cleanPath(
            ItemCount(abs_) == 0 ? QFileInfo(path).absoluteFilePath()
                                 : QDir(NameFromBytes(path_)).absoluteFilePath(path));
        const QByteArray bytes = NameToBytes(full);
        struct stat st;
        if (stat(bytes.constData(), &st) != 0) return false;
        // The result is built from the desktop's empty list by appending one item per component;
        // every component but the last is marked a folder, the last by the stat result.
        PItemIDList list = SHGetDesktopIDList();
        const QList<QByteArray> parts = bytes.split('/');
        for (qsizetype i = 0; list && i < parts.size(); ++i) {
            if (parts[i].isEmpty()) continue;
            const bool last = i == parts.size() - 1;
            PItemIDList item = ILCreateItem(std::string_view(parts[i].constData(), parts[i].size()),
                                            last ? S_ISDIR(st.st_mode) : true);
            // Both the old list and the one-item list are freed each round; when an allocation
            // fails the list becomes null, the loop stops and the call fails.
            PItemIDList joined = item ? ILCombine(list, item) : nullptr;
            ILFree(item);
            ILFree(list);
            list = joined;
        }
        out = list;
        return out != nullptr;
    }

    std::unique_ptr<IEnumIDList> EnumObjects(uint32_t flags) override
    {
        // Hidden entries and the folder/non-folder split are filtered later by FsEnum from the
        // flags.
        DIR *dir = opendir(path_.constData());
        if (!dir) return nullptr;
        return std::make_unique<FsEnum>(dir, flags);
    }

    uint32_t GetAttributesOf(PCItemIDList item, uint32_t mask) override
    {
        if (!item || ItemCount(item) == 0) return 0;
        // Only SFGAO_FOLDER is ever answered, from the flags byte of the last item.
        return (mask & SFGAO_FOLDER) && ILItemIsFolder(ILFindLastID(item)) ? SFGAO_FOLDER : 0;
    }

    // The column is ignored. Names are compared item by item; when one list runs out first, the
    // shorter list comes first.
    int32_t CompareIDs(int, PCItemIDList id1, PCItemIDList id2) override
    {
        int result = 0;
        PCItemIDList a = id1, b = id2;
        while (result == 0) {
            const bool endA = !a || ItemCount(a) == 0, endB = !b || ItemCount(b) == 0;
            if (endA || endB) {
                result = endA == endB ? 0 : (endA ? -1 : 1);
                break;
            }
            result = CompareNamesUtf8(ILItemName(a), ILItemName(b));
            a += ItemCount(a);
            b += ItemCount(b);
        }
        // The sign goes into the low 16 bits: -1 becomes 0xFFFF and is returned as 65535, so
        // callers must read those bits as a signed 16-bit value.
        const int16_t code = static_cast<int16_t>(result < 0 ? -1 : (result > 0 ? 1 : 0));
        return static_cast<int32_t>(static_cast<uint16_t>(code));
    }

    void AppendSortKey(PCItemIDList item, std::string &out) override
    {
        // No name's key is a proper prefix of another's, so the keys of the items one after the
        // other order item by item, and a list that is a prefix of another comes first.
        for (PCItemIDList p = item; p && ItemCount(p) != 0; p += ItemCount(p))
            AppendNameSortKeyUtf8(ILItemName(p), out);
    }

    // Parsing names are the full path; the empty list names this folder itself; anything else
    // returns where the last item's name lies inside the list.
    bool GetDisplayNameOf(PCItemIDList id, uint32_t flags, TStrRet &out) override
    {
        if (!id) return false;
        out = TStrRet();
        if (flags & SHGDN_FORPARSING) {
            QByteArray full;
            full.reserve(path_.size() + static_cast<qsizetype>(ILGetSize(id)));
            full.append(path_);
            for (PCItemIDList p = id; ItemCount(p) != 0; p += ItemCount(p)) {
                // Keeps a single slash when this folder is the root "/".
                if (!full.endsWith('/')) full += '/';
                const std::string_view name = ILItemName(p);
                full.append(name.data(), static_cast<qsizetype>(name.size()));
            }
            out.uType = STRRET_WSTR;
            out.pOleStr = NameFromBytes(full);
            return true;
        }
        if (ItemCount(id) == 0) {
            out.uType = STRRET_WSTR;
            out.pOleStr = NameFromBytes(path_);
            return true;
        }
        // The name of the last item, by its place inside the list.
        PCItemIDList last = ILFindLastID(id);
        out.uType = STRRET_OFFSET;
        // Example: items of 7 and 6 bytes put the last item at byte 7 and its name at byte 10.
        out.uOffset = static_cast<uint32_t>(last - id) + kItemHeader;
        return true;
    }

    std::shared_ptr<IShellFolder> BindToObject(PCItemIDList id) override
    {
        // Only an item whose last component carries the folder flag binds; the new folder takes
        // ownership of the combined list.
        if (!id || ItemCount(id) == 0 || !ILItemIsFolder(ILFindLastID(id))) return nullptr;
        PItemIDList absolute = ILCombine(abs_, id);
        if (!absolute) return nullptr;
        return std::make_shared<FsFolder>(absolute);
    }

private:
    PItemIDList abs_;
    QByteArray path_;
};

} // namespace

void *ShellAlloc(size_t size)
{
    // A zero size still allocates one byte; zero-filling is what makes a fresh block already end
    // in a terminator.
    return std::calloc(size ? size : 1, 1);
}

void ShellFree(void *block)
{
    std::free(block);
}

uint32_t ILGetSize(PCItemIDList list)
{
    if (!list) return 0;
    uint32_t size = 0;
    for (PCItemIDList p = list; ItemCount(p) != 0; p += ItemCount(p)) size += ItemCount(p);
    // Adds the two terminator bytes. Example: one item named "abc" has count 6, so the list's size
    // is 8.
    return size + 2;
}

PItemIDList ILClone(PCItemIDList list)
{
    if (!list) return nullptr;
    const uint32_t size = ILGetSize(list);
    PItemIDList copy = AllocList(size);
    if (copy) std::memcpy(copy, list, size);
    return copy;
}

PItemIDList ILCombine(PCItemIDList first, PCItemIDList second)
{
    if (!first) return ILClone(second);
    if (!second) return ILClone(first);
    // The first list's terminator is left out so the second list's items follow on directly and
    // its terminator ends the result.
    const uint32_t a = ILGetSize(first) - 2;
    const uint32_t b = ILGetSize(second);
    PItemIDList out = AllocList(a + b);
    if (!out) return nullptr;
    std::memcpy(out, first, a);
    std::memcpy(out + a, second, b);
    return out;
}

bool ILIsEqual(PCItemIDList a, PCItemIDList b)
{
    // Two null lists are equal; a null and a non-null list are not.
    if (!a || !b) return a == b;
    const uint32_t sa = ILGetSize(a);
    return sa == ILGetSize(b) && std::memcmp(a, b, sa) == 0;
}

PItemIDList ILFindLastID(PCItemIDList list)
{
    if (!list) return nullptr;
    PCItemIDList last = list;
    // On an empty list the result is the terminator itself.
    for (PCItemIDList p = list; ItemCount(p) != 0; p += ItemCount(p)) last = p;
    return const_cast<PItemIDList>(last);
}

bool ILRemoveLastID(PItemIDList list)
{
    if (!list || ItemCount(list) == 0) return false;
    // Zeroing the last item's count turns it into the terminator; the block keeps its allocated
    // size.
    SetItemCount(ILFindLastID(list), 0);
    return true;
}

void ILFree(PItemIDList list)
{
    ShellFree(list);
}

PItemIDList ILCreateItem(std::string_view name, bool folder)
{
    const size_t count = kItemHeader + name.size();
    // Example: a 5-byte name gives count 8 and a 10-byte block; an empty name or a count over
    // 0xFFFF gives nullptr.
    if (name.empty() || count > kMaxItemSize) return nullptr;
    PItemIDList item = AllocList(static_cast<uint32_t>(count + 2));
    if (!item) return nullptr;
    SetItemCount(item, static_cast<uint16_t>(count));
    item[2] = folder ? kItemFolder : 0;
    std::memcpy(item + kItemHeader, name.data(), name.size());
    return item; // the terminator is already zero
}

std::string_view ILItemName(PCItemIDList item)
{
    // A count below the header size, such as the terminator's zero, holds no name.
    if (!item || ItemCount(item) < kItemHeader) return {};
    return {reinterpret_cast<const char *>(item + kItemHeader), ItemCount(item) - kItemHeader};
}

bool ILItemIsFolder(PCItemIDList item)
{
    return item && ItemCount(item) >= kItemHeader && (item[2] & kItemFolder);
}

PItemIDList SHGetDesktopIDList()
{
    // Two zero bytes: only the terminator.
    return AllocList(2);
}

QString ILToPath(PCItemIDList absolute)
{
    return NameFromBytes(ListPathBytes(absolute));
}

std::shared_ptr<IShellFolder> SHGetDesktopFolder()
{
    // Built once on first use; every caller shares the same desktop folder.
    static const std::shared_ptr<IShellFolder> desktop =
        std::make_shared<FsFolder>(SHGetDesktopIDList());
    return desktop;
}

bool IsValidUtf8(std::string_view s)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const auto *end = p + s.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        uint32_t cp, min;
        // C0 and C1 would only start overlong two-byte forms, and lead bytes above F4 would exceed
        // 0x10FFFF, so all of these are rejected here.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        // The lead byte needs `extra` continuation bytes after it; example: E2 with only one byte
        // after it fails here.
        if (end - p <= extra) return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Rejects overlong forms (for example E0 80 80 decodes to 0, below 0x800), values above
        // 0x10FFFF and UTF-16 surrogates.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        p += extra + 1;
    }
    return true;
}

} // namespace ostra::shell
