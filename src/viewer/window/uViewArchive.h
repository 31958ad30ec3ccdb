// List mode: asking the archiver host for pictures and waiting until it has unpacked them.
#pragma once
#include "platform/WindowEndpoint.h"

#include <QString>
#include <cstdint>

namespace ostra {

class TBrowseList;

// How long a request to the host may take before the host counts as gone.
constexpr int kHostRequestTimeoutMs = 5000;

// The handle the requests carry as their first parameter: the main window's endpoint.
void SetHostRequestSender(WindowHandle mainWindow);
WindowHandle HostRequestSender();

// Sends a THostRequest of the given kind to Startup().HostWindow. Returns 0 when the host is no
// longer a window (nothing sent) or did not answer, 1 when it answered non-zero, -1 for zero.
int SendHostRequest(uint32_t kind, int32_t index, const QString &fileName);

struct TFetchTiming {
    int SleepMs = 40;
    int Rounds = 750; // 30 seconds in all
};

// The path of picture `index` of `list` in ArchiveFolder. With `ask` the host is asked for
// it first (a failed request sets HostGone and returns the path at once); with `wait` the call
// waits until the file can be read. A picture that is not there (in time) yields the
// not-available path ArchiveFolder + "0", which fails to load. An index outside the list
// yields the not-available path too.
QString FetchArchiveFile(const TBrowseList &list, int index, bool ask, bool wait);
QString FetchArchiveFile(const TBrowseList &list, int index, bool ask, bool wait,
                         const TFetchTiming &timing);
// The same for an entry already taken from the list (`name` empty for an index outside it).
QString FetchArchiveEntry(const QString &name, int index, bool ask, bool wait,
                          const TFetchTiming &timing = TFetchTiming{});

// ArchiveFolder + "0".
QString NotAvailablePath();

} // namespace ostra
