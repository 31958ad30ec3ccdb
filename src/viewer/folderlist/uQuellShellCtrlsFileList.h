// The browsing list made from a folder, and kept in step with the reports of changes in it.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace ostra {

class TBrowseList;
class TMyQuellShellList;

// The change watch of the folder on show; the change-notification component implements it.
class IFolderWatch {
public:
    virtual ~IFolderWatch() = default;
    virtual void SetPath(const QString &folder) = 0;
    virtual void SetActive(bool active) = 0;
};

class TNullFolderWatch final : public IFolderWatch {
public:
    void SetPath(const QString &) override {}
    void SetActive(bool) override {}
};

// What a change report asks of the banner's film strip (slots 0..6 show FileIndex - 3 ..
// FileIndex + 3, the current picture in slot 3).
class IBannerSink {
public:
    virtual ~IBannerSink() = default;
    // Draw list entry `index` if it falls in the strip around `current`.
    virtual void RequestThumbnail(int current, int index) = 0;
    // Copy the drawing of slot `from` onto slot `to`.
    virtual void CopySlot(int from, int to) = 0;
};

class TNullBannerSink final : public IBannerSink {
public:
    void RequestThumbnail(int, int) override {}
    void CopySlot(int, int) override {}
};

// The full paths of the pictures in `folder` (a folder path; a trailing "/" is added when
// missing), read afresh. A local folder is enumerated through `shellList` (pictures in the
// shell's name order, hidden ones when its object types ask for them); a network or FUSE
// mount, or the Internet-cache folder itself, is read plainly (every entry whose name has a
// picture extension, subfolders included) and sorted ignoring case. Names are kept as the file
// system stores them, valid UTF-8 or not. A non-empty result points `watch` at the folder and
// switches it on. Runs on the list builder's thread.
QStringList BuildFileList(const QString &folder, TMyQuellShellList &shellList, IFolderWatch &watch);

enum TFolderChangeKind { fckCreated = 0, fckDeleted = 1, fckUpdated = 2, fckRenamed = 3 };

// Applies one change report to `list` on the window thread: nothing in list mode or for a path
// without a picture extension; a created picture is appended (once); a deleted one within three
// places of the current one is dropped (the current one through `deleteCurrent`, the window's
// delete command for a file already gone); a renamed one takes its new name in place. Reports
// that arrive while a list builder job runs are dropped: that job lists the folder after the
// watch went off, so it already holds every change reported before.
void ApplyFolderChange(TBrowseList &list, int kind, const QString &path, const QString &newPath,
                       IBannerSink &banner, const std::function<void()> &deleteCurrent);

} // namespace ostra
