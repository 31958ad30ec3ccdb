/*
 * Connects the window's menu, key and banner hooks to this object's handlers, and gives those
 * handlers shared checks: list mode, a load in progress, which kind of picture is on show. The
 * object's QObject parent is the window, and it remembers the open dialog across calls.
 */
#include "viewer/commands/uViewCommands.h"

#include "common/AppGlobals.h"
#include "common/BackgroundWorker.h"
#include "common/uQuellMirelLib.h"
#include "common/uQuellFileLib.h"
#include "viewer/view/ImageCC.h"
#include "viewer/window/uView.h"
#include "viewer/input/uViewInput.h"
#include "viewer/window/uViewNavigate.h"
#include "viewer/commands/uViewOpenDialog.h"
#include "viewer/commands/uViewSaveDialog.h"

#include <QFileInfo>

namespace ostra {

TViewCommands::TViewCommands(TfmView &view) : QObject(&view), view_(view)
{
    setObjectName(QStringLiteral("Commands"));
    DeleteOperation = [](const QString &file, bool forGood) {
        // Default delete: forGood unlinks the file at once, otherwise it goes to the recycle bin.
        // The member can be replaced.
        return forGood ? DeleteFileNow(file) : DeleteToRecycleBin(file, true);
    };
    // The save-changes prompt calls back here to run save as.
    view_.SaveAsHandler = [this](const QString &proposed) { return SaveAsForPrompt(proposed); };
    // The menus, keys and the banner.
    if (TViewInput *input = view_.Input) {
        TViewCommandHandlers &h = input->Handlers;
        h.MenuOpenClick = [this] { MenuOpenClick(); };
        h.MenuSaveClick = [this] { MenuSaveClick(); };
        h.MenuSaveAsClick = [this] { MenuSaveAsClick(); };
        h.MenuCopyToClick = [this](int tag) { MenuCopyToClick(tag); };
        h.MenuFileDelDirectClick = [this](int tag) { MenuFileDelDirectClick(true, tag); };
        h.NRotate270Click = [this](int tag) { NRotate270Click(tag); };
        h.MenuClickSetWallPaper = [this](int tag) { MenuClickSetWallPaper(tag); };
        h.MenuAboutClick = [this] { MenuAboutClick(); };
        // This handler opens the page directly; the Ostra1Click method further down defers it
        // instead.
        h.Ostra1Click = [] { ShellOpen(kProductPage.toStdString()); };
    }
}

// The window's members are gone when its children are deleted: nothing of it is touched here.
TViewCommands::~TViewCommands() = default;

// List mode is on whenever the startup configuration path is non-empty.
bool TViewCommands::InListMode() const { return !Startup().ConfigPath.isEmpty(); }

// A missing background loader counts as not loading.
bool TViewCommands::Loading() const { return view_.bgLoader && view_.bgLoader->IsWorking(); }

bool TViewCommands::PlainBitmapShown() const
{
    const TImageCC *cc = view_.ImageCC1;
    // Plain means no animation plus a non-empty bitmap; an empty view is neither plain nor
    // animated.
    return !cc->Movie() && !cc->PictureBitmap().Empty();
}

bool TViewCommands::AnimationShown() const { return view_.ImageCC1->Movie() != nullptr; }

void TViewCommands::DecodeFullPicture()
{
    // The view control's reload event decodes the full picture behind a reduced one.
    TImageCC *cc = view_.ImageCC1;
    // Does nothing unless the picture is reduced and the view has a reload handler set.
    if (view_.Reduced && cc->ReLoadPic) cc->ReLoadPic(cc);
}

TOpenPicDialog &TViewCommands::OpenPicDialog()
{
    // The dialog is made once with the window as its parent and reused; the QPointer becomes null
    // if it is deleted, and the next call makes a new one. Its folder is set only at creation,
    // from the folder of the file then on show.
    if (!openDialog_) {
        openDialog_ = new TOpenPicDialog(&view_);
        const QString current = view_.CurrentFile();
        if (!current.isEmpty()) openDialog_->setDirectory(QFileInfo(current).absolutePath());
    }
    return *openDialog_;
}

void TViewCommands::MenuOpenClick()
{
    TOpenPicDialog &dialog = OpenPicDialog();
    dialog.setNameFilters(OpenDialogFilters());
    // The flag is raised only while the dialog runs.
    view_.OpenDialogShowing = true;
    const int result = dialog.Run();
    view_.OpenDialogShowing = false;
    if (result != QDialog::Accepted) return;
    const QString file = dialog.selectedFiles().value(0);
    // Only an existing regular file that IsImageFile accepts is opened; a cancelled dialog or any
    // other selection is ignored.
    if (!file.isEmpty() && QFileInfo(file).isFile() && IsImageFile(file)) view_.OpenPath(file, false);
}

void TViewCommands::Ostra1Click() { view_.ScheduleDeferredAction(daWebPage); }

} // namespace ostra
