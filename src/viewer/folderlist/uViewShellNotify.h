// The window's folder watch: the program's one TOstraShellNotify, its four report handlers
// turned into changes of the browsing list, and a fresh listing when reports were lost.
#pragma once
#include "viewer/folderlist/uQuellShellCtrlsFileList.h"

#include <QString>
#include <functional>

namespace ostra {

class TOstraShellNotify;

class TShellFolderWatch final : public IFolderWatch {
public:
    // change(kind, path, newPath) with the kinds of ApplyFolderChange; relist() lists the folder
    // on show again. Both run on the window thread. Without a notifier the watch does nothing.
    using TChange = std::function<void(int kind, const QString &path, const QString &newPath)>;
    TShellFolderWatch(TChange change, std::function<void()> relist, TOstraShellNotify *notify);
    ~TShellFolderWatch() override;

    void SetPath(const QString &folder) override;
    void SetActive(bool active) override;
    // Sets (on) or clears (off) the handlers; reports handed out meanwhile reach nobody.
    void Connect(bool on);

private:
    TChange change_;
    std::function<void()> relist_;
    TOstraShellNotify *notify_;
};

} // namespace ostra
