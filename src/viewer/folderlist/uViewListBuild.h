// The list builder's decisions, free of threads and widgets: how a file or a folder that is
// opened becomes the browsing list and the position in it.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace ostra {

enum TListBuildMode { lbmFile = 0, lbmFolder = 1 };

struct TListBuildInput {
    TListBuildMode Mode = lbmFile;
    QString PendingPath;   // the file (file mode) or the folder (folder mode)
    QStringList List;      // the browsing list as it stands
    int Index = -1;        // its position
    bool ListMode = false; // ConfigPath is set: the list holds archive names
    QString InternetCache; // pictures below this folder are shown alone
    QString CurrentFile;   // the picture on show
    // File mode outside list mode: the file is not in the list, so its folder is read afresh
    // (the list may be of another folder, or of this one before the file arrived).
    bool Rebuild = false;
};

struct TListBuildResult {
    QStringList List;
    int Index = -1;
    bool Report = false;           // the picture at Index is to be loaded
    bool ResetBannerIndex = false; // the banner must draw its strip afresh
    int DeleteEnabled = -1;        // -1 unchanged, 0 off (list mode), 1 on
    QString StartFileName;         // set when Report
    bool Cancelled = false;
};

// Lists the pictures of a folder (a path ending in "/") in browsing order.
using TFolderLister = std::function<QStringList(const QString &folder)>;
using TCancelQuery = std::function<bool()>;

// The folder part of a path, with its trailing "/"; "/" for a name directly below the root.
QString FolderOfPath(const QString &path);

// Runs one build. In folder mode the folder is listed and the first picture is reported. In file
// mode a list-mode list is searched for the name (a name not in it keeps the old position past
// any empty entries); otherwise an empty list, or any list with Rebuild, is made from the file's
// folder, except that a file below the Internet cache is shown alone, and a list that was not
// empty is searched. Names are compared exactly. A file not found puts the old list and
// position back and reports nothing.
TListBuildResult RunListBuild(const TListBuildInput &in, const TFolderLister &listFolder,
                              const TCancelQuery &cancelled);

} // namespace ostra
