/*
 * Builds the properties panel inside the window's container and wires it to the window. The
 * container gets a fixed width and a zero-margin vertical layout holding one TExifPanel, and it
 * becomes the panel's visibility host. Key and wheel events that reach the grid are rebuilt as
 * copies and sent to the window. The F9 items are either taken from the window or the panel's own
 * are added to the window and the pop-up menu. Each completed load only asks the panel to rebuild
 * itself.
 */
#include "viewer/exif/uViewExifHost.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace ostra {

TExifPanelHost::TExifPanelHost(QWidget *window, QWidget *container, QMenu *popupMenu,
                               std::function<TShownPicture()> shown, QAction *menuProperty, QAction *menuItem60)
{
    container->setFixedWidth(kPanelPropertyWidth);
    auto *layout = qobject_cast<QVBoxLayout *>(container->layout());
    // A container with a layout of another kind loses it first, since a widget holds only one
    // layout.
    if (!layout) {
        delete container->layout();
        layout = new QVBoxLayout(container);
    }
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    panel_ = new TExifPanel(container);
    panel_->setObjectName(QStringLiteral("PanelPropertyContent"));
    layout->addWidget(panel_);
    panel_->SetVisibilityHost(container);
    panel_->ShownPicture = std::move(shown);

    // The grid keeps nothing: a copy of each event goes to the window as if it had arrived there.
    panel_->OnGridKey = [window](QKeyEvent *e) {
        QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(), ushort(e->count()));
        QApplication::sendEvent(window, &copy);
    };
    panel_->OnGridWheel = [window](QWheelEvent *e) {
        // The position is remapped from global into window coordinates, so the copy points where
        // the mouse is over the window.
        const QPointF at = window->mapFromGlobal(e->globalPosition());
        QWheelEvent copy(at, e->globalPosition(), e->pixelDelta(), e->angleDelta(), e->buttons(), e->modifiers(),
                         e->phase(), e->inverted());
        QApplication::sendEvent(window, &copy);
    };

    if (menuProperty) panel_->UseMenuItems(menuProperty, nullptr);
    else window->addAction(panel_->MenuProperty);
    if (menuItem60) panel_->UseMenuItems(nullptr, menuItem60);
    else if (popupMenu) popupMenu->addAction(panel_->MenuItem60);
}

void TExifPanelHost::RefreshExif(const QString &, const QString &, const QString &)
{
    panel_->NotebookPropertyPageChanged();
}

} // namespace ostra
