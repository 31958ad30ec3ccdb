// What the menus show each time they open, and their look.
#include "banner/uViewBanner.h"
#include "common/AppGlobals.h"
#include "viewer/view/ImageCC.h"
#include "viewer/window/uView.h"
#include "viewer/input/uViewMenus.h"

#include <QAction>
#include <QMenu>

namespace ostra {

// Runs before each pop-up opens, so the shown, hidden, checked and retitled items follow the
// window's current state. Items are found by designer name; the show and check helpers skip any
// name that was not built.
void TViewMenus::PopMenuAllPopup()
{
    const auto show = [this](const char *name, bool visible) {
        if (QAction *a = Item(QString::fromLatin1(name))) a->setVisible(visible);
    };
    const auto check = [this](const char *name, bool checked) {
        if (QAction *a = Item(QString::fromLatin1(name))) a->setChecked(checked);
    };
    // 1. Not offered on this system.
    for (const char *name : {"NPrint", "NPrint2", "Ostra1", "NClick"}) show(name, false);
    // 2.
    view_.tips_->CloseTips();
    // 3. Moving and deleting only outside list mode.
    const bool canDelete = view_.frmViewBanner && view_.frmViewBanner->DeleteEnabled();
    // canDelete is also false when there is no banner, so these six items are hidden then as well.
    for (const char *name : {"MenuMoveTo", "MenuFileDel", "MenuFileDelDirect", "MenuItem12", "MenuItem14", "MenuItem15"})
        show(name, canDelete);
    // 4.
    const bool full = view_.FullScreen;
    // In full screen, MenuItem70 and NExit both get the same caption.
    Item(QStringLiteral("MenuItem70"))->setText(full ? QStringLiteral("退出全屏") : QStringLiteral("全屏"));
    Item(QStringLiteral("NExit"))->setText(full ? QStringLiteral("退出全屏") : QStringLiteral("退出"));
    // 5.
    for (const char *name : {"MenuFullScreen", "N33", "MenuProperty", "MenuItem60", "MenuAbout", "N32"})
        show(name, !full);
    // The two items' checks mirror whether the properties panel is showing.
    const bool exifShown = !view_.PanelProperty->isHidden();
    check("MenuProperty", exifShown);
    check("MenuItem60", exifShown);
    // 6.
    show("N17", view_.FrameCount == 1);
    show("MenuSave", PictureModified);
    show("MenuSaveAs", !view_.ImageCC1->isHidden());
    // 7.
    check(view_.WheelAct == 1 ? "NPicasa" : "NAcdSee", true);
    check(view_.DblAct == 0 ? "N50" : view_.DblAct == 2 ? "N52" : "N51", true);
    // 8.
    view_.MenuZoomIn->setEnabled(view_.ImageCC1->CanZoomIn());
    view_.MenuZoomOut->setEnabled(view_.ImageCC1->CanZoomOut());
}

// For a style that ViewStyleItem maps to an item, that item is checked. For ccvsFree, MenuZoomIn
// is checked only when neither zoom item is checked, so an existing zoom check is kept. Other
// styles change nothing.
void TViewMenus::N28Click()
{
    const int style = view_.ImageCC1->ViewStyle();
    if (const char *name = ViewStyleItem(style)) {
        Item(QString::fromLatin1(name))->setChecked(true);
    } else if (style == ccvsFree) {
        if (!view_.MenuZoomIn->isChecked() && !view_.MenuZoomOut->isChecked()) view_.MenuZoomIn->setChecked(true);
    }
}

// The checked indicator is drawn as an 8 px round dot (radius 4) rather than an image, and
// disabled items get no highlight under the pointer.
QString MenuStyleSheet()
{
    // The window's near-black, one step lighter so the menu stands off the picture.
    return QStringLiteral(
        "QMenu {"
        "  background-color: #26262a; color: #e4e4e6; border: 1px solid #3c3c42;"
        "  padding: 5px 0px; font-size: 13px;"
        "  font-family: 'Noto Sans CJK SC', 'Noto Sans SC', 'WenQuanYi Micro Hei', sans-serif; }"
        "QMenu::item { padding: 6px 30px 6px 28px; background: transparent; }"
        "QMenu::item:selected { background-color: #3d6fd6; color: #ffffff; }"
        "QMenu::item:disabled { color: #6e6e74; }"
        "QMenu::item:selected:disabled { background: transparent; }"
        "QMenu::separator { height: 1px; background: #3a3a40; margin: 4px 10px; }"
        "QMenu::indicator { width: 8px; height: 8px; left: 11px; border-radius: 4px; image: none;"
        "  background: transparent; }"
        "QMenu::indicator:checked { background-color: #6b9bff; }"
        "QMenu::right-arrow { width: 8px; height: 8px; right: 10px; }");
}

} // namespace ostra
