// SIGTERM and SIGINT close the main window the normal way (save prompt, settings saved) instead
// of killing the process: the signal handler only writes to a pipe that the window thread reads.
#pragma once
#include <QObject>
#include <functional>

namespace ostra {

// Installs the handlers as early as possible; a signal that comes before the window exists is
// kept in the pipe and acted on once the window listens.
bool InstallQuitSignals();

// onSignal runs on the calling (window) thread for the signals received so far and later ones.
void ConnectQuitSignals(QObject *owner, std::function<void()> onSignal);

} // namespace ostra
