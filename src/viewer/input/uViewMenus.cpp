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

constexpr int K(QKeyCombination c) { return c.toCombined(); }
constexpr TViewCommand C(TViewHandler h, int tag = 0) { return {h, tag}; }

constexpr TMenuEntry Sub(const char *name, const char *caption, int depth, uint8_t flags = 0)
{
    return {name, caption, depth, mkSubmenu, 0, 0, {}, flags};
}
constexpr TMenuEntry Sep(const char *name, int depth) { return {name, "", depth, mkSeparator, 0, 0, {}, 0}; }
constexpr TMenuEntry It(const char *name, const char *caption, int depth, int tag, int shortcut, TViewCommand c,
                        uint8_t flags = 0)
{
    return {name, caption, depth, mkItem, tag, shortcut, c, flags};
}

constexpr uint8_t kRadio = mfCheckable | mfGroup;

const std::array kMenuAll = {
    Sub("N27", "文件", 0),
    It("MenuOpen", "打开图片", 1, 0, K(Qt::CTRL | Qt::Key_O), C(vhOpen)),
    It("MenuSave", "保存", 1, 0, K(Qt::CTRL | Qt::Key_S), C(vhSave)),
    It("MenuSaveAs", "另存为", 1, 0, K(Qt::CTRL | Qt::ALT | Qt::Key_S), C(vhSaveAs)),
    Sep("N29", 1),
    It("MenuCopyTo", "复制到", 1, 0, K(Qt::CTRL | Qt::ALT | Qt::Key_C), C(vhCopyTo, 0)),
    It("MenuMoveTo", "移动到", 1, 1, K(Qt::CTRL | Qt::ALT | Qt::Key_M), C(vhCopyTo, 1)),
    Sep("N30", 1),
    It("MenuFileDel", "移到回收站", 1, 0, Qt::Key_Delete, C(vhDelete, 0)),
    It("MenuFileDelDirect", "彻底删除", 1, 1, K(Qt::SHIFT | Qt::Key_Delete), C(vhDelete, 1)),

    Sub("N28", "查看", 0),
    It("MenuFirstPage", "第一张", 1, 0, Qt::Key_Home, C(vhNavigate, 0)),
    It("MenuPreImage", "上一张", 1, 1, Qt::Key_PageUp, C(vhNavigate, 1)),
    It("MenuNextImage", "下一张", 1, 2, Qt::Key_PageDown, C(vhNavigate, 2)),
    It("MenuLastPage", "最后一张", 1, 3, Qt::Key_End, C(vhNavigate, 3)),
    Sep("N31", 1),
    It("MenuZoomIn", "放大", 1, 8, Qt::Key_Equal, C(vhZoom, 8), kRadio),
    It("MenuZoomOut", "缩小", 1, 9, Qt::Key_Minus, C(vhZoom, 9), kRadio),
    It("MenuFitScreen", "最佳显示", 1, 7, Qt::Key_Backslash, C(vhZoom, 7), kRadio),
    It("MenuFitMax", "适应屏幕", 1, 11, K(Qt::CTRL | Qt::Key_Backslash), C(vhZoom, 11), kRadio),
    It("MenuOrigin", "原始大小", 1, 10, K((Qt::ControlModifier | Qt::KeypadModifier) | Qt::Key_Slash),
       C(vhZoom, 10), kRadio),
    It("MenuFitW", "适应宽度", 1, 12, K(Qt::ALT | Qt::Key_Up), C(vhZoom, 12), kRadio),
    It("MenuFitH", "适应高度", 1, 13, K(Qt::ALT | Qt::Key_Down), C(vhZoom, 13), kRadio),
    It("MenuUp", "上", 1, 0, 0, C(vhArrow, 0), mfHidden),
    It("MenuDown", "下", 1, 1, 0, C(vhArrow, 1), mfHidden),
    It("MenuLeft", "左", 1, 2, 0, C(vhArrow, 2), mfHidden),
    It("MenuRight", "右", 1, 3, 0, C(vhArrow, 3), mfHidden),

    Sub("N17", "旋转", 0),
    It("MenuRotate270", "逆时针90°", 1, 1, K(Qt::CTRL | Qt::Key_L), C(vhRotate, 1)),
    It("MenuRotate90", "顺时针90°", 1, 3, K(Qt::CTRL | Qt::Key_R), C(vhRotate, 3)),
    It("MenuRotate180", "180°旋转", 1, 2, K(Qt::SHIFT | Qt::Key_3), C(vhRotate, 2)),
    It("MenuRotateH", "左右翻转", 1, 4, K(Qt::SHIFT | Qt::Key_4), C(vhRotate, 4)),
    It("MenuRotateV", "上下翻转", 1, 5, K(Qt::SHIFT | Qt::Key_5), C(vhRotate, 5)),

    Sub("N23", "设为壁纸", 0),
    It("MenuSetWallPaperCenter", "居中", 1, 0, 0, C(vhWallpaper, 0)),
    It("NSetWallPaperTitled", "平铺", 1, 1, 0, C(vhWallpaper, 1)),
    It("MenuSetWallPaperStretch", "拉伸", 1, 2, 0, C(vhWallpaper, 2)),

    Sep("N34", 0),
    It("NPrint", "打印", 0, 0, K(Qt::CTRL | Qt::Key_P), C(vhPrint)),
    It("NEdit", "编辑美化", 0, 0, K(Qt::CTRL | Qt::Key_E), C(vhEdit), mfHidden),
    Sep("N33", 0),
    It("MenuProperty", "EXIF", 0, 0, Qt::Key_F9, C(vhProperty), mfCheckable),
    It("MenuFullScreen", "全屏", 0, 0, K(Qt::CTRL | Qt::Key_F), C(vhFullScreen)),
    Sep("N35", 0),

    Sub("MenuFileAssociation", "文件关联", 0),
    It("N6", "关联常用图片格式", 1, 0, 0, C(vhAssociation, 0)),
    It("RAW1", "关联常用图片+RAW", 1, 1, 0, C(vhAssociation, 1)),
    It("N12", "关联所有支持图片", 1, 2, 0, C(vhAssociation, 2)),
    Sep("N13", 1),
    It("N14", "取消所有关联", 1, 3, 0, C(vhAssociation, 3)),

    Sub("N32", "设置", 0),
    Sub("N5", "鼠标滚轮习惯", 1),
    It("NAcdSee", "鼠标滚轮切换图片(ACDSee)", 2, 0, 0, C(vhWheelHabit, 0), kRadio),
    It("NPicasa", "鼠标滚轮缩放图片(Picasa)", 2, 1, 0, C(vhWheelHabit, 1), kRadio),
    Sub("NClick", "鼠标单击习惯", 1),
    It("NClick0", "Ctrl+单击查看 1:1", 2, 0, 0, C(vhClickHabit, 0), kRadio),
    It("NClick1", "单击查看 1:1", 2, 1, 0, C(vhClickHabit, 1), kRadio),
    It("NClick2", "不做任何操作", 2, 2, 0, C(vhClickHabit, 2), kRadio),
    Sub("N9", "鼠标双击习惯", 1),
    It("N50", "鼠标双击退出", 2, 0, 0, C(vhDblHabit, 0), kRadio),
    It("N51", "鼠标双击切换全屏模式", 2, 1, 0, C(vhDblHabit, 1), kRadio),
    It("N52", "鼠标双击不做操作", 2, 2, 0, C(vhDblHabit, 2), kRadio),
    Sub("N10", "启动Vistel", 1, mfHidden),
    It("N8", "只启动一个Vistel", 2, 0, 0, C(vhStartMode, 0), kRadio),
    It("N11", "可启动多个Vistel", 2, 1, 0, C(vhStartMode, 1), kRadio),
    Sep("N15", 1),
    It("NCycView", "循环浏览", 1, 0, 0, C(vhCycView), mfCheckable),
    It("MenuTop", "总在最前", 1, 0, 0, C(vhTop), mfCheckable),
    It("NViewLRBtn", "显示左右图标按钮", 1, 0, 0, C(vhViewLRBtn), mfCheckable | mfHidden),
    It("NKeepScale", "切换时保持看图比例", 1, 0, 0, C(vhKeepScale), mfCheckable),
    It("NbgColor", "背景颜色", 1, 0, K(Qt::SHIFT | Qt::Key_C), C(vhBgColor), mfHidden),

    Sep("N36", 0),
    It("Ostra1", "Ostra官网", 0, 0, 0, C(vhWebPage)),
    It("MenuAbout", "关于", 0, 0, Qt::Key_F1, C(vhAbout)),
    Sep("N37", 0),
    It("NExit", "退出", 0, 0, K(Qt::CTRL | Qt::Key_Q), C(vhDblClick, dsMenuItem)),
};

const std::array kPictureMenu = {
    It("MenuItem6", "打开图片", 0, 0, K(Qt::CTRL | Qt::Key_O), C(vhOpen)),
    Sep("MenuItem7", 0),
    It("MenuItem11", "复制到", 0, 0, K(Qt::CTRL | Qt::ALT | Qt::Key_C), C(vhCopyTo, 0)),
    It("MenuItem12", "移动到", 0, 1, K(Qt::CTRL | Qt::ALT | Qt::Key_M), C(vhCopyTo, 1)),
    It("MenuItem14", "移到回收站", 0, 0, Qt::Key_Delete, C(vhDelete, 0)),
    It("MenuItem15", "彻底删除", 0, 1, K(Qt::SHIFT | Qt::Key_Delete), C(vhDelete, 1)),
    Sep("MenuItem16", 0),
    Sub("MenuItem39", "设为壁纸", 0),
    It("MenuItem40", "居中", 1, 0, 0, C(vhWallpaper, 0)),
    It("MenuItem41", "平铺", 1, 1, 0, C(vhWallpaper, 1)),
    It("MenuItem42", "拉伸", 1, 2, 0, C(vhWallpaper, 2)),
    It("NPrint2", "打印", 0, 0, K(Qt::CTRL | Qt::Key_P), C(vhPrint)),
    Sep("MenuItem59", 0),
    It("MenuItem60", "EXIF", 0, 0, Qt::Key_F9, C(vhProperty), mfCheckable),
    It("MenuItem70", "全屏", 0, 0, K(Qt::CTRL | Qt::Key_F), C(vhFullScreen)),
};

} // namespace

std::span<const TMenuEntry> MenuTable() { return kMenuAll; }
std::span<const TMenuEntry> PictureMenuTable() { return kPictureMenu; }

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

TViewMenus::TViewMenus(TfmView &view, TViewInput &input) : QObject(&input), view_(view), input_(input)
{
    setObjectName(QStringLiteral("ViewMenus"));
    PopMenuAll = Build(MenuTable(), QStringLiteral("PopMenuAll"));
    bsSkinPopupMenu1 = Build(PictureMenuTable(), QStringLiteral("bsSkinPopupMenu1"));

    // The hidden main menu: its two items answer Alt+Left and Alt+Right wherever the focus is.
    MainMenu1 = new QMenu(&view);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    for (const auto &[name, caption, code] : {std::tuple{"NScrPrevImage", "上一张", 1}, {"NScrNextImage", "下一张", 2}}) {
        auto *item = new QAction(QString::fromUtf8(caption), MainMenu1);
        item->setObjectName(QString::fromLatin1(name));
        item->setProperty("tag", code);
        item->setShortcut(QKeySequence(code == 1 ? (Qt::ALT | Qt::Key_Left) : (Qt::ALT | Qt::Key_Right)));
        MainMenu1->addAction(item);
        view.addAction(item);
        connect(item, &QAction::triggered, this, [this, code] { input_.Run({vhNavigate, code}); });
        items_.insert(item->objectName(), item);
    }

    // The picture's menu reacts to its shortcuts while the picture has the focus; the full menu
    // shows its shortcuts only, the key handler runs them.
    for (QAction *item : bsSkinPopupMenu1->actions()) {
        if (item->shortcut().isEmpty()) continue;
        item->setShortcutContext(Qt::WidgetShortcut);
        view.ImageCC1->addAction(item);
    }
    connect(Submenu(QStringLiteral("N28")), &QMenu::aboutToShow, this, [this] { N28Click(); });
    FillViewMembers();
}

QMenu *TViewMenus::Build(std::span<const TMenuEntry> table, const QString &name)
{
    auto *root = new QMenu(&view_);
    root->setObjectName(name);
    root->setStyleSheet(MenuStyleSheet());
    root->setSeparatorsCollapsible(true);
    std::vector<QMenu *> stack{root};
    QActionGroup *group = nullptr;
    QMenu *groupParent = nullptr;
    for (const TMenuEntry &e : table) {
        stack.resize(size_t(e.Depth) + 1);
        QMenu *parent = stack.back();
        const QString objectName = QString::fromLatin1(e.Name);
        const bool grouped = e.Kind == mkItem && (e.Flags & mfGroup);
        if (!grouped || groupParent != parent) group = nullptr;
        QAction *action = nullptr;
        switch (e.Kind) {
        case mkSubmenu: {
            QMenu *sub = parent->addMenu(QString::fromUtf8(e.Caption));
            sub->setObjectName(objectName);
            sub->setStyleSheet(MenuStyleSheet());
            action = sub->menuAction();
            submenus_.insert(objectName, sub);
            stack.push_back(sub);
            break;
        }
        case mkSeparator:
            action = parent->addSeparator();
            break;
        case mkItem: {
            action = parent->addAction(QString::fromUtf8(e.Caption));
            action->setProperty("tag", e.Tag);
            if (e.Shortcut) action->setShortcut(QKeySequence(QKeyCombination::fromCombined(e.Shortcut)));
            action->setCheckable(e.Flags & mfCheckable);
            if (grouped) {
                if (!group) {
                    group = new QActionGroup(parent);
                    group->setExclusive(true);
                    groupParent = parent;
                }
                group->addAction(action);
            }
            const TViewCommand command = e.Command;
            connect(action, &QAction::triggered, this, [this, command] { input_.Run(command); });
            break;
        }
        }
        action->setObjectName(objectName);
        if (e.Flags & mfHidden) action->setVisible(false);
        items_.insert(objectName, action);
    }
    return root;
}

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
