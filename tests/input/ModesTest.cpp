// Full screen in and out, always on top, and the options kept in the settings file.
#include "InputFixture.h"
#include "settings/rkQuickIni.h"
#include "viewer/window/uViewArt.h"

#include <QAction>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace ostra::test {
namespace {

// The move carries no button and no modifier, and its global position is at mapped through w.
void SendMove(QWidget *w, QPoint at)
{
    QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

class ModesTest : public InputTest {
protected:
    // Full screen takes the banner out of PanelMain's layout, so that it can be placed over the
    // bottom of the picture, and leaving full screen puts it back.
    bool BannerInLayout() const
    {
        return view_->PanelMain->layout()->indexOf(view_->frmViewBanner) >= 0;
    }
    QRect Screen() const { return view_->screen()->geometry(); }
};

TEST_F(ModesTest, FullScreenInAndOutRestoresBoundsAndStyle)
{
    TfmView &v = OpenPictures();
    v.move(120, 90);
    v.resize(700, 500);
    // The frame geometry and the flags are kept so that leaving full screen can be checked to
    // restore both exactly.
    const QRect before = v.geometry();
    const Qt::WindowFlags flagsBefore = v.windowFlags();
    v.PanelProperty->show();
    v.NFitScreenClick(12); // fit width: full screen switches to best fit

    QTest::keyClick(&v, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(v.FullScreen);
    EXPECT_TRUE(v.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(v.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Full screen fills the whole geometry of the screen the window is on, not only its available
    // area.
    EXPECT_EQ(v.geometry(), Screen());
    EXPECT_TRUE(v.isVisible());
    EXPECT_TRUE(v.PanelProperty->isHidden());
    EXPECT_TRUE(v.frmViewBanner->isHidden());
    EXPECT_FALSE(BannerInLayout());
    EXPECT_EQ(v.ImageCC1->ViewStyle(), ccvsBest);
    EXPECT_FALSE(bool(v.ImageCC1->OnClick)); // the switching click does not navigate
    // The normal width of 700 is saved on the way in, and it is what the exit restores.
    EXPECT_EQ(v.SavedWidth, 700);
    ASSERT_TRUE(WaitIdle());                 // deferred action 11
    EXPECT_TRUE(bool(v.ImageCC1->OnClick));

    QTest::keyClick(&v, Qt::Key_Escape);
    ASSERT_FALSE(v.FullScreen);
    EXPECT_TRUE(v.isVisible()); // Esc left full screen, it did not close
    EXPECT_EQ(v.windowFlags(), flagsBefore);
    EXPECT_EQ(v.geometry(), before);
    EXPECT_TRUE(BannerInLayout());
    EXPECT_FALSE(v.frmViewBanner->isHidden());
    EXPECT_TRUE(v.PanelProperty->isHidden()); // the EXIF panel stays hidden
}

TEST_F(ModesTest, FitScreenStyleSurvivesFullScreen)
{
    TfmView &v = OpenPictures();
    // Unlike tag 12 in the previous test, tag 11 keeps its style through full screen.
    v.NFitScreenClick(11);
    Input().MenuFullScreenClick();
    EXPECT_EQ(v.ImageCC1->ViewStyle(), ccvsFitScreen);
    Input().MenuFullScreenClick();
}

TEST_F(ModesTest, MaximisedWindowKeepsItsBounds)
{
    TfmView &v = OpenPictures();
    v.move(50, 40);
    v.resize(640, 480);
    // The saved bounds are seeded with the normal position. A maximised window's geometry differs
    // from them, so SavedTop still being 40 shows nothing was saved while maximised.
    v.SavedLeft = 50;
    v.SavedTop = 40;
    v.showMaximized();
    ASSERT_TRUE(WaitUntil([&] { return v.isMaximized(); }, 3000));
    const QRect maxed = v.geometry();
    Input().MenuFullScreenClick();
    EXPECT_TRUE(v.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(v.SavedTop, 40); // bounds are saved only from a normal window
    Input().MenuFullScreenClick();
    EXPECT_FALSE(v.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(v.isMaximized());
    // Leaving full screen returns to maximised with the maximised size, not to the earlier 640 by
    // 480.
    EXPECT_EQ(v.geometry().size(), maxed.size());
}

TEST_F(ModesTest, BannerComesUpAtTheBottomInFullScreen)
{
    TfmView &v = OpenPictures();
    Input().MenuFullScreenClick();
    ASSERT_TRUE(WaitIdle());
    const int boxH = v.ScrollBoxView->height();
    const int bannerH = v.frmViewBanner->height();
    // The point lies 2 pixels inside the strip where the banner sits at the bottom. For a box 1000
    // high with a 60-pixel banner, y is 942.
    SendMove(v.ImageCC1, QPoint(400, boxH - bannerH + 2));
    EXPECT_TRUE(v.frmViewBanner->isVisible());
    EXPECT_EQ(v.frmViewBanner->geometry().bottom(), v.ScrollBoxView->geometry().bottom());
    EXPECT_EQ(v.frmViewBanner->x(), 0);
    // Moving to mid-height, well above the strip, hides the banner again.
    SendMove(v.ImageCC1, QPoint(400, boxH / 2));
    EXPECT_FALSE(v.frmViewBanner->isVisible());
    Input().MenuFullScreenClick();
    // After full screen ends, the banner is back in the layout and shown again without any mouse
    // move.
    EXPECT_TRUE(v.frmViewBanner->isVisible());
}

TEST_F(ModesTest, AlwaysOnTopOutlivesFullScreen)
{
    TfmView &v = OpenPictures();
    v.MenuTop->trigger();
    ASSERT_TRUE(v.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    Input().MenuFullScreenClick();
    Input().MenuFullScreenClick();
    EXPECT_TRUE(v.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    v.MenuTop->trigger();
    EXPECT_FALSE(v.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(v.isVisible());
}

TEST_F(ModesTest, FullScreenAndAlwaysOnTopKeepTheNativeWindow)
{
    TfmView &v = OpenPictures();
    const WId id = v.winId();
    const QWindow *native = v.windowHandle();
    // The native window must keep its id and QWindow and stay visible through each switch, so the
    // flag changes cannot recreate or hide it.
    const auto same = [&] { return v.winId() == id && v.windowHandle() == native && v.isVisible(); };
    Input().MenuFullScreenClick();
    EXPECT_TRUE(same());
    EXPECT_TRUE(native->flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(native->flags().testFlag(Qt::WindowStaysOnTopHint));
    Input().MenuFullScreenClick();
    EXPECT_TRUE(same());
    EXPECT_FALSE(native->flags().testFlag(Qt::FramelessWindowHint));
    v.MenuTop->trigger();
    EXPECT_TRUE(same());
    EXPECT_TRUE(native->flags().testFlag(Qt::WindowStaysOnTopHint));
    v.MenuTop->trigger();
    EXPECT_TRUE(same());
    EXPECT_FALSE(native->flags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(ModesTest, SideArrowStaysPutAndGoesWithFullScreen)
{
    TfmView &v = OpenPictures();
    // The right arrow's x is the box width minus 97, that is its 77-pixel width plus a 20-pixel
    // margin.
    v.resize(700, 501);
    const QRect laidOut = v.ImageLeft->geometry();
    SendMove(v.ImageCC1, QPoint(10, 100));
    ASSERT_TRUE(v.ImageLeft->isVisible());
    EXPECT_EQ(v.ImageLeft->geometry(), laidOut); // no jump between the layout and the move
    Input().MenuFullScreenClick();
    EXPECT_FALSE(v.ImageLeft->isVisible()); // not left standing at the new edge
    SendMove(v.ImageCC1, QPoint(v.ScrollBoxView->width() - 5, 100));
    EXPECT_TRUE(v.ImageRight->isVisible());
    EXPECT_EQ(v.ImageRight->x(), v.ScrollBoxView->width() - 97);
    Input().MenuFullScreenClick();
    EXPECT_FALSE(v.ImageRight->isVisible());
}

TEST_F(ModesTest, QuitInFullScreenLeavesItFirst)
{
    TfmView &v = OpenPictures(1);
    v.move(100, 100);
    v.resize(600, 400);
    const QRect before = v.geometry();
    Input().MenuFullScreenClick();
    QTest::keyClick(&v, Qt::Key_Q);
    EXPECT_FALSE(v.FullScreen);
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(v.geometry(), before); // what the settings will keep

    // Also when the close comes from elsewhere (the desktop, the archiver host).
    v.show();
    Input().MenuFullScreenClick();
    ASSERT_TRUE(v.FullScreen);
    v.close();
    EXPECT_FALSE(v.FullScreen);
    EXPECT_EQ(v.geometry(), before);
}

TEST_F(ModesTest, OptionsAreWrittenAtOnceAndReadAfterARestart)
{
    TfmView *v = &OpenPictures(1);
    // Each option through its menu item, as the user picks it.
    v->NCycView->trigger(); // on by default: now off
    // Each option is set through its menu item, so what is checked is the item's handler writing
    // the settings file at once.
    v->NKeepScale->trigger();
    Item("NPicasa")->trigger();
    Item("N52")->trigger();
    Item("NClick1")->trigger();
    v->MenuTop->trigger();
    // The click habit takes effect on the image control immediately.
    EXPECT_EQ(v->ImageCC1->MoveStyle, ccmsZoomInView);
    {
        // Each read's default is the opposite of the expected value, so a key that was never
        // written fails the check.
        TrkQuickIni ini(GetSettingsFileName(), false);
        EXPECT_FALSE(ini.ReadBool("Browser", "Cycview", true));
        EXPECT_TRUE(ini.ReadBool("Browser", "KeepScale", false));
        EXPECT_EQ(ini.ReadInteger("Common", "WheelAct", -1), 1);
        EXPECT_EQ(ini.ReadInteger("Common", "DblAct", -1), 2);
        EXPECT_EQ(ini.ReadInteger("Common", "ClickAct", -1), 1);
        EXPECT_TRUE(ini.ReadBool("Mirel", "bTop", false));
    }

    // A new window reads them back.
    view_.reset();
    // Destroying the old window and opening a new one makes the new window read the settings file
    // from scratch.
    v = &Open(files_.at(0));
    EXPECT_FALSE(v->NCycView->isChecked());
    EXPECT_TRUE(v->NKeepScale->isChecked());
    EXPECT_EQ(v->WheelAct, 1);
    EXPECT_EQ(v->DblAct, 2);
    EXPECT_TRUE(v->MenuTop->isChecked());
    EXPECT_EQ(v->ImageCC1->MoveStyle, ccmsScroll); // the click habit is only written
    // The wheel and double-click items get their checks only when the pop-up handler runs.
    Input().Menus().PopMenuAllPopup();
    EXPECT_TRUE(Item("NPicasa")->isChecked());
    EXPECT_TRUE(Item("N52")->isChecked());

    // And back the other way.
    Item("NAcdSee")->trigger();
    // The settings file is opened after these triggers, so it reads the values they have just
    // written.
    Item("N50")->trigger();
    v->MenuTop->trigger();
    TrkQuickIni ini(GetSettingsFileName(), false);
    EXPECT_EQ(ini.ReadInteger("Common", "WheelAct", -1), 0);
    EXPECT_EQ(ini.ReadInteger("Common", "DblAct", -1), 0);
    EXPECT_FALSE(ini.ReadBool("Mirel", "bTop", true));
}

} // namespace
} // namespace ostra::test
