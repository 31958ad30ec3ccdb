// A private folder per test program for what the program computes once (settings, cache, window
// endpoints and, where asked, the trash), so tests never touch the user's own folders.
#pragma once
#include <QString>

namespace ostra::test {

// Creates the folder (removed when the program ends) and points the XDG variables into it.
// Call it from a static initialiser so it runs before main(). withDataHome also moves the data
// folder (trash) and drops the desktop's name so no real wallpaper is touched.
QString MakeSandbox(const char *area, bool withDataHome = false);

} // namespace ostra::test
