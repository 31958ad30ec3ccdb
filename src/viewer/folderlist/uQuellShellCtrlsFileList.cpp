#include "viewer/folderlist/uQuellShellCtrlsFileList.h"
#include "platform/FileName.h"

#include "common/AppGlobals.h"
#include "viewer/folderlist/BrowseList.h"
#include "common/uQuellMirelLib.h"
#include "platform/ShellNamespace.h"
#include "viewer/folderlist/uQuellShellCtrls.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace ostra {

namespace {

bool PathExists(const QString &path)
{
    struct stat st {};
    return ::lstat(NameToBytes(path).constData(), &st) == 0;
}

// The classification looks only at the text from the last "."; no picture extension is
// longer than ".targa", so longer ones are passed over without building a string.
//
// A folder holds few distinct extensions, so each thread remembers the verdicts for the ones it
// has seen (ASCII letters lower-cased, as the classification does): asking the format table
// for every entry cost more than reading the folder.
bool IsPictureExtension(std::string_view ext)
{
    struct Verdict {
        uint64_t bytes;
        size_t size;
        bool picture;
    };
    constexpr size_t kMaxVerdicts = 64;
    thread_local std::vector<Verdict> verdicts;
    char lower[8] = {};
    for (size_t i = 0; i < ext.size(); ++i) {
        const char c = ext[i];
        lower[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    uint64_t bytes;
    std::memcpy(&bytes, lower, sizeof bytes);
    for (const Verdict &v : verdicts)
        if (v.bytes == bytes && v.size == ext.size()) return v.picture;
    const bool picture = GetImageFormat(std::string(lower, ext.size())) != 0;
    if (verdicts.size() < kMaxVerdicts) verdicts.push_back({bytes, ext.size(), picture});
    return picture;
}

bool IsPictureName(std::string_view name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.size() - dot > 8) return false;
    return IsPictureExtension(name.substr(dot));
}

void ListShellOrder(const QString &folder, TMyQuellShellList &shellList, QStringList &out)
{
    try {
        // Entries that are no pictures are dropped while the folder is read.
        shellList.SetNameFilter(IsPictureName);
        shellList.Reload(folder);
        if (shellList.Count() == 0) return;
        // An item's parsing name is the root's with "/" and the item's name after it; the root's
        // is asked once. Invalid UTF-8 decodes byte by byte and "/" ends a sequence, so decoding
        // the two parts apart gives the same text as decoding them together.
        QString prefix = shellList.RootFolder()->ParsingName();
        if (!prefix.endsWith('/')) prefix += '/';
        out.reserve(shellList.Count());
        for (int i = 0; i < shellList.Count(); ++i) {
            const TShellFolder *item = shellList.Items(i);
            const std::string_view name = shell::ILItemName(shell::ILFindLastID(item->RelativeID));
            if (!IsPictureName(name)) continue;
            out.append(prefix + NameFromBytes(QByteArrayView(name.data(), static_cast<qsizetype>(name.size()))));
        }
    } catch (...) {
        // The list keeps what was found before the failure.
    }
}

void ListPlain(const QString &folder, QStringList &out)
{
    DIR *dir = opendir(NameToBytes(folder).constData());
    if (!dir) return;
    try {
        while (dirent *e = readdir(dir)) {
            const std::string_view name(e->d_name);
            if (IsPictureName(name))
                out.append(folder + NameFromBytes(QByteArrayView(name.data(), static_cast<qsizetype>(name.size()))));
        }
    } catch (...) {
    }
    closedir(dir);
    // Case-insensitive order; names equal but for case keep a fixed order all the same. The
    // folded forms are made once, not on every comparison.
    struct Entry {
        QString folded;
        qsizetype index;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(out.size()));
    for (qsizetype i = 0; i < out.size(); ++i) entries.push_back({out[i].toCaseFolded(), i});
    std::sort(entries.begin(), entries.end(), [&out](const Entry &a, const Entry &b) {
        const int c = QStringView(a.folded).compare(QStringView(b.folded));
        return c != 0 ? c < 0 : out[a.index] < out[b.index];
    });
    QStringList sorted;
    sorted.reserve(out.size());
    for (const Entry &e : entries) sorted.append(std::move(out[e.index]));
    out = std::move(sorted);
}

} // namespace

QStringList BuildFileList(const QString &folder, TMyQuellShellList &shellList, IFolderWatch &watch)
{
    QString dir = folder;
    if (!dir.isEmpty() && !dir.endsWith('/')) dir += '/';
    QStringList built;
    if (!dir.isEmpty()) {
        if (IsLocalDrivePath(dir))
            ListShellOrder(dir, shellList, built);
        else
            ListPlain(dir, built);
    }
    if (built.isEmpty()) return built; // the caller switched the watch off before the build
    watch.SetPath(dir);
    watch.SetActive(true);
    return built;
}

void ApplyFolderChange(TBrowseList &browse, int kind, const QString &path, const QString &newPath,
                       IBannerSink &banner, const std::function<void()> &deleteCurrent)
{
    if (!Startup().ConfigPath.isEmpty()) return;
    // For a rename this is the old name: a rename to a name that is no picture is kept.
    if (GetImageFormat(NameToBytes(path).toStdString()) == 0) return;
    if (kind == fckDeleted && PathExists(path)) return;

    // The banner and the delete command run after the list is released: they may start a new
    // load, which waits for the list builder.
    std::vector<std::pair<int, int>> copies;
    int thumbnailCurrent = -1, thumbnailIndex = -1;
    bool deleteTheCurrent = false;
    const bool applied = browse.Edit([&](TBrowseList::TState &s) {
        if (s.Rebuilding) return false;
        QStringList &list = s.Entries;
        int &index = s.Index;
        switch (kind) {
        case fckCreated:
            // A report queued before a rebuild may name a file the new list already holds.
            if (list.contains(path)) return false;
            list.append(path);
            thumbnailCurrent = index;
            thumbnailIndex = static_cast<int>(list.size()) - 1;
            break;
        case fckDeleted: {
            const int b = static_cast<int>(list.indexOf(path));
            const int current = index;
            if (b < 0 || b < current - 3 || b > current + 3) return false;
            if (b == current) {
                deleteTheCurrent = true;
                break;
            }
            list.removeAt(b);
            if (b < current) {
                for (int n = b - current + 2; n >= 0; --n) copies.emplace_back(n, n + 1);
                index = current - 1;
            } else {
                for (int i = b - current + 4; i <= 6; ++i) copies.emplace_back(i, i - 1);
            }
            break;
        }
        case fckRenamed: {
            const int a = static_cast<int>(list.indexOf(path));
            if (a >= 0) list[a] = newPath;
            break;
        }
        default: // updated: nothing
            break;
        }
        return true;
    });
    if (!applied) return;
    if (thumbnailIndex >= 0) banner.RequestThumbnail(thumbnailCurrent, thumbnailIndex);
    for (const auto &[from, to] : copies) banner.CopySlot(from, to);
    if (deleteTheCurrent && deleteCurrent) deleteCurrent();
}

} // namespace ostra
