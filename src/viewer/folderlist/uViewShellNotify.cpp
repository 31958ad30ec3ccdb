#include "viewer/folderlist/uViewShellNotify.h"

#include "common/uQuellMirelLib.h"
#include "shell/uOstraShellNotify.h"

namespace ostra {

TShellFolderWatch::TShellFolderWatch(TChange change, std::function<void()> relist, TOstraShellNotify *notify)
    : change_(std::move(change)), relist_(std::move(relist)), notify_(notify)
{
    Connect(true);
}

TShellFolderWatch::~TShellFolderWatch()
{
    if (!notify_) return;
    notify_->SetActive(false);
    Connect(false);
}

void TShellFolderWatch::SetPath(const QString &folder)
{
    if (notify_) notify_->SetPath(folder);
}

void TShellFolderWatch::SetActive(bool active)
{
    if (notify_) notify_->SetActive(active);
}

void TShellFolderWatch::Connect(bool on)
{
    if (!notify_) return;
    if (!on) {
        notify_->OnUpdateItem = notify_->OnCreate = notify_->OnDelete = notify_->OnRename = notify_->OnUpdateDir = {};
        return;
    }
    notify_->OnUpdateItem = [this](const QString &path, const QString &) { change_(fckUpdated, path, {}); };
    notify_->OnCreate = [this](const QString &path, const QString &) { change_(fckCreated, path, {}); };
    notify_->OnDelete = [this](const QString &path, const QString &second) { change_(fckDeleted, path, second); };
    notify_->OnRename = [this](const QString &oldPath, const QString &newPath) {
        // Programs that save through a temporary name (downloads, atomic saves) make a picture
        // appear by a rename from a name that is no picture: that is a new picture (the list
        // ignores a name it holds already).
        if (!IsImageFile(oldPath) && IsImageFile(newPath)) change_(fckCreated, newPath, {});
        else change_(fckRenamed, oldPath, newPath);
    };
    notify_->OnUpdateDir = [this](const QString &, const QString &) {
        if (relist_) relist_();
    };
}

} // namespace ostra
