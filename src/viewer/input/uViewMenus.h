// The main window's menus: the full menu PopMenuAll (popped up by the banner's menu button and
// on the window), the picture's context menu bsSkinPopupMenu1 and the hidden main menu
// MainMenu1. The items are data (MenuTable, PictureMenuTable); TViewMenus builds QActions
// from them, names them by their designer names and sends their clicks to the window's input
// unit as commands.
#pragma once
#include "viewer/input/uViewInputKeys.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <span>

class QAction;
class QMenu;

namespace ostra {

class TfmView;
class TViewInput;

enum TMenuKind : uint8_t { mkItem, mkSubmenu, mkSeparator };

enum : uint8_t {
    mfHidden = 1,    // never shown
    mfCheckable = 2, // carries a check mark of its own
    mfGroup = 4,     // one check among the neighbouring items with the same flag and parent
};

struct TMenuEntry {
    const char *Name;    // designer name, the action's object name
    const char *Caption; // UTF-8
    int Depth;           // 0: in the menu itself; 1, 2: in the submenu above it
    TMenuKind Kind;
    int Tag;
    TCommandId Command;  // what the item runs and the key it shows (ciNone for the others)
    uint8_t Flags = 0;
};

std::span<const TMenuEntry> MenuTable();        // PopMenuAll
std::span<const TMenuEntry> PictureMenuTable(); // bsSkinPopupMenu1

// The item to check for a view style when the view submenu opens (N28Click); null for the
// styles that leave the checks alone. ccvsFree is answered by N28Click itself.
const char *ViewStyleItem(int viewStyle);

// The dark look of the window, for QMenu.
QString MenuStyleSheet();

class TViewMenus : public QObject {
    Q_OBJECT
public:
    TViewMenus(TfmView &view, TViewInput &input);

    QMenu *PopMenuAll = nullptr;
    QMenu *bsSkinPopupMenu1 = nullptr;
    QMenu *MainMenu1 = nullptr;

    // Any item of the three menus by designer name; null when there is none.
    QAction *Item(const QString &name) const { return items_.value(name); }
    QMenu *Submenu(const QString &name) const { return submenus_.value(name); }

    // Before either pop-up menu opens.
    void PopMenuAllPopup();
    // When the view submenu opens: checks the item of the view style.
    void N28Click();
    // Runs PopMenuAllPopup, then opens the menu at a screen point.
    void PopupAll(const QPoint &screenPos);
    void PopupPicture(const QPoint &screenPos);

private:
    QMenu *Build(std::span<const TMenuEntry> table, const QString &name);
    void FillViewMembers();

    TfmView &view_;
    TViewInput &input_;
    QHash<QString, QAction *> items_;
    QHash<QString, QMenu *> submenus_;
};

} // namespace ostra
