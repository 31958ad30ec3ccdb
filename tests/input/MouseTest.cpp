// The wheel, double-clicks, the exit rules and the arrows through real mouse events.
#include "InputFixture.h"
#include "viewer/window/uViewArt.h"

#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

namespace ostra::test {
namespace {

// Delivered the way the window system's events are, so that they bubble up to the window.
void Deliver(QWidget *to, QEvent &e)
{
    QSpontaneKeyEvent::setSpontaneous(&e);
    qApp->notify(to, &e);
}

void Move(QWidget *w, QPoint at, Qt::MouseButtons buttons = Qt::NoButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, buttons, mods);
    Deliver(w, e);
}

// Press, release, the second press reported as a double-click, release: what a user's
// double-click brings.
void DoubleClick(QWidget *w, QPoint at)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    Deliver(w, press);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    Deliver(w, dbl);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    Deliver(w, release);
}

class MouseTest : public InputTest {
protected:
    void Wheel(int delta, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Turned over the picture: the window takes it as it bubbles up.
        const QPointF at(200, 200);
        QWheelEvent e(at, view_->ImageCC1->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        Deliver(view_->ImageCC1, e);
    }
    int64_t now_ = 1000;
};

TEST_F(MouseTest, WheelChangesPictureOrZoomsByHabitAndShiftState)
{
    OpenPictures();
    Input().Clock = [this] { return now_; };
    Record();
    struct Case {
        int WheelAct;
        Qt::KeyboardModifiers Mods;
        int Delta; // negative: down
        TViewCommand Expected;
    };
    const Case cases[] = {
        {0, Qt::NoModifier, -120, {vhNavigate, 2}},
        {0, Qt::NoModifier, 120, {vhNavigate, 1}},
        {0, Qt::ControlModifier, -120, {vhZoom, 9}}, // Ctrl zooms whatever the habit
        {0, Qt::ControlModifier, 120, {vhZoom, 8}},
        {1, Qt::NoModifier, -120, {vhZoom, 9}},
        {1, Qt::NoModifier, 120, {vhZoom, 8}},
        {1, Qt::ControlModifier, 120, {vhZoom, 8}},
        {0, Qt::ShiftModifier, -120, {}},
        {1, Qt::AltModifier, 120, {}},
        {0, Qt::ControlModifier | Qt::ShiftModifier, -120, {}},
    };
    for (const Case &c : cases) {
        now_ += 100;
        view_->WheelAct = c.WheelAct;
        Wheel(c.Delta, c.Mods);
        const auto seen = Take();
        if (c.Expected == TViewCommand{}) {
            EXPECT_TRUE(seen.empty()) << c.WheelAct << " " << c.Mods;
        } else {
            ASSERT_EQ(seen.size(), 1u) << c.WheelAct << " " << c.Mods;
            EXPECT_EQ(seen.front(), c.Expected) << c.WheelAct << " " << c.Mods;
        }
    }

    // A notch in small steps is one action.
    view_->WheelAct = 0;
    now_ += 100;
    Wheel(-60);
    EXPECT_TRUE(Take().empty());
    Wheel(-60);
    EXPECT_EQ(Take(), (std::vector<TViewCommand>{{vhNavigate, 2}}));
}

TEST_F(MouseTest, WheelActionsCloserThanTwentyMillisecondsAreDropped)
{
    OpenPictures();
    Input().Clock = [this] { return now_; };
    Record();
    Wheel(-120);
    now_ += 19;
    Wheel(-120); // dropped
    now_ += 1;
    Wheel(-120); // 20 ms after the one that ran
    now_ += 10;
    Wheel(-120); // dropped
    now_ += 10;
    Wheel(-240); // runs one, drops the second notch
    EXPECT_EQ(Take().size(), 3u);
}

TEST_F(MouseTest, TwoQuickNotchesMoveOnePicture)
{
    TfmView &v = OpenPictures();
    Input().Clock = [this] { return now_; };
    ASSERT_TRUE(WaitIdle());
    Wheel(-120);
    now_ += 5;
    Wheel(-120);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(v.CurrentFile(), files_.at(1));
}

TEST_F(MouseTest, DoubleClickRules)
{
    struct Case {
        TDblClickSender Sender;
        int PressArea;
        bool FullScreen, ListEmpty, PlainCursor;
        int DblAct;
        TDblClickOutcome Expected;
    };
    const Case cases[] = {
        {dsView, 2, false, false, true, 1, doNothing},         // in the next area
        {dsView, 3, true, false, true, 1, doNothing},          // in the previous area, even in full screen
        {dsFlash, 2, true, false, false, 1, doNothing},
        {dsMenuItem, 2, true, false, false, 1, doLeaveFullScreen}, // the exit item ignores the areas
        {dsView, 1, true, false, true, 0, doLeaveFullScreen},
        {dsWindow, 0, true, false, false, 1, doLeaveFullScreen},
        {dsMenuItem, 0, false, false, false, 1, doCloseWindow},
        {dsWindow, 0, false, false, false, 1, doOpenDialog},
        {dsWindow, 2, false, false, false, 1, doOpenDialog}, // a key has no press area
        {dsView, 0, false, true, true, 1, doOpenDialog},
        {dsViewArea, 0, false, true, false, 1, doOpenDialog},
        {dsView, 0, false, false, true, 0, doCloseWindow},
        {dsView, 1, false, false, true, 1, doEnterFullScreen},
        {dsView, 0, false, false, true, 7, doEnterFullScreen}, // any other habit switches
        {dsView, 0, false, false, true, 2, doNothing},
        {dsView, 0, false, false, false, 1, doNothing},        // a cursor of its own
        {dsViewArea, 0, false, false, true, 1, doNothing},     // only the picture itself
        {dsFlash, 0, false, false, true, 0, doNothing},
    };
    for (const Case &c : cases) {
        TDblClickInput in;
        in.Sender = c.Sender;
        in.PressArea = c.PressArea;
        in.FullScreen = c.FullScreen;
        in.ListEmpty = c.ListEmpty;
        in.PlainCursor = c.PlainCursor;
        in.DoubleClickAction = c.DblAct;
        EXPECT_EQ(DblClickOutcome(in), c.Expected) << &c - cases;
    }
}

TEST_F(MouseTest, DoubleClickOnThePictureFollowsTheHabitButNotInTheMargins)
{
    // A small picture at best fit leaves previous and next margins at the sides.
    TfmView &v = OpenPictures(2, 120, 90);
    Record();
    const QRect shown = v.ImageCC1->rect();
    const QPoint middle = shown.center();
    const QPoint nextArea(shown.right() - 10, shown.center().y());

    DoubleClick(v.ImageCC1, nextArea);
    ASSERT_TRUE(WaitIdle());
    for (const TViewCommand &c : Take()) EXPECT_NE(c.Handler, vhFullScreen);
    EXPECT_EQ(Input().PressArea, ccHitNext);

    DoubleClick(v.ImageCC1, middle);
    EXPECT_EQ(Take(), (std::vector<TViewCommand>{{vhFullScreen, 0}}));

    v.DblAct = 0;
    DoubleClick(v.ImageCC1, middle);
    EXPECT_EQ(Take(), (std::vector<TViewCommand>{{vhCloseWindow, 0}}));

    v.DblAct = 2;
    DoubleClick(v.ImageCC1, middle);
    EXPECT_TRUE(Take().empty());

    // The handlers the double-click took away are back.
    EXPECT_TRUE(bool(v.ImageCC1->OnMouseDown) && bool(v.ImageCC1->OnMouseMove) && bool(v.ImageCC1->OnMouseUp));
}

TEST_F(MouseTest, EnterAndEscapeOutsideFullScreen)
{
    TfmView &v = OpenPictures();
    // Let the keys reach Image1DblClick; record what it decides.
    v.Input->CommandHook = [this](const TViewCommand &c) {
        if (c.Handler == vhDblClick) return false;
        seen_.push_back(c);
        return true;
    };
    QTest::keyClick(&v, Qt::Key_Return);
    QTest::keyClick(&v, Qt::Key_Escape);
    EXPECT_EQ(Take(), (std::vector<TViewCommand>{{vhOpen, 0}, {vhCloseWindow, 0}}));
}

TEST_F(MouseTest, EscapeClosesTheWindowForReal)
{
    TfmView &v = OpenPictures(1);
    ASSERT_TRUE(v.isVisible());
    QTest::keyClick(&v, Qt::Key_Escape);
    EXPECT_FALSE(v.isVisible());
}

TEST_F(MouseTest, MiddleButtonSwitchesFullScreen)
{
    TfmView &v = OpenPictures();
    Record();
    QTest::mousePress(v.ImageCC1, Qt::MiddleButton, Qt::NoModifier, QPoint(300, 200));
    QTest::mouseRelease(v.ImageCC1, Qt::MiddleButton, Qt::NoModifier, QPoint(300, 200));
    EXPECT_EQ(Take(), (std::vector<TViewCommand>{{vhFullScreen, 0}}));
}

TEST_F(MouseTest, ArrowsShowNearTheSides)
{
    TfmView &v = OpenPictures();
    const int w = v.ScrollBoxView->width();
    const int h = (v.ScrollBoxView->height() - 100) / 2;
    Move(v.ImageCC1, QPoint(60, 150));
    EXPECT_TRUE(v.ImageLeft->isVisible());
    EXPECT_FALSE(v.ImageRight->isVisible());
    EXPECT_EQ(v.ImageLeft->geometry(), QRect(20, h, 77, 77));

    Move(v.ImageCC1, QPoint(w - 60, 150));
    EXPECT_FALSE(v.ImageLeft->isVisible());
    EXPECT_TRUE(v.ImageRight->isVisible());
    EXPECT_EQ(v.ImageRight->geometry(), QRect(w - 97, h, 77, 77));

    Move(v.ImageCC1, QPoint(w / 2, 150));
    EXPECT_FALSE(v.ImageLeft->isVisible());
    EXPECT_FALSE(v.ImageRight->isVisible());

    // A modifier held hides them.
    Move(v.ImageCC1, QPoint(60, 150));
    ASSERT_TRUE(v.ImageLeft->isVisible());
    Move(v.ImageCC1, QPoint(62, 150), Qt::NoButton, Qt::ControlModifier);
    EXPECT_FALSE(v.ImageLeft->isVisible());
    Move(v.ImageCC1, QPoint(60, 150));
    Move(v.ImageCC1, QPoint(64, 150), Qt::LeftButton); // and so does a button
    EXPECT_FALSE(v.ImageLeft->isVisible());
}

TEST_F(MouseTest, ArrowPlacementEdges)
{
    // x = 170 is no longer near the left; x = width - 170 not yet near the right.
    EXPECT_TRUE(ArrowPlacement(169, 900, 600).ShowLeft);
    EXPECT_FALSE(ArrowPlacement(170, 900, 600).ShowLeft);
    EXPECT_FALSE(ArrowPlacement(730, 900, 600).ShowRight);
    EXPECT_TRUE(ArrowPlacement(731, 900, 600).ShowRight);
    // (height - 100) / 2 rounds toward zero, also for a very low box.
    EXPECT_EQ(ArrowPlacement(0, 900, 601).Left.top(), 250);
    EXPECT_EQ(ArrowPlacement(0, 900, 41).Left.top(), -29);
}

} // namespace
} // namespace ostra::test
