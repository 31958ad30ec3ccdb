// The start-up steps before a window exists: taking the picture types back when another program
// took ".jpg", and handing the file to a viewer that is already running.
#pragma once
#include "app/StartupCommandLine.h"

#include <QString>

namespace ostra {

// How long a second start waits for the running window to take its file.
constexpr int kHandOffTimeoutMs = 10000;

// With "Common"/"ValidJpg" = 1: when neither "ostra" nor the program's own file name appears in
// the program that now opens ".jpg", the associations are taken over again.
void RetakeAssociationsIfLost(const QString &ownExeName);

// True when a running viewer took the file (its answer was exactly 1); the caller then ends.
// A name or list path longer than a record slot is not sent: it would arrive cut, naming
// another file, so this start opens its own window instead.
bool HandOffToRunningViewer(const TStartupCommandLine &cmd);

} // namespace ostra
