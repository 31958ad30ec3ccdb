// "/uninstall": gives the picture types back to their previous owners without opening a window,
// so it also runs where there is no display (package scripts, a text console).
#pragma once

namespace ostra {

// Runs the restore and returns the process's exit code (1 with a reason on stderr on failure).
int RunUninstall(int &argc, char **argv);

} // namespace ostra
