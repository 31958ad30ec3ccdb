// TBrowseFolderDlg: the folder picker of the copy and move commands. A text above the folder
// tree, the folder to preselect going in and the chosen folder coming out.
#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace ostra {

class TBrowseFolderDlg {
public:
    QString DialogText; // shown above the tree
    QString FolderName; // in: the folder to preselect; out: the chosen folder (ends with "/")

    // Modal over the program's windows, centred on the screen; OK only for an existing folder.
    // False when cancelled.
    bool Execute(QWidget *owner);

    // Tests answer the picker here: called instead of showing it; it may set FolderName.
    using TExecHook = std::function<bool(TBrowseFolderDlg &)>;
    static TExecHook SetExecHook(TExecHook hook);
};

} // namespace ostra
