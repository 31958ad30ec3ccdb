// Kept apart from the host so that the panel and its host build without the main window.
#include "viewer/window/uView.h"
#include "viewer/exif/uViewExifHost.h"

#include <QAction>

namespace ostra {

void InstallExifPanel(TfmView &view)
{
    TfmView *window = &view;
    // The window's menus may already hold the two items (they send their clicks to the panel).
    const auto item = [&view](const char *name) {
        return view.findChild<QAction *>(QString::fromLatin1(name));
    };
    QAction *menuProperty = item("MenuProperty");
    QAction *menuItem60 = item("MenuItem60");
    view.SetExifPanel(std::make_unique<TExifPanelHost>(
        window, view.PanelProperty, view.PopupMenuView,
        [window] { return TShownPicture{window->CurrentFile(), window->SourceWidth, window->SourceHeight}; },
        menuProperty, menuItem60));
}

} // namespace ostra
