/*
 * Shows a modal folder picker built from a text label over an embedded non-native Qt folder
 * dialog, and writes the chosen existing folder back into FolderName with one trailing slash. A
 * single process-wide hook, swapped in by SetExecHook, can answer Execute in place of the dialog;
 * when it answers true, its FolderName gets the same trailing-slash rule.
 */
#include "viewer/commands/uViewChooseFolder.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace ostra {

namespace {

// A function-local static, so one hook is shared by every TBrowseFolderDlg and is created on first
// use.
TBrowseFolderDlg::TExecHook &Hook()
{
    static TBrowseFolderDlg::TExecHook hook;
    return hook;
}

// Adds a trailing slash unless there already is one; an empty name stays empty, so "a/b" becomes
// "a/b/".
QString WithSlash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder;
    return folder + QLatin1Char('/');
}

} // namespace

TBrowseFolderDlg::TExecHook TBrowseFolderDlg::SetExecHook(TExecHook hook)
{
    // Handing back the old hook lets a caller put it back after its own run.
    TExecHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

bool TBrowseFolderDlg::Execute(QWidget *owner)
{
    if (Hook()) {
        const bool ok = Hook()(*this);
        if (ok) FolderName = WithSlash(FolderName);
        return ok;
    }

    // Kept as a QPointer so that a window closed while the dialog was open is not reactivated
    // afterwards.
    QPointer<QWidget> previous = QApplication::activeWindow();
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("BrowseFolderDlg"));
    dialog.setWindowTitle(QStringLiteral("浏览文件夹"));
    dialog.setWindowModality(Qt::ApplicationModal); // every other window of the program waits
    auto *layout = new QVBoxLayout(&dialog);
    auto *text = new QLabel(DialogText, &dialog);
    text->setWordWrap(true);
    layout->addWidget(text);

    // The tree: Qt's own folder dialog embedded as a widget; it enables OK only on a folder.
    auto *browser = new QFileDialog(&dialog);
    // Without the Qt::Widget flag the QFileDialog would open as a window of its own instead of
    // sitting in the layout.
    browser->setWindowFlags(Qt::Widget);
    browser->setOption(QFileDialog::DontUseNativeDialog, true);
    browser->setOption(QFileDialog::ShowDirsOnly, true);
    browser->setFileMode(QFileDialog::Directory);
    browser->setAcceptMode(QFileDialog::AcceptOpen);
    const QFileInfo start(FolderName);
    // The tree starts in FolderName only when that is an existing folder; otherwise it opens
    // wherever QFileDialog starts.
    if (!FolderName.isEmpty() && start.isDir()) browser->setDirectory(start.absoluteFilePath());
    layout->addWidget(browser);
    // The embedded dialog's OK and Cancel close the outer dialog, whose exec() result is then
    // checked.
    QObject::connect(browser, &QFileDialog::accepted, &dialog, &QDialog::accept);
    QObject::connect(browser, &QFileDialog::rejected, &dialog, &QDialog::reject);

    // Centred, and entirely on the screen.
    dialog.resize(560, 420);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const QSize size = dialog.size().boundedTo(area.size());
        dialog.resize(size);
        QPoint topLeft = area.center() - QPoint(size.width() / 2, size.height() / 2);
        // On a 1920x1080 area at (0,0) the 560x420 dialog lands at (679,329); x may range from 0
        // to 1360, keeping its right edge on screen.
        topLeft.setX(std::clamp(topLeft.x(), area.left(), area.right() - size.width() + 1));
        topLeft.setY(std::clamp(topLeft.y(), area.top(), area.bottom() - size.height() + 1));
        dialog.move(topLeft);
    }

    const bool ok = dialog.exec() == QDialog::Accepted;
    if (previous) previous->activateWindow();
    if (!ok) return false;
    const QString chosen = browser->selectedFiles().value(0);
    // Even after OK, the first selected path must still be an existing folder, or nothing is
    // changed.
    if (chosen.isEmpty() || !QFileInfo(chosen).isDir()) return false;
    FolderName = WithSlash(QDir::cleanPath(chosen));
    return true;
}

} // namespace ostra
