// Glyphs of the Flash frame's four buttons, drawn in code so that they stay sharp at 2x.
#pragma once
#include <QIcon>

namespace ostra {

enum TFlashGlyph { fgMenu, fgPlay, fgPause, fgStop };
QIcon FlashButtonIcon(int glyph);

} // namespace ostra
