// Cursor ids as the view control and its owner pass them around, and the cursors behind them.
#pragma once
#include <QCursor>

namespace ostra {

enum : int {
    crDefault = 0,
    crHandPoint = -21,
    crPrev = 100,     // the previous-picture margin
    crNext = 101,     // the next-picture margin
    crHandMove = 102, // a draggable picture
};

// The cursor for an id: the three viewer cursors are drawn at first use; unknown ids give the
// arrow. RegisterCursor replaces or adds one.
QCursor CursorById(int id);
void RegisterCursor(int id, const QCursor &cursor);

} // namespace ostra
