// A line-per-event log of the start-up and hand-off path, written only when the environment
// variable OSTRA_TRACE_FILE names a file. Tests that drive real viewer processes read it to see
// what a window received; without the variable nothing is written.
#pragma once
#include <QString>

namespace ostra {

void ViewTrace(const QString &event);

} // namespace ostra
