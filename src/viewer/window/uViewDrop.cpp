/*
 * Accepts any drag that carries URLs. On drop, it opens the first local file that IsImageFile
 * accepts through OpenPath, bringing the window to the front.
 */
#include "viewer/window/uViewDrop.h"

#include "common/uQuellMirelLib.h"
#include "viewer/window/uView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace ostra {

QString FirstPictureOfDrop(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        // Remote URLs are skipped, not rejected.
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (IsImageFile(path)) return path;
    }
    return {};
}

void TfmView::dragEnterEvent(QDragEnterEvent *event)
{
    // Only the presence of URLs is checked here, so a drop with no picture is still accepted and
    // then ignored.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
    else QMainWindow::dragEnterEvent(event);
}

void TfmView::dropEvent(QDropEvent *event)
{
    QMainWindow::dropEvent(event);
    const QMimeData *data = event->mimeData();
    const QString file = data->hasUrls() ? FirstPictureOfDrop(data->urls()) : QString();
    event->acceptProposedAction(); // the drop is finished either way
    if (!file.isEmpty()) OpenPath(file, true);
}

} // namespace ostra
