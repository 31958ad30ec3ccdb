/*
 * Decides the browsing list and the position in it for one opened file or folder, calling the
 * given folder lister and checking the cancel query once listing is done. WithSlash and
 * FolderOfPath shape the path handed to the lister, so it always gets a folder ending in "/".
 */
#include "viewer/folderlist/uViewListBuild.h"


#include <QFileInfo>

namespace ostra {

namespace {

QString WithSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

QString FolderOfPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Covers both a name directly below the root and a name with no "/": "/a.jpg" gives "/", while
    // "/pics/a.jpg" gives "/pics/".
    if (slash <= 0) return QStringLiteral("/");
    return path.left(slash + 1);
}

TListBuildResult RunListBuild(const TListBuildInput &in, const TFolderLister &listFolder,
                              const TCancelQuery &cancelled)
{
    TListBuildResult r;
    r.List = in.List;
    r.Index = in.Index;

    if (in.Mode == lbmFolder) {
        r.DeleteEnabled = 1;
        r.List = listFolder(WithSlash(in.PendingPath));
        if (cancelled && cancelled()) {
            r.Cancelled = true;
            return r;
        }
        // An empty listing keeps the given Index and reports nothing.
        if (!r.List.isEmpty()) {
            r.Index = 0;
            r.StartFileName = r.List.at(0);
            r.ResetBannerIndex = r.StartFileName != in.CurrentFile;
            r.Report = true;
        }
        return r;
    }

    const int oldIndex = in.Index;
    if (in.ListMode) {
        r.DeleteEnabled = 0;
        r.Index = static_cast<int>(r.List.indexOf(in.PendingPath));
        if (r.Index < 0 && !r.List.isEmpty()) {
            // An old position outside the list falls back to 0; empty entries from there on are
            // removed, so Index lands on the next non-empty name.
            int at = oldIndex >= r.List.size() || oldIndex < 0 ? 0 : oldIndex;
            while (at < r.List.size() && r.List.at(at).isEmpty()) r.List.removeAt(at);
            r.Index = at;
        }
    } else {
        if (r.List.isEmpty() || in.Rebuild) {
            const QFileInfo info(in.PendingPath);
            const bool isFolder = info.isDir();
            if (!isFolder && !in.InternetCache.isEmpty()
                && in.PendingPath.startsWith(in.InternetCache)) {
                // A picture of the browser's cache is shown alone; its folder is not read.
                r.List = QStringList{in.PendingPath};
                r.Index = 0;
            } else {
                r.List = listFolder(isFolder ? WithSlash(in.PendingPath) : FolderOfPath(in.PendingPath));
                r.Index = isFolder ? 0 : static_cast<int>(r.List.indexOf(in.PendingPath));
            }
        } else {
            r.Index = static_cast<int>(r.List.indexOf(in.PendingPath));
        }
        r.DeleteEnabled = 1;
    }

    if (cancelled && cancelled()) {
        r.Cancelled = true;
        return r;
    }
    // Only reached with -1 when the name was not found, or when a list-mode list was empty.
    if (r.Index == -1) {
        r.List = in.List;
        r.Index = oldIndex;
        return r;
    }
    r.StartFileName = in.PendingPath;
    r.ResetBannerIndex = in.PendingPath != in.CurrentFile;
    r.Report = true;
    return r;
}

} // namespace ostra
