// The menus: what the pop-up rules show, hide, check and rename; the view submenu's check;
// where the items sit and what they run.
#include "InputFixture.h"
#include "viewer/exif/uViewExifHost.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QTest>

namespace ostra::test {
namespace {

// Each test changes the window's state and then calls Popup again, because the visibility, checks
// and captions are read only after the pop-up handler has run for that state.
class MenusTest : public InputTest {
protected:
    // QAction::isVisible reports the action's own visible flag, so this works while no menu is on
    // screen.
    bool Visible(const char *name) { return Item(name)->isVisible(); }
    void Popup() { Input().Menus().PopMenuAllPopup(); }
};

TEST_F(MenusTest, PopupRulesFollowTheWindowsState)
{
    TfmView &v = OpenPictures();
    // The first pop-up runs on a freshly opened folder with the default habits and an unmodified
    // single-frame picture.
    Popup();
    // Always hidden, and the items that are never offered.
    for (const char *name : {"NPrint", "NPrint2", "Ostra1", "NClick", "NEdit", "MenuUp", "MenuDown", "MenuLeft",
                             "MenuRight", "N10", "NViewLRBtn", "NbgColor"})
        EXPECT_FALSE(Visible(name)) << name;
    // A folder: moving and deleting are offered; not modified: no save; a picture: save as.
    for (const char *name : {"MenuMoveTo", "MenuFileDel", "MenuFileDelDirect", "MenuItem12", "MenuItem14", "MenuItem15",
                             "MenuFullScreen", "N33", "MenuProperty", "MenuItem60", "MenuAbout", "N32", "N17",
                             "MenuSaveAs", "MenuCopyTo", "MenuItem11"})
        EXPECT_TRUE(Visible(name)) << name;
    // With nothing modified, save is hidden while save as stays visible for a picture.
    EXPECT_FALSE(Visible("MenuSave"));
    EXPECT_EQ(Item("NExit")->text(), QStringLiteral("退出"));
    EXPECT_EQ(Item("MenuItem70")->text(), QStringLiteral("全屏"));
    EXPECT_FALSE(Item("MenuProperty")->isChecked());
    // NAcdSee goes with wheel habit 0 and N51 with double-click habit 1. These are the defaults
    // here, since WheelAct 1 later moves the check to NPicasa and DblAct 0 or 2 moves it to N50 or
    // N52.
    EXPECT_TRUE(Item("NAcdSee")->isChecked());
    EXPECT_TRUE(Item("N51")->isChecked());
    EXPECT_TRUE(v.MenuZoomIn->isEnabled());

    // List mode, a modified picture of several frames, the EXIF panel shown, other habits.
    v.frmViewBanner->SetDeleteEnabled(false);
    // The banner's delete was switched off just above. Together with a modified picture, three
    // frames, the shown EXIF panel and the habits below, the next pop-up should hide moving and
    // deleting and show save.
    PictureModified = true;
    v.FrameCount = 3;
    v.PanelProperty->show();
    v.WheelAct = 1;
    v.DblAct = 0;
    Popup();
    for (const char *name : {"MenuMoveTo", "MenuFileDel", "MenuFileDelDirect", "MenuItem12", "MenuItem14", "MenuItem15", "N17"})
        EXPECT_FALSE(Visible(name)) << name;
    EXPECT_TRUE(Visible("MenuCopyTo"));
    EXPECT_TRUE(Visible("MenuSave"));
    // MenuProperty and MenuItem60 are the two EXIF items, one in each menu, and both follow the
    // panel's visibility.
    EXPECT_TRUE(Item("MenuProperty")->isChecked());
    EXPECT_TRUE(Item("MenuItem60")->isChecked());
    EXPECT_TRUE(Item("NPicasa")->isChecked());
    EXPECT_FALSE(Item("NAcdSee")->isChecked());
    EXPECT_TRUE(Item("N50")->isChecked());
    v.DblAct = 2;
    Popup();
    EXPECT_TRUE(Item("N52")->isChecked());
    // These are reset so that the full-screen and no-picture parts below see an unmodified
    // single-frame picture again.
    PictureModified = false;
    v.FrameCount = 1;

    // Full screen: the exit items leave it; the window's own items step aside.
    Input().MenuFullScreenClick();
    // MenuFullScreenClick toggles, so the second call further down returns to a normal window
    // before the no-picture part.
    Popup();
    // Both exit captions change together, the full menu's NExit and the short menu's MenuItem70.
    EXPECT_EQ(Item("NExit")->text(), QStringLiteral("退出全屏"));
    EXPECT_EQ(Item("MenuItem70")->text(), QStringLiteral("退出全屏"));
    for (const char *name : {"MenuFullScreen", "N33", "MenuProperty", "MenuItem60", "MenuAbout", "N32"})
        EXPECT_FALSE(Visible(name)) << name;
    Input().MenuFullScreenClick();

    // A movie on show: no save as; no picture: no zoom.
    v.ImageCC1->hide();
    // With the picture control hidden and its picture cleared, the next pop-up drops save as and
    // disables both zoom items.
    v.ImageCC1->ClearPicture();
    Popup();
    EXPECT_FALSE(Visible("MenuSaveAs"));
    EXPECT_FALSE(v.MenuZoomIn->isEnabled());
    EXPECT_FALSE(v.MenuZoomOut->isEnabled());
}

TEST_F(MenusTest, ViewSubmenuChecksTheViewStyle)
{
    TfmView &v = OpenPictures();
    // N28Click is called after each change, because the view submenu's checks are refreshed by
    // that handler and not by the style change itself.
    QMenu *view = Input().Menus().Submenu(QStringLiteral("N28"));
    ASSERT_TRUE(view);
    // Each pair is a tag given to NFitScreenClick and the item that must then be checked. For
    // example, tag 12 leads to MenuFitW.
    const std::pair<int, const char *> styles[] = {
        {11, "MenuFitMax"}, {12, "MenuFitW"}, {13, "MenuFitH"}, {10, "MenuOrigin"}, {7, "MenuFitScreen"}};
    for (const auto &[tag, item] : styles) {
        v.NFitScreenClick(tag);
        Input().Menus().N28Click();
        EXPECT_TRUE(Item(item)->isChecked()) << item;
    }
    // A free zoom checks 放大 unless a zoom item is checked already.
    v.ImageCC1->SetViewStyle(ccvsFree);
    // In free zoom with neither zoom item checked, the handler checks MenuZoomIn.
    Input().Menus().N28Click();
    EXPECT_TRUE(v.MenuZoomIn->isChecked());
    // When MenuZoomOut is already checked, the handler keeps it and MenuZoomIn ends unchecked.
    v.MenuZoomOut->setChecked(true);
    Input().Menus().N28Click();
    EXPECT_TRUE(v.MenuZoomOut->isChecked());
    EXPECT_FALSE(v.MenuZoomIn->isChecked());
    // Stretching leaves the checks alone.
    v.ImageCC1->SetViewStyle(ccvsStretch);
    // MenuZoomOut is still checked from the free-zoom step, which shows that stretching changes no
    // check.
    Input().Menus().N28Click();
    EXPECT_TRUE(v.MenuZoomOut->isChecked());
}

TEST_F(MenusTest, ItemsSitInTheirSubmenusWithTheirShortcutsAndRunTheirCommands)
{
    TfmView &v = OpenPictures();
    TViewMenus &m = Input().Menus();
    // The first associated object is the menu the action was added to; an action in no menu yields
    // an empty name.
    const auto parentOf = [&](const char *name) {
        const QList<QObject *> owners = Item(name)->associatedObjects();
        return owners.isEmpty() ? QString() : owners.front()->objectName();
    };
    // Shortcut is compared with QKeySequence::toString's portable text, so an item with no
    // shortcut must give an empty string. Tag is read from the action's "tag" dynamic property.
    struct Where {
        const char *Name, *Parent, *Caption, *Shortcut;
        int Tag;
        TViewCommand Command;
    };
    // NExit records a double-click command from the menu item rather than a quit command. Whether
    // it closes the window or leaves full screen is decided later by the double-click rules.
    // MenuItem15 repeats MenuFileDelDirect's caption, shortcut and command in the short menu.
    const Where items[] = {
        {"MenuOpen", "N27", "打开图片", "Ctrl+O", 0, {vhOpen, 0}},
        {"MenuMoveTo", "N27", "移动到", "Ctrl+Alt+M", 1, {vhCopyTo, 1}},
        {"MenuFileDelDirect", "N27", "彻底删除", "Shift+Del", 1, {vhDelete, 1}},
        {"MenuLastPage", "N28", "最后一张", "End", 3, {vhNavigate, 3}},
        {"MenuOrigin", "N28", "原始大小", "Ctrl+Num+/", 10, {vhZoom, 10}},
        {"MenuFitH", "N28", "适应高度", "Alt+Down", 13, {vhZoom, 13}},
        {"MenuRotate180", "N17", "180°旋转", "Shift+3", 2, {vhRotate, 2}},
        {"NSetWallPaperTitled", "N23", "平铺", "", 1, {vhWallpaper, 1}},
        {"RAW1", "MenuFileAssociation", "关联常用图片+RAW", "", 1, {vhAssociation, 1}},
        {"NPicasa", "N5", "鼠标滚轮缩放图片(Picasa)", "", 1, {vhWheelHabit, 1}},
        {"NClick0", "NClick", "Ctrl+单击查看 1:1", "", 0, {vhClickHabit, 0}},
        {"N51", "N9", "鼠标双击切换全屏模式", "", 1, {vhDblHabit, 1}},
        {"NKeepScale", "N32", "切换时保持看图比例", "", 0, {vhKeepScale, 0}},
        {"MenuAbout", "PopMenuAll", "关于", "F1", 0, {vhAbout, 0}},
        {"NExit", "PopMenuAll", "退出", "Ctrl+Q", 0, {vhDblClick, dsMenuItem}},
        {"MenuItem15", "bsSkinPopupMenu1", "彻底删除", "Shift+Del", 1, {vhDelete, 1}},
        {"MenuItem41", "MenuItem39", "平铺", "", 1, {vhWallpaper, 1}},
        {"MenuItem70", "bsSkinPopupMenu1", "全屏", "Ctrl+F", 0, {vhFullScreen, 0}},
    };
    // Each trigger is compared with a single command, so every item must record exactly one
    // command and nothing left from the previous item.
    Record();
    for (const Where &w : items) {
        QAction *a = Item(w.Name);
        ASSERT_TRUE(a) << w.Name;
        EXPECT_EQ(parentOf(w.Name), QString::fromLatin1(w.Parent)) << w.Name;
        EXPECT_EQ(a->text(), QString::fromUtf8(w.Caption)) << w.Name;
        EXPECT_EQ(a->shortcut().toString(), QString::fromLatin1(w.Shortcut)) << w.Name;
        EXPECT_EQ(a->property("tag").toInt(), w.Tag) << w.Name;
        a->trigger();
        EXPECT_EQ(Take(), (std::vector<TViewCommand>{w.Command})) << w.Name;
    }
    // The full menu's shortcuts are shown, not bound: its keys go through the key handler.
    EXPECT_EQ(m.PopMenuAll->objectName(), QStringLiteral("PopMenuAll"));
    EXPECT_EQ(v.PopupMenuView, m.bsSkinPopupMenu1);
    EXPECT_FALSE(v.actions().contains(Item("MenuOpen")));
    EXPECT_TRUE(v.actions().contains(v.NScrPrevImage));
}

// Draws PopMenuAll opened over a picture into OSTRA_SCREENSHOT_DIR (when set) for a look.
TEST_F(MenusTest, ScreenshotOfTheFullMenu)
{
    const QByteArray dir = qgetenv("OSTRA_SCREENSHOT_DIR");
    // The test is skipped unless the variable names a directory; nothing else in the suite needs
    // the picture.
    if (dir.isEmpty()) GTEST_SKIP() << "set OSTRA_SCREENSHOT_DIR to write the picture";
    // A gradient sky with a dark hill gives the menu a picture-like background to be drawn over.
    QImage photo(1600, 1000, QImage::Format_RGB32);
    QPainter p(&photo);
    QLinearGradient sky(0, 0, 0, 1000);
    sky.setColorAt(0, QColor(40, 90, 160));
    sky.setColorAt(0.6, QColor(230, 170, 110));
    sky.setColorAt(1, QColor(60, 50, 40));
    p.fillRect(photo.rect(), sky);
    p.setBrush(QColor(30, 40, 30));
    p.drawEllipse(QPoint(1100, 1100), 900, 500);
    p.end();
    const QString file = dir_.File(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(photo.save(file));
    TfmView &v = Open(file);
    v.resize(1000, 680);
    // The picture must be loaded before the menu opens, or the pop-up rules would see no picture.
    ASSERT_TRUE(WaitIdle());
    TViewMenus &m = Input().Menus();
    m.PopupAll(v.mapToGlobal(QPoint(330, 60)));
    QMenu *view = m.Submenu(QStringLiteral("N28"));
    // The full menu must be exposed before actionGeometry and mapToGlobal give on-screen positions
    // for the submenu.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m.PopMenuAll));
    m.PopMenuAll->setActiveAction(view->menuAction());
    // Marking N28 active and opening its submenu at the item's top-right corner shows the menu as
    // a user hovering the view item would see it.
    view->popup(m.PopMenuAll->mapToGlobal(m.PopMenuAll->actionGeometry(view->menuAction()).topRight()));
    QTest::qWait(300);

    // Menus are separate top-level windows that the window's grab does not include, so each menu
    // is grabbed on its own and drawn at its position mapped into window coordinates.
    QImage shot = v.grab().toImage();
    QPainter over(&shot);
    for (QMenu *menu : {m.PopMenuAll, view})
        over.drawPixmap(v.mapFromGlobal(menu->pos()), menu->grab());
    over.end();
    const QString out = QString::fromLocal8Bit(dir) + QStringLiteral("/popmenuall.png");
    EXPECT_TRUE(shot.save(out));
    // Both pop-ups are hidden so that no open menu is left for later tests.
    view->hide();
    m.PopMenuAll->hide();
}

} // namespace
} // namespace ostra::test

namespace ostra::test {
namespace {

TEST_F(MenusTest, ExifPanelWorksThroughTheMenuItemsAndF9)
{
    TfmView &v = OpenPictures();
    InstallExifPanel(v);
    // Pending events are processed after installation so that the panel's starting state is
    // settled before it is checked.
    QCoreApplication::processEvents();
    ASSERT_TRUE(v.PanelProperty->isHidden());
    QTest::keyClick(&v, Qt::Key_F9);
    EXPECT_FALSE(v.PanelProperty->isHidden());
    EXPECT_TRUE(Item("MenuProperty")->isChecked());
    // MenuItem60 and MenuProperty act on the same panel, so hiding through one unchecks the other.
    Item("MenuItem60")->trigger();
    EXPECT_TRUE(v.PanelProperty->isHidden());
    EXPECT_FALSE(Item("MenuProperty")->isChecked());
    // One EXIF item in each menu.
    const auto count = [](QMenu *menu) {
        int n = 0;
        // Each comparison adds one when true, so n counts the items captioned "EXIF".
        for (QAction *a : menu->actions()) n += a->text() == QStringLiteral("EXIF");
        return n;
    };
    // Exactly one per menu means the panel adds no second EXIF item to a menu that already has
    // one.
    EXPECT_EQ(count(Input().Menus().PopMenuAll), 1);
    EXPECT_EQ(count(Input().Menus().bsSkinPopupMenu1), 1);
}

} // namespace
} // namespace ostra::test
