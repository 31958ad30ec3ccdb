// SIGTERM and SIGINT close the main window the normal way (save prompt, settings saved) instead
// of killing the process: the signal handler only writes to a pipe that the window thread reads.
#pragma once
#include <QObject>
#include <functional>

namespace ostra {

// Installs the handlers; onSignal runs on the calling (window) thread for each signal.
// Returns false when the pipe or the handlers cannot be set up.
bool InstallQuitSignals(QObject *owner, std::function<void()> onSignal);

} // namespace ostra
