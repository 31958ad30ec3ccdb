// Copy or move the picture to a folder, and delete it to the trash or for good.
#include "viewer/commands/uViewCommands.h"
#include "platform/FileName.h"

#include "banner/uViewBanner.h"
#include "common/AppGlobals.h"
#include "common/uQuellFileLib.h"
#include "common/uQuellMirelLib.h"
#include "settings/rkQuickIni.h"
#include "viewer/view/ImageCC.h"
#include "viewer/folderlist/uQuellShellCtrlsFileList.h"
#include "viewer/input/uViewCommandTable.h"
#include "viewer/window/uView.h"
#include "viewer/commands/uViewChooseFolder.h"
#include "viewer/commands/uViewCommandsRules.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <sys/stat.h>

namespace ostra {

namespace {

bool Exists(const QString &path)
{
    struct stat st {};
    return !path.isEmpty() && ::lstat(NameToBytes(path).constData(), &st) == 0;
}

// The window's messages run while the delete waits for another try.
void PauseWithMessages(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(std::min<qint64>(5, std::max<qint64>(ms - timer.elapsed(), 0)));
    }
}

} // namespace

QString TViewCommands::ChooseFolder(const QString &initialFolder, const QString &text)
{
    QString start = initialFolder;
    if (start.isEmpty()) {
        TrkQuickIni ini(GetSettingsFileName(), true);
        start = QString::fromStdString(ini.ReadString("SelPath", "LastSel", ""));
    }
    TBrowseFolderDlg dialog;
    dialog.DialogText = text;
    dialog.FolderName = start;
    if (!dialog.Execute(&view_) || dialog.FolderName.isEmpty()) return {};
    TrkQuickIni ini(GetSettingsFileName(), true);
    ini.WriteString("SelPath", "LastSel", dialog.FolderName.toStdString());
    return dialog.FolderName;
}

void TViewCommands::MenuCopyToClick(int tag)
{
    if (InListMode()) return;
    const bool move = tag == ctMove;
    const QString verb = move ? QStringLiteral("移动") : QStringLiteral("复制");
    // 1.
    if (PictureModified) {
        ShowInfo(QStringLiteral("请保存图片后再") + verb + QStringLiteral("！"));
        return;
    }
    const QString file = view_.CurrentFile();
    if (!Exists(file)) return;
    // 2. CopyOrMoveFile asks before replacing a file and explains its failures itself.
    const QString folder = ChooseFolder(QString(), QStringLiteral("选择") + verb + QStringLiteral("到："));
    if (folder.isEmpty()) return;
    CopyOrMoveFile(file, folder, move, false);
    // 3. Moved away: the list follows. A change report of the folder may have done so already.
    if (Exists(file)) return;
    TBrowseList &list = view_.BrowseList();
    const int index = list.IndexOf(file);
    if (index < 0) return;
    view_.RemoveEntry(index);
    if (list.IsEmpty()) {
        view_.ShowEmptyList();
        return;
    }
    list.LimitIndex();
    view_.ReloadCurrent();
}

void TViewCommands::MenuFileDelDirectClick(bool sender, int tag)
{
    if (InListMode()) return;
    const bool forGood = tag == dtForGood;
    const QString file = view_.CurrentFile();
    bool deleted = true;
    if (sender) {
        // 1.
        if (!Exists(file)) return;
        const QString ask = (forGood ? QStringLiteral("即将彻底删除图片：") : QStringLiteral("即将删除图片到回收站：")) +
                            file + QStringLiteral("\r\n\r\n请确定是否继续？");
        if (AskOkCancel(ask) != IdOk) return;
        // A trash that cannot take the file is no reason to try five times.
        if (const QString problem = forGood ? QString() : TrashProblem(file); !problem.isEmpty()) {
            ShowInfo(kMsgTrashUnusable + problem);
            view_.setFocus();
            return;
        }
        // 2. Our own delete must not come back as a change report of the folder.
        IFolderWatch &watch = view_.FolderWatch();
        watch.SetActive(false);
        deleted = RetryFileOperation([&] { return DeleteOperation(file, forGood); }, 5,
                                     [this] { PauseWithMessages(DeleteRetryPauseMs); });
        watch.SetActive(true);
    }
    // 3. Without a sender the file is gone already. 4.
    if (!deleted || Exists(file)) {
        ShowInfo(kMsgDeleteFailed + file);
        view_.setFocus();
        return;
    }
    // 5.
    view_.RemoveEntry(view_.BrowseList().Index());
    ShowAfterRemoval();
    // 6.
    view_.setFocus();
}

void TViewCommands::ShowAfterRemoval()
{
    if (view_.BrowseList().IsEmpty()) {
        // The window's own handling of a vanished current file: no picture, no name, " 0 / 0 ".
        view_.CurrentFileGone();
        return;
    }
    view_.BrowseList().LimitIndex();
    BannerRedrawPending = true; // the strip's middle slot shows the deleted picture
    view_.ReloadCurrent();
}

} // namespace ostra
