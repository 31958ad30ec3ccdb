// Plugs the properties panel into the main window's PanelProperty container: the window reports
// every completed load through IExifPanel, the grid's keys and wheel turns go to the window, and
// the F9 items join the window and its pop-up menu.
#pragma once
#include "viewer/exif/uViewExifPanel.h"
#include "viewer/window/uViewParts.h"

#include <functional>

class QMenu;

namespace ostra {

class TfmView;

class TExifPanelHost final : public IExifPanel {
public:
    // container: the window's PanelProperty (it becomes 245 wide and holds the panel; its
    // visibility is the panel's). window receives the grid's key and wheel events.
    // menuProperty and menuItem60: the window's own menu items when its menus have them (their
    // clicks must reach MenuPropertyClick); else the panel's items are used, MenuProperty joins
    // the window so that F9 works, MenuItem60 joins popupMenu.
    TExifPanelHost(QWidget *window, QWidget *container, QMenu *popupMenu, std::function<TShownPicture()> shown,
                   QAction *menuProperty = nullptr, QAction *menuItem60 = nullptr);

    // After every completed load; the window's own date and size texts are not used, the panel
    // has its own rules.
    void RefreshExif(const QString &file, const QString &dateText, const QString &sizeText) override;

    TExifPanel *Panel() const { return panel_; }

private:
    TExifPanel *panel_ = nullptr; // owned by the container
};

// Puts the panel into the main window (its PanelProperty, PopupMenuView, current file and stored
// picture size).
void InstallExifPanel(TfmView &view);

} // namespace ostra
