// The save-changes prompt before navigating, opening or closing.
#include "common/AppGlobals.h"
#include "common/uQuellMirelLib.h"
#include "viewer/window/uView.h"
#include "viewer/window/uViewTrace.h"

namespace ostra {

int TfmView::AskSaveChanges()
{
    if (!PictureModified) return kIdNo;
    const int answer = AskYesNoCancel(kSaveChangesQuestion);
    if (answer == IdYes) {
        const QString saved = SaveAsForPrompt(currentFile_);
        // A save that did not happen must not let the caller drop the changed picture.
        if (saved.isEmpty()) return kIdCancel;
        currentFile_ = saved;
        PictureModified = false;
        return kIdYes;
    }
    if (answer == IdNo) {
        PictureModified = false;
        return kIdNo;
    }
    return kIdCancel;
}

QString TfmView::SaveAsForPrompt(const QString &proposed)
{
    // FILE COMMANDS: the save-as dialog and the save itself come with the file commands, which
    // set SaveAsHandler. Without it nothing is saved and the prompt answers Cancel.
    if (!SaveAsHandler) {
        ViewTrace(QStringLiteral("save-as-unavailable"));
        return {};
    }
    return SaveAsHandler(proposed);
}

} // namespace ostra
