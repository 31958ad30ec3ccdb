#include "viewer/input/uViewInputKeys.h"

#include <QKeyEvent>
#include <array>

namespace ostra {

namespace {

constexpr TViewCommand Nav(int code) { return {vhNavigate, code}; }
constexpr TViewCommand Zoom(int tag) { return {vhZoom, tag}; }
constexpr TViewCommand Cmd(TViewHandler h, int tag = 0) { return {h, tag}; }

constexpr uint8_t kNone = 0;
constexpr uint8_t kCtrlAlt = ssCtrl | ssAlt;

// One line per key of each row of the table, in the table's order.
constexpr std::array kKeys = {
    TKeyRow{Qt::Key_Backspace, smAny, kNone, Nav(1)},
    TKeyRow{Qt::Key_PageUp, smAny, kNone, Nav(1)},
    TKeyRow{Qt::Key_Return, smAny, kNone, Cmd(vhDblClick, dsWindow)},
    TKeyRow{Qt::Key_Enter, smAny, kNone, Cmd(vhDblClick, dsWindow)},
    TKeyRow{Qt::Key_Escape, smAny, kNone, Cmd(vhDblClick, dsMenuItem)},
    TKeyRow{Qt::Key_Space, smAny, kNone, Nav(2)},
    TKeyRow{Qt::Key_PageDown, smAny, kNone, Nav(2)},
    TKeyRow{Qt::Key_End, smAny, kNone, Nav(3)},
    TKeyRow{Qt::Key_Home, smAny, kNone, Nav(0)},
    TKeyRow{Qt::Key_Left, smExact, ssAlt, Nav(1)},
    TKeyRow{Qt::Key_Up, smExact, ssAlt, Zoom(12)},
    TKeyRow{Qt::Key_Right, smExact, ssAlt, Nav(2)},
    TKeyRow{Qt::Key_Down, smExact, ssAlt, Zoom(13)},
    TKeyRow{Qt::Key_Left, smNotAlt, kNone, Cmd(vhArrow, 2)},
    TKeyRow{Qt::Key_Up, smNotAlt, kNone, Cmd(vhArrow, 0)},
    TKeyRow{Qt::Key_Right, smNotAlt, kNone, Cmd(vhArrow, 3)},
    TKeyRow{Qt::Key_Down, smNotAlt, kNone, Cmd(vhArrow, 1)},
    TKeyRow{Qt::Key_Delete, smExact, kNone, Cmd(vhDelete, 0), kcDeleteEnabled},
    TKeyRow{Qt::Key_Delete, smExact, ssShift, Cmd(vhDelete, 1), kcDeleteEnabled},
    TKeyRow{Qt::Key_C, smExact, kCtrlAlt, Cmd(vhCopyTo, 0)},
    TKeyRow{Qt::Key_C, smExact, ssShift, Cmd(vhBgColor)},
    TKeyRow{Qt::Key_E, smExact, ssCtrl, Cmd(vhEdit)},
    TKeyRow{Qt::Key_F, smExact, ssCtrl, Cmd(vhFullScreen)},
    TKeyRow{Qt::Key_M, smExact, kCtrlAlt, Cmd(vhCopyTo, 1)},
    TKeyRow{Qt::Key_O, smExact, ssCtrl, Cmd(vhOpen)},
    TKeyRow{Qt::Key_Q, smAny, kNone, Cmd(vhCloseWindow)},
    TKeyRow{Qt::Key_S, smExact, ssCtrl, Cmd(vhSave)},
    TKeyRow{Qt::Key_S, smExact, kCtrlAlt, Cmd(vhSaveAs)},
    TKeyRow{kPadKey | Qt::Key_Plus, smAny, kNone, Zoom(8), kcZoomInEnabled},
    TKeyRow{Qt::Key_Equal, smAny, kNone, Zoom(8), kcZoomInEnabled},
    TKeyRow{kPadKey | Qt::Key_Minus, smAny, kNone, Zoom(9), kcZoomOutEnabled},
    TKeyRow{Qt::Key_Minus, smAny, kNone, Zoom(9), kcZoomOutEnabled},
    TKeyRow{Qt::Key_F1, smAny, kNone, Cmd(vhAbout)},
    TKeyRow{Qt::Key_F9, smAny, kNone, Cmd(vhProperty)},
    TKeyRow{Qt::Key_F12, smAny, kNone, Cmd(vhSlideShow)},
    TKeyRow{Qt::Key_Slash, smExact, ssCtrl, Zoom(10)},
    TKeyRow{kPadKey | Qt::Key_Slash, smExact, ssCtrl, Zoom(10)},
    TKeyRow{Qt::Key_Backslash, smNoneOrCtrl, kNone, Zoom(7)},
    TKeyRow{Qt::Key_Backslash, smExact, ssShift, Zoom(10)},
    TKeyRow{Qt::Key_L, smExact, ssCtrl, Cmd(vhRotate, 1)},
    TKeyRow{Qt::Key_P, smExact, ssCtrl, Cmd(vhPrint)},
    TKeyRow{Qt::Key_R, smExact, ssCtrl, Cmd(vhRotate, 3)},
    TKeyRow{Qt::Key_1, smExact, ssShift, Cmd(vhRotate, 1)},
    TKeyRow{Qt::Key_2, smExact, ssShift, Cmd(vhRotate, 3)},
    TKeyRow{Qt::Key_3, smExact, ssShift, Cmd(vhRotate, 2)},
    TKeyRow{Qt::Key_4, smExact, ssShift, Cmd(vhRotate, 4)},
    TKeyRow{Qt::Key_5, smExact, ssShift, Cmd(vhRotate, 5)},
};

bool ShiftMatches(const TKeyRow &row, uint8_t shift)
{
    switch (row.Match) {
    case smAny: return true;
    case smExact: return shift == row.Shift;
    case smNotAlt: return shift != ssAlt;
    case smNoneOrCtrl: return shift == 0 || shift == ssCtrl;
    }
    return false;
}

} // namespace

std::span<const TKeyRow> KeyTable() { return kKeys; }

const TKeyRow *FindKeyRow(int key, uint8_t shift)
{
    for (const TKeyRow &row : kKeys)
        if (row.Key == key && ShiftMatches(row, shift)) return &row;
    return nullptr;
}

int NormalizedKey(int qtKey, bool keypad)
{
    if (keypad) {
        switch (qtKey) {
        case Qt::Key_Plus:
        case Qt::Key_Minus:
        case Qt::Key_Asterisk:
        case Qt::Key_Slash:
        case Qt::Key_Period:
        case Qt::Key_Comma:
            return kPadKey | qtKey;
        default:
            if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return kPadKey | qtKey;
            return qtKey; // Enter, arrows, Home ... are the same keys as on the main keyboard
        }
    }
    // The main keyboard's shifted symbols (US layout) are the keys they are typed on.
    switch (qtKey) {
    case Qt::Key_Exclam: return Qt::Key_1;
    case Qt::Key_At: return Qt::Key_2;
    case Qt::Key_NumberSign: return Qt::Key_3;
    case Qt::Key_Dollar: return Qt::Key_4;
    case Qt::Key_Percent: return Qt::Key_5;
    case Qt::Key_Plus: return Qt::Key_Equal;
    case Qt::Key_Underscore: return Qt::Key_Minus;
    case Qt::Key_Bar: return Qt::Key_Backslash;
    case Qt::Key_Question: return Qt::Key_Slash;
    case Qt::Key_Backtab: return Qt::Key_Tab;
    default: return qtKey;
    }
}

int NormalizedKey(const QKeyEvent &event)
{
    return NormalizedKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

uint8_t ShiftStateOf(Qt::KeyboardModifiers modifiers)
{
    uint8_t s = 0;
    if (modifiers & Qt::ShiftModifier) s |= ssShift;
    if (modifiers & Qt::ControlModifier) s |= ssCtrl;
    if (modifiers & Qt::AltModifier) s |= ssAlt;
    return s;
}

bool KeyWouldNavigate(int key, uint8_t shift, bool pictureScrolls)
{
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Space:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        return shift != ssAlt && !pictureScrolls;
    default:
        return false;
    }
}

TViewCommand WheelCommand(uint8_t shift, int wheelAction, bool down)
{
    if (shift == ssCtrl || (shift == 0 && wheelAction == 1)) return Zoom(down ? 9 : 8);
    if (shift == 0) return Nav(down ? 2 : 1);
    return {};
}

int TWheelAccumulator::Add(int angleDelta)
{
    // A turn against the direction of a part-notch starts over.
    if ((rest_ > 0 && angleDelta < 0) || (rest_ < 0 && angleDelta > 0)) rest_ = 0;
    rest_ += angleDelta;
    const int notches = rest_ / 120;
    rest_ -= notches * 120;
    return notches;
}

bool TWheelGate::Pass(int64_t nowMs)
{
    if (any_ && nowMs - last_ < kMinGapMs && nowMs >= last_) return false;
    any_ = true;
    last_ = nowMs;
    return true;
}

TDblClickOutcome DblClickOutcome(const TDblClickInput &in)
{
    // A double-click made of clicks in the next or previous margin is two navigations.
    const bool mouse = in.Sender == dsView || in.Sender == dsViewArea || in.Sender == dsFlash;
    if (mouse && (in.PressArea == 2 || in.PressArea == 3)) return doNothing;
    if (in.FullScreen) return doLeaveFullScreen;
    if (in.Sender == dsMenuItem) return doCloseWindow;
    if (in.Sender == dsWindow || in.ListEmpty) return doOpenDialog;
    if (in.Sender == dsView && in.PlainCursor) {
        switch (in.DoubleClickAction) {
        case 0: return doCloseWindow;
        case 2: return doNothing;
        default: return doEnterFullScreen;
        }
    }
    return doNothing;
}

TArrowPlacement ArrowPlacement(int x, int boxWidth, int boxHeight)
{
    TArrowPlacement p;
    const int h = (boxHeight - 100) / 2; // C++ division rounds toward zero
    p.Left = QRect(20, h, 77, 77);
    p.Right = QRect(boxWidth - 97, h, 77, 77);
    if (x < kArrowMargin) p.ShowLeft = true;
    else if (x > boxWidth - kArrowMargin) p.ShowRight = true;
    return p;
}

bool PointerNearBottom(int y, int boxHeight, int bannerHeight) { return y >= boxHeight - bannerHeight; }

} // namespace ostra
