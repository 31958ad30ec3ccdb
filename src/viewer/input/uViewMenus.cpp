/*
 * Builds the window's popup menus from constant tables of entries and connects every item to
 * TViewInput::Run, so the menus, keys and banner share one command path. Each entry carries a
 * depth, and Build keeps a stack of open menus so that an entry lands in the latest submenu one
 * level up. Consecutive radio-flagged items under one parent share an exclusive QActionGroup.
 * Every action and submenu is recorded by object name. The constructor also adds a hidden menu
 * whose Alt+arrow shortcuts live on the window, scopes the picture menu's shortcuts to the view
 * control, and finally hands named items to the window's members. Item shortcuts come from the
 * command table, not from the entries.
 */
#include "viewer/input/uViewMenus.h"

#include "viewer/view/ImageCC.h"
#include "viewer/window/uView.h"
#include "viewer/input/uViewInput.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <array>
#include <vector>

namespace ostra {

namespace {


// A submenu entry opens a level: the entries after it, one depth deeper, go into it until a
// shallower entry appears.
constexpr TMenuEntry Sub(const char *name, const char *caption, int depth, uint8_t flags = 0)
{
    return {name, caption, depth, mkSubmenu, 0, ciNone, flags};
}
// Because Build makes the menus' separators collapsible, Qt hides repeated separators and
// separators at a menu's edge.
constexpr TMenuEntry Sep(const char *name, int depth) { return {name, "", depth, mkSeparator, 0, ciNone, 0}; }
// An item runs a named command and shows that command's key.
constexpr TMenuEntry It(const char *name, const char *caption, int depth, int tag, TCommandId command,
                        uint8_t flags = 0)
{
    // The tag only becomes the action's "tag" property; what Run receives is the command row's own
    // command, looked up by the command id.
    return {name, caption, depth, mkItem, tag, command, flags};
}

// Checkable and grouped: the seven zoom and fit items under N28 form one exclusive group, and
// NAcdSee/NPicasa form another under N5.
constexpr uint8_t kRadio = mfCheckable | mfGroup;

// An entry's depth may be at most one more than the deepest submenu still open: 0 is the root, 1
// is inside the last depth-0 submenu, and so on, because Build takes the parent from its stack at
// that depth.
const std::array kMenuAll = {
    Sub("N27", "文件", 0),
    It("MenuOpen", "打开图片", 1, 0, ciOpen),
    It("MenuSave", "保存", 1, 0, ciSave),
    It("MenuSaveAs", "另存为", 1, 0, ciSaveAs),
    Sep("N29", 1),
    It("MenuCopyTo", "复制到", 1, 0, ciCopyTo),
    It("MenuMoveTo", "移动到", 1, 1, ciMoveTo),
    Sep("N30", 1),
    It("MenuFileDel", "移到回收站", 1, 0, ciRecycle),
    It("MenuFileDelDirect", "彻底删除", 1, 1, ciDeleteForGood),

    Sub("N28", "查看", 0),
    It("MenuFirstPage", "第一张", 1, 0, ciFirst),
    It("MenuPreImage", "上一张", 1, 1, ciPrevious),
    It("MenuNextImage", "下一张", 1, 2, ciNext),
    It("MenuLastPage", "最后一张", 1, 3, ciLast),
    Sep("N31", 1),
    It("MenuZoomIn", "放大", 1, 8, ciZoomIn, kRadio),
    It("MenuZoomOut", "缩小", 1, 9, ciZoomOut, kRadio),
    It("MenuFitScreen", "最佳显示", 1, 7, ciBestFit, kRadio),
    It("MenuFitMax", "适应屏幕", 1, 11, ciFitScreen, kRadio),
    It("MenuOrigin", "原始大小", 1, 10, ciOriginalSize, kRadio),
    It("MenuFitW", "适应宽度", 1, 12, ciFitWidth, kRadio),
    It("MenuFitH", "适应高度", 1, 13, ciFitHeight, kRadio),
    It("MenuUp", "上", 1, 0, ciScrollUp, mfHidden),
    It("MenuDown", "下", 1, 1, ciScrollDown, mfHidden),
    It("MenuLeft", "左", 1, 2, ciScrollLeft, mfHidden),
    It("MenuRight", "右", 1, 3, ciScrollRight, mfHidden),

    Sub("N17", "旋转", 0),
    It("MenuRotate270", "逆时针90°", 1, 1, ciRotateLeft),
    It("MenuRotate90", "顺时针90°", 1, 3, ciRotateRight),
    It("MenuRotate180", "180°旋转", 1, 2, ciRotate180),
    It("MenuRotateH", "左右翻转", 1, 4, ciMirror),
    It("MenuRotateV", "上下翻转", 1, 5, ciFlip),

    Sub("N23", "设为壁纸", 0),
    It("MenuSetWallPaperCenter", "居中", 1, 0, ciWallpaperCentre),
    It("NSetWallPaperTitled", "平铺", 1, 1, ciWallpaperTile),
    It("MenuSetWallPaperStretch", "拉伸", 1, 2, ciWallpaperStretch),

    Sep("N34", 0),
    It("NPrint", "打印", 0, 0, ciPrint),
    It("NEdit", "编辑美化", 0, 0, ciEdit, mfHidden),
    Sep("N33", 0),
    It("MenuProperty", "EXIF", 0, 0, ciProperties, mfCheckable),
    It("MenuFullScreen", "全屏", 0, 0, ciFullScreen),
    Sep("N35", 0),

    Sub("MenuFileAssociation", "文件关联", 0),
    It("N6", "关联常用图片格式", 1, 0, ciAssociateCommon),
    It("RAW1", "关联常用图片+RAW", 1, 1, ciAssociateWithRaw),
    It("N12", "关联所有支持图片", 1, 2, ciAssociateAll),
    Sep("N13", 1),
    It("N14", "取消所有关联", 1, 3, ciAssociateNone),

    Sub("N32", "设置", 0),
    Sub("N5", "鼠标滚轮习惯", 1),
    It("NAcdSee", "鼠标滚轮切换图片(ACDSee)", 2, 0, ciWheelChangesPicture, kRadio),
    It("NPicasa", "鼠标滚轮缩放图片(Picasa)", 2, 1, ciWheelZooms, kRadio),
    Sub("NClick", "鼠标单击习惯", 1),
    It("NClick0", "Ctrl+单击查看 1:1", 2, 0, ciClickCtrlActualSize, kRadio),
    It("NClick1", "单击查看 1:1", 2, 1, ciClickActualSize, kRadio),
    It("NClick2", "不做任何操作", 2, 2, ciClickNothing, kRadio),
    Sub("N9", "鼠标双击习惯", 1),
    It("N50", "鼠标双击退出", 2, 0, ciDblClickCloses, kRadio),
    It("N51", "鼠标双击切换全屏模式", 2, 1, ciDblClickFullScreen, kRadio),
    It("N52", "鼠标双击不做操作", 2, 2, ciDblClickNothing, kRadio),
    Sub("N10", "启动Vistel", 1, mfHidden),
    It("N8", "只启动一个Vistel", 2, 0, ciStartOne, kRadio),
    It("N11", "可启动多个Vistel", 2, 1, ciStartMany, kRadio),
    Sep("N15", 1),
    It("NCycView", "循环浏览", 1, 0, ciCycle, mfCheckable),
    It("MenuTop", "总在最前", 1, 0, ciAlwaysOnTop, mfCheckable),
    It("NViewLRBtn", "显示左右图标按钮", 1, 0, ciSideButtons, mfCheckable | mfHidden),
    It("NKeepScale", "切换时保持看图比例", 1, 0, ciKeepScale, mfCheckable),
    It("NbgColor", "背景颜色", 1, 0, ciBackground, mfHidden),

    Sep("N36", 0),
    It("Ostra1", "Ostra官网", 0, 0, ciWebPage),
    It("MenuAbout", "关于", 0, 0, ciAbout),
    Sep("N37", 0),
    It("NExit", "退出", 0, 0, ciExit),
};

// The picture's own popup repeats some of the full menu's commands under names of its own, so
// items_ can hold the actions of both menus.
const std::array kPictureMenu = {
    It("MenuItem6", "打开图片", 0, 0, ciOpen),
    Sep("MenuItem7", 0),
    It("MenuItem11", "复制到", 0, 0, ciCopyTo),
    It("MenuItem12", "移动到", 0, 1, ciMoveTo),
    It("MenuItem14", "移到回收站", 0, 0, ciRecycle),
    It("MenuItem15", "彻底删除", 0, 1, ciDeleteForGood),
    Sep("MenuItem16", 0),
    Sub("MenuItem39", "设为壁纸", 0),
    It("MenuItem40", "居中", 1, 0, ciWallpaperCentre),
    It("MenuItem41", "平铺", 1, 1, ciWallpaperTile),
    It("MenuItem42", "拉伸", 1, 2, ciWallpaperStretch),
    It("NPrint2", "打印", 0, 0, ciPrint),
    Sep("MenuItem59", 0),
    It("MenuItem60", "EXIF", 0, 0, ciProperties, mfCheckable),
    It("MenuItem70", "全屏", 0, 0, ciFullScreen),
};

} // namespace

// Both spans view static arrays and stay valid for the whole run.
std::span<const TMenuEntry> MenuTable() { return kMenuAll; }
std::span<const TMenuEntry> PictureMenuTable() { return kPictureMenu; }

// Gives the object name of the radio item that belongs to a view style, or null for any style not
// listed, so callers must check the result before looking it up.
const char *ViewStyleItem(int viewStyle)
{
    switch (viewStyle) {
    case ccvsBest: return "MenuFitScreen";
    case ccvsFitScreen: return "MenuFitMax";
    case ccvsFitWidth: return "MenuFitW";
    case ccvsFitHeight: return "MenuFitH";
    case ccvsPicSize: return "MenuOrigin";
    default: return nullptr;
    }
}

// Parented to the input object, so it is deleted with it. Order matters: both tables are built
// first, because the shortcut loop and the N28 lookup need their actions, and FillViewMembers runs
// last, when every named item exists.
TViewMenus::TViewMenus(TfmView &view, TViewInput &input) : QObject(&input), view_(view), input_(input)
{
    setObjectName(QStringLiteral("ViewMenus"));
    PopMenuAll = Build(MenuTable(), QStringLiteral("PopMenuAll"));
    bsSkinPopupMenu1 = Build(PictureMenuTable(), QStringLiteral("bsSkinPopupMenu1"));

    // The hidden main menu: its two items answer Alt+Left and Alt+Right wherever the focus is.
    MainMenu1 = new QMenu(&view);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // Two fixed items; the structured binding takes each tuple's name, caption and command id.
    for (const auto &[name, caption, id] :
         {std::tuple{"NScrPrevImage", "上一张", ciPrevious}, {"NScrNextImage", "下一张", ciNext}}) {
        const TViewCommand command = CommandOf(id);
        auto *item = new QAction(QString::fromUtf8(caption), MainMenu1);
        item->setObjectName(QString::fromLatin1(name));
        item->setProperty("tag", command.Tag);
        // These shortcuts are set here directly rather than taken from the command table.
        item->setShortcut(QKeySequence(id == ciPrevious ? (Qt::ALT | Qt::Key_Left) : (Qt::ALT | Qt::Key_Right)));
        MainMenu1->addAction(item);
        // Adding the action to the window lets its shortcut fire even though MainMenu1 is never
        // shown.
        view.addAction(item);
        // The command is captured by value, so every trigger passes through Run and CommandHook
        // sees it.
        connect(item, &QAction::triggered, this, [this, command] { input_.Run(command); });
        items_.insert(item->objectName(), item);
    }

    // The picture's menu reacts to its shortcuts while the picture has the focus; the full menu
    // shows its shortcuts only, the key handler runs them.
    for (QAction *item : bsSkinPopupMenu1->actions()) {
        // actions() lists only the root's direct actions, so the wallpaper submenu's items are not
        // visited.
        if (item->shortcut().isEmpty()) continue;
        // With WidgetShortcut the key fires only while the view control has the focus.
        item->setShortcutContext(Qt::WidgetShortcut);
        view.ImageCC1->addAction(item);
    }
    // Submenu looks the menu up by object name among those Build recorded, so it needs Build to
    // have run.
    connect(Submenu(QStringLiteral("N28")), &QMenu::aboutToShow, this, [this] { N28Click(); });
    FillViewMembers();
}

QMenu *TViewMenus::Build(std::span<const TMenuEntry> table, const QString &name)
{
    // The root is parented to the window, which therefore owns it and every submenu and action
    // built under it.
    auto *root = new QMenu(&view_);
    root->setObjectName(name);
    root->setStyleSheet(MenuStyleSheet());
    root->setSeparatorsCollapsible(true);
    std::vector<QMenu *> stack{root};
    QActionGroup *group = nullptr;
    QMenu *groupParent = nullptr;
    for (const TMenuEntry &e : table) {
        // Resizing drops the deeper menus: after entries at depth 2, an entry at depth 1 goes back
        // into the depth-1 parent.
        stack.resize(size_t(e.Depth) + 1);
        QMenu *parent = stack.back();
        const QString objectName = QString::fromLatin1(e.Name);
        const bool grouped = e.Kind == mkItem && (e.Flags & mfGroup);
        // Any non-radio entry or a change of parent ends the group: the Sub entry NClick between
        // NPicasa and NClick0 starts a fresh group for the three click items.
        if (!grouped || groupParent != parent) group = nullptr;
        QAction *action = nullptr;
        switch (e.Kind) {
        case mkSubmenu: {
            QMenu *sub = parent->addMenu(QString::fromUtf8(e.Caption));
            sub->setObjectName(objectName);
            sub->setStyleSheet(MenuStyleSheet());
            action = sub->menuAction();
            submenus_.insert(objectName, sub);
            // Pushed after the resize, so the next entry one depth deeper lands in this submenu.
            stack.push_back(sub);
            break;
        }
        case mkSeparator:
            action = parent->addSeparator();
            break;
        case mkItem: {
            action = parent->addAction(QString::fromUtf8(e.Caption));
            action->setProperty("tag", e.Tag);
            // The command table supplies both the shortcut shown and the command run; a Shortcut
            // of 0 means none.
            const TCommandRow &row = CommandRow(e.Command);
            // fromCombined decodes an int holding the key and its modifiers together.
            if (row.Shortcut) action->setShortcut(QKeySequence(QKeyCombination::fromCombined(row.Shortcut)));
            action->setCheckable(e.Flags & mfCheckable);
            if (grouped) {
                if (!group) {
                    // The group is parented to its menu, so it lives as long as the menu.
                    group = new QActionGroup(parent);
                    group->setExclusive(true);
                    groupParent = parent;
                }
                group->addAction(action);
            }
            const TViewCommand command = row.Command;
            connect(action, &QAction::triggered, this, [this, command] { input_.Run(command); });
            break;
        }
        }
        // Every kind is named, including a submenu's menuAction, so looking up a submenu's name
        // returns its action.
        action->setObjectName(objectName);
        // Hidden entries are still built, named and recorded, so the window can reach them, e.g.
        // MenuUp through FillViewMembers.
        if (e.Flags & mfHidden) action->setVisible(false);
        items_.insert(objectName, action);
    }
    return root;
}

// Each member is looked up by its object name in items_, which holds both built tables and the
// hidden main menu.
void TViewMenus::FillViewMembers()
{
    // The window's own members for the items its pipeline reads or that others reach.
    // The picture's menu. The EXIF panel takes over MenuProperty and MenuItem60 as they are.
    view_.PopupMenuView = bsSkinPopupMenu1;
    view_.MenuFirstPage = Item(QStringLiteral("MenuFirstPage"));
    view_.MenuPreImage = Item(QStringLiteral("MenuPreImage"));
    view_.MenuNextImage = Item(QStringLiteral("MenuNextImage"));
    view_.MenuLastPage = Item(QStringLiteral("MenuLastPage"));
    view_.NScrPrevImage = Item(QStringLiteral("NScrPrevImage"));
    view_.NScrNextImage = Item(QStringLiteral("NScrNextImage"));
    view_.MenuFitScreen = Item(QStringLiteral("MenuFitScreen"));
    view_.MenuZoomIn = Item(QStringLiteral("MenuZoomIn"));
    view_.MenuZoomOut = Item(QStringLiteral("MenuZoomOut"));
    view_.MenuOrigin = Item(QStringLiteral("MenuOrigin"));
    view_.MenuFitMax = Item(QStringLiteral("MenuFitMax"));
    view_.MenuFitW = Item(QStringLiteral("MenuFitW"));
    view_.MenuFitH = Item(QStringLiteral("MenuFitH"));
    view_.MenuUp = Item(QStringLiteral("MenuUp"));
    view_.MenuDown = Item(QStringLiteral("MenuDown"));
    view_.MenuLeft = Item(QStringLiteral("MenuLeft"));
    view_.MenuRight = Item(QStringLiteral("MenuRight"));
    view_.NCycView = Item(QStringLiteral("NCycView"));
    view_.NKeepScale = Item(QStringLiteral("NKeepScale"));
    view_.MenuTop = Item(QStringLiteral("MenuTop"));
}

// PopMenuAllPopup runs before either menu opens; popup returns at once without waiting for a
// choice.
void TViewMenus::PopupAll(const QPoint &screenPos)
{
    PopMenuAllPopup();
    PopMenuAll->popup(screenPos);
}

void TViewMenus::PopupPicture(const QPoint &screenPos)
{
    PopMenuAllPopup();
    bsSkinPopupMenu1->popup(screenPos);
}

} // namespace ostra
