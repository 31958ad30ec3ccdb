/*
 * Gives a Qt file dialog room to show its detail columns whole, within the primary screen.
 */
#include "viewer/commands/uViewDialogSize.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
#include <algorithm>

namespace ostra {

void FitPictureDialog(QFileDialog &dialog)
{
    QSize size(900, 560);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // Example: a 1920 x 1080 free area allows at most 1728 x 972, so 900 x 560 stays as it is;
        // the minimum size hint below can only enlarge the result.
        const QSize room = screen->availableSize() * 9 / 10;
        size = size.boundedTo(room);
    }
    dialog.resize(size.expandedTo(dialog.minimumSizeHint()));
    if (auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = details->header();
        // With last-section stretch still on, the spare width would go to the final column instead
        // of the name column.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

} // namespace ostra
