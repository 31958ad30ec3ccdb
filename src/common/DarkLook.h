// The program's dark look for everything Qt draws itself: message boxes, file and folder
// dialogs, menus. The main window's picture area is darker still and sets its own palette.
#pragma once

class QApplication;
class QPalette;

namespace ostra {

QPalette DarkPalette();

// Fusion (which follows the palette everywhere) with the dark palette, for the whole program.
void ApplyDarkLook(QApplication &app);

} // namespace ostra
