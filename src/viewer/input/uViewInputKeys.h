// The input map of the main window as plain data: the commands, the key table (first matching
// row wins), the wheel and double-click rules and where the arrows and the banner go. Nothing
// here needs a window, so every rule can be checked row by row.
#pragma once
#include "viewer/input/uViewCommandTable.h"

#include <QRect>
#include <cstdint>
#include <span>

class QKeyEvent;

namespace ostra {

// Shift state: an exact set of these bits.
enum : uint8_t { ssShift = 1, ssCtrl = 2, ssAlt = 4 };

// How a key row compares the shift state.
enum TShiftMatch : uint8_t {
    smAny,       // whatever is held
    smExact,     // exactly the row's set
    smNotAlt,    // anything but exactly Alt
};

// A condition the key action checks before it runs.
enum TKeyCondition : uint8_t { kcNone, kcDeleteEnabled, kcZoomInEnabled, kcZoomOutEnabled };

// Key codes are Qt key codes after NormalizedKey; keys of the numeric pad that differ from their
// main-keyboard twins carry kPadKey.
inline constexpr int kPadKey = 0x40000000;

struct TKeyRow {
    int Key;
    TShiftMatch Match;
    uint8_t Shift;
    TViewCommand Command;
    TKeyCondition Condition = kcNone;
};

// The whole key table in its order.
std::span<const TKeyRow> KeyTable();

// The first row that matches; null when none does.
const TKeyRow *FindKeyRow(int key, uint8_t shift);

// Qt's key of a press as the key table names it: shifted symbols of the main keyboard are
// their unshifted key (Shift+1 arrives as "!", Shift+= as "+"), numeric-pad operators and
// digits carry kPadKey, other keypad keys are the plain key.
int NormalizedKey(int qtKey, bool keypad);
int NormalizedKey(const QKeyEvent &event);
uint8_t ShiftStateOf(Qt::KeyboardModifiers modifiers);

// Keys whose action would show another picture, which waits for the key's release while the
// picture is modified. Arrows count only when the shift state is not Alt and the picture
// needs no scrolling.
bool KeyWouldNavigate(int key, uint8_t shift, bool pictureScrolls);

// The wheel: exactly Ctrl, or nothing with wheelAction 1, zooms (down out, up in); nothing
// held otherwise changes the picture (down next, up previous); any other shift state does
// nothing (vhNone).
TViewCommand WheelCommand(uint8_t shift, int wheelAction, bool down);

// Wheel turns: Qt reports eighths of a degree, often in small steps; a notch is 120.
class TWheelAccumulator {
public:
    // Adds a delta; returns the whole notches now complete (positive up, negative down).
    int Add(int angleDelta);

private:
    int rest_ = 0;
};

// A wheel action less than 20 ms after the previous one that ran is dropped.
class TWheelGate {
public:
    static constexpr int64_t kMinGapMs = 20;
    bool Pass(int64_t nowMs);

private:
    bool any_ = false;
    int64_t last_ = 0;
};

// What a double-click (or the Enter and Esc keys, or the exit item) does.
enum TDblClickOutcome { doNothing, doLeaveFullScreen, doCloseWindow, doOpenDialog, doEnterFullScreen };

struct TDblClickInput {
    TDblClickSender Sender = dsView;
    int PressArea = 0;          // hit area of the last press on the picture
    bool FullScreen = false;
    bool ListEmpty = false;
    bool PlainCursor = false;   // the view's cursor at the press is the default or a hand
    int DoubleClickAction = 1;  // 0 close, 1 full screen, 2 nothing
};
TDblClickOutcome DblClickOutcome(const TDblClickInput &in);

// The arrows shown while the pointer is near a side of ScrollBoxView.
struct TArrowPlacement {
    bool ShowLeft = false, ShowRight = false;
    QRect Left, Right;
};
inline constexpr int kArrowMargin = 170;
TArrowPlacement ArrowPlacement(int x, int boxWidth, int boxHeight);

// In full screen the banner shows while the pointer is within its height of the bottom.
bool PointerNearBottom(int y, int boxHeight, int bannerHeight);

} // namespace ostra
