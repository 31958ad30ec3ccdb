/*
 * Turns keys, wheel turns, double-clicks and pointer positions into view commands and placements
 * without needing a window. The key table is scanned from the top and the first row whose key and
 * shift rule both match wins, so for one key a narrower rule must come before a broader one
 * (Ctrl+Q exits because its row precedes the any-shift Q row). Callers pass key codes through
 * NormalizedKey and modifiers through ShiftStateOf before FindKeyRow. On the wheel path,
 * TWheelAccumulator turns Qt's angle deltas into whole notches, TWheelGate drops actions that come
 * too close together, and WheelCommand picks the command.
 */
#include "viewer/input/uViewInputKeys.h"

#include "viewer/window/uViewTitle.h"

#include <QKeyEvent>
#include <array>

namespace ostra {

namespace {

// Shorthand so each table row stays on one line; being constexpr, the table is built at compile
// time.
constexpr TViewCommand Cmd(TCommandId id) { return CommandOf(id); }

constexpr uint8_t kNone = 0;
// Ctrl and Alt together, 2 | 4 = 6; with smExact, Ctrl+Alt+Shift (7) does not match these rows.
constexpr uint8_t kCtrlAlt = ssCtrl | ssAlt;

// One line per key of each row of the table, in the table's order.
constexpr std::array kKeys = {
    TKeyRow{Qt::Key_Backspace, smAny, kNone, Cmd(ciPrevious)},
    TKeyRow{Qt::Key_PageUp, smAny, kNone, Cmd(ciPrevious)},
    TKeyRow{Qt::Key_Return, smAny, kNone, Cmd(ciEnter)},
    TKeyRow{Qt::Key_Enter, smAny, kNone, Cmd(ciEnter)},
    TKeyRow{Qt::Key_Escape, smAny, kNone, Cmd(ciExit)},
    TKeyRow{Qt::Key_Space, smAny, kNone, Cmd(ciNext)},
    TKeyRow{Qt::Key_PageDown, smAny, kNone, Cmd(ciNext)},
    TKeyRow{Qt::Key_End, smAny, kNone, Cmd(ciLast)},
    TKeyRow{Qt::Key_Home, smAny, kNone, Cmd(ciFirst)},
    TKeyRow{Qt::Key_Left, smExact, ssAlt, Cmd(ciPrevious)},
    TKeyRow{Qt::Key_Up, smExact, ssAlt, Cmd(ciFitWidth)},
    TKeyRow{Qt::Key_Right, smExact, ssAlt, Cmd(ciNext)},
    TKeyRow{Qt::Key_Down, smExact, ssAlt, Cmd(ciFitHeight)},
    TKeyRow{Qt::Key_Left, smNotAlt, kNone, Cmd(ciScrollLeft)},
    TKeyRow{Qt::Key_Up, smNotAlt, kNone, Cmd(ciScrollUp)},
    TKeyRow{Qt::Key_Right, smNotAlt, kNone, Cmd(ciScrollRight)},
    TKeyRow{Qt::Key_Down, smNotAlt, kNone, Cmd(ciScrollDown)},
    TKeyRow{Qt::Key_Delete, smExact, kNone, Cmd(ciRecycle), kcDeleteEnabled},
    TKeyRow{Qt::Key_Delete, smExact, ssShift, Cmd(ciDeleteForGood), kcDeleteEnabled},
    TKeyRow{Qt::Key_C, smExact, kCtrlAlt, Cmd(ciCopyTo)},
    TKeyRow{Qt::Key_C, smExact, ssShift, Cmd(ciBackground)},
    TKeyRow{Qt::Key_E, smExact, ssCtrl, Cmd(ciEdit)},
    TKeyRow{Qt::Key_F, smExact, ssCtrl, Cmd(ciFullScreen)},
    TKeyRow{Qt::Key_M, smExact, kCtrlAlt, Cmd(ciMoveTo)},
    TKeyRow{Qt::Key_O, smExact, ssCtrl, Cmd(ciOpen)},
    // Ctrl+Q is the exit item's key: it leaves full screen first, as Esc does.
    TKeyRow{Qt::Key_Q, smExact, ssCtrl, Cmd(ciExit)},
    TKeyRow{Qt::Key_Q, smAny, kNone, Cmd(ciClose)},
    TKeyRow{Qt::Key_S, smExact, ssCtrl, Cmd(ciSave)},
    TKeyRow{Qt::Key_S, smExact, kCtrlAlt, Cmd(ciSaveAs)},
    TKeyRow{kPadKey | Qt::Key_Plus, smAny, kNone, Cmd(ciZoomIn), kcZoomInEnabled},
    TKeyRow{Qt::Key_Equal, smAny, kNone, Cmd(ciZoomIn), kcZoomInEnabled},
    TKeyRow{kPadKey | Qt::Key_Minus, smAny, kNone, Cmd(ciZoomOut), kcZoomOutEnabled},
    TKeyRow{Qt::Key_Minus, smAny, kNone, Cmd(ciZoomOut), kcZoomOutEnabled},
    TKeyRow{Qt::Key_F1, smAny, kNone, Cmd(ciAbout)},
    TKeyRow{Qt::Key_F9, smAny, kNone, Cmd(ciProperties)},
    TKeyRow{Qt::Key_F12, smAny, kNone, Cmd(ciSlideShow)},
    TKeyRow{Qt::Key_Slash, smExact, ssCtrl, Cmd(ciOriginalSize)},
    TKeyRow{kPadKey | Qt::Key_Slash, smExact, ssCtrl, Cmd(ciOriginalSize)},
    // Ctrl+\ is the key the "适应屏幕" item shows.
    TKeyRow{Qt::Key_Backslash, smExact, ssCtrl, Cmd(ciFitScreen)},
    TKeyRow{Qt::Key_Backslash, smExact, kNone, Cmd(ciBestFit)},
    TKeyRow{Qt::Key_Backslash, smExact, ssShift, Cmd(ciOriginalSize)},
    TKeyRow{Qt::Key_L, smExact, ssCtrl, Cmd(ciRotateLeft)},
    TKeyRow{Qt::Key_P, smExact, ssCtrl, Cmd(ciPrint)},
    TKeyRow{Qt::Key_R, smExact, ssCtrl, Cmd(ciRotateRight)},
    TKeyRow{Qt::Key_1, smExact, ssShift, Cmd(ciRotateLeft)},
    TKeyRow{Qt::Key_2, smExact, ssShift, Cmd(ciRotateRight)},
    TKeyRow{Qt::Key_3, smExact, ssShift, Cmd(ciRotate180)},
    TKeyRow{Qt::Key_4, smExact, ssShift, Cmd(ciMirror)},
    TKeyRow{Qt::Key_5, smExact, ssShift, Cmd(ciFlip)},
};

// smExact compares the whole bit set, so Ctrl+Shift (3) misses a Ctrl row (2); smNotAlt rejects
// only Alt alone (4), so Alt+Shift (5) still reaches the scroll rows.
bool ShiftMatches(const TKeyRow &row, uint8_t shift)
{
    switch (row.Match) {
    case smAny: return true;
    case smExact: return shift == row.Shift;
    case smNotAlt: return shift != ssAlt;
    }
    // Reached only by a Match value outside the enum, and such a row never matches.
    return false;
}

} // namespace

// The span views the static array, so it stays valid for the whole run.
std::span<const TKeyRow> KeyTable() { return kKeys; }

// The returned pointer points into the static table. The key must already be normalized: Shift+=
// arrives as Key_Plus, becomes Key_Equal, and then matches the any-shift ZoomIn row.
const TKeyRow *FindKeyRow(int key, uint8_t shift)
{
    for (const TKeyRow &row : kKeys)
        if (row.Key == key && ShiftMatches(row, shift)) return &row;
    return nullptr;
}

// Keypad operators and digits get kPadKey ORed in, so they are table keys of their own: keypad +
// is kPadKey | Key_Plus and matches the keypad ZoomIn row, while + on the main keyboard becomes
// Key_Equal.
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
            // Pad digits are marked too, so Shift with pad 1 does not reach the Key_1 rotate row.
            if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return kPadKey | qtKey;
            return qtKey; // Enter, arrows, Home ... are the same keys as on the main keyboard
        }
    }
    // The main keyboard's shifted symbols (US layout) are the keys they are typed on.
    switch (qtKey) {
    // Shift+1 arrives as Key_Exclam; mapping it back to Key_1 lets the Key_1 row with exactly
    // Shift match. Symbols not listed here pass through unchanged.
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

// The keypad flag comes from the event's Qt::KeypadModifier.
int NormalizedKey(const QKeyEvent &event)
{
    return NormalizedKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

// Only Shift, Ctrl and Alt are kept; any other modifier is dropped, so Ctrl+Shift gives 1 | 2 = 3
// whatever else is held.
uint8_t ShiftStateOf(Qt::KeyboardModifiers modifiers)
{
    uint8_t s = 0;
    if (modifiers & Qt::ShiftModifier) s |= ssShift;
    if (modifiers & Qt::ControlModifier) s |= ssCtrl;
    if (modifiers & Qt::AltModifier) s |= ssAlt;
    return s;
}

// The paging, Home and End keys count under any shift state. For an arrow on a picture that fits,
// Shift+Right counts and Alt+Right does not.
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

// Examples: Ctrl (2) turning down gives ZoomOut; nothing held with wheelAction 1 turning up gives
// ZoomIn; nothing held with wheelAction 0 turning down gives Next; Shift (1) gives an empty
// command.
TViewCommand WheelCommand(uint8_t shift, int wheelAction, bool down)
{
    if (shift == ssCtrl || (shift == 0 && wheelAction == 1)) return Cmd(down ? ciZoomOut : ciZoomIn);
    if (shift == 0) return Cmd(down ? ciNext : ciPrevious);
    // A value-initialized command for every other shift state.
    return {};
}

// Trace: rest 0, +60 leaves rest 60 and 0 notches; +90 makes 150, returns 1, rest 30; then -40
// resets rest to 0, makes -40 and returns 0; a further -250 makes -290, returns -2 and leaves rest
// -50.
int TWheelAccumulator::Add(int angleDelta)
{
    // A turn against the direction of a part-notch starts over.
    if ((rest_ > 0 && angleDelta < 0) || (rest_ < 0 && angleDelta > 0)) rest_ = 0;
    rest_ += angleDelta;
    // Integer division truncates toward zero, so rest_ keeps the sign of the total and stays
    // within -119..119.
    const int notches = rest_ / 120;
    rest_ -= notches * 120;
    return notches;
}

// The first call always passes. A dropped call does not move last_, so the gap counts from the
// last action that passed: 0 passes, 15 and 19 drop, 20 passes. A time earlier than last_ passes
// and becomes the new mark.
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
    // Only the three mouse senders are checked here, so the menu item and the window are never
    // stopped by a margin press; the order of the checks below decides ties, e.g. the menu item in
    // full screen leaves full screen rather than closing.
    if (mouse && (in.PressArea == 2 || in.PressArea == 3)) return doNothing;
    if (in.FullScreen) return doLeaveFullScreen;
    if (in.Sender == dsMenuItem) return doCloseWindow;
    // For a sender not caught earlier, an empty list opens the dialog, e.g. a double-click on the
    // view with no pictures loaded.
    if (in.Sender == dsWindow || in.ListEmpty) return doOpenDialog;
    if (in.Sender == dsView && in.PlainCursor) {
        switch (in.DoubleClickAction) {
        case 0: return doCloseWindow;
        case 2: return doNothing;
        // Any DoubleClickAction other than 0 or 2, including values out of range, enters full
        // screen. A view sender without a plain cursor, or dsViewArea with pictures, falls through
        // to nothing.
        default: return doEnterFullScreen;
        }
    }
    return doNothing;
}

// Both rectangles are always filled; only the Show flags depend on x. With a width of 300 and x =
// 150, the left test (150 < 170) wins, and the else keeps the right arrow hidden even though 150 >
// 130.
TArrowPlacement ArrowPlacement(int x, int boxWidth, int boxHeight)
{
    // The same rectangles the window's layout gives its arrows.
    TArrowPlacement p;
    p.Left = LeftArrowRect(QSize(boxWidth, boxHeight));
    p.Right = RightArrowRect(QSize(boxWidth, boxHeight));
    if (x < kArrowMargin) p.ShowLeft = true;
    else if (x > boxWidth - kArrowMargin) p.ShowRight = true;
    return p;
}

// The bound is inclusive: with a box height of 600 and a banner height of 40, y = 560 already
// counts as near the bottom.
bool PointerNearBottom(int y, int boxHeight, int bannerHeight) { return y >= boxHeight - bannerHeight; }

} // namespace ostra
