// Navigation arithmetic of the main window: where a direction code leads in a list.
#pragma once

namespace ostra {

// Direction codes: 0 first, 1 previous, 2 next, 3 last, 5 back seven, 6 on seven; any other code
// c jumps to c - 7 (a banner thumbnail sends its index + 7). The target is then bounded: below
// 0 it becomes the last index with cyclic browsing, else 0; past the end it becomes 0 with
// cyclic browsing, else the last index. `count` must be at least 1.
int NavigationTarget(int code, int index, int count, bool cyclic);

// The deferred actions of Timer1.
enum TDeferredAction {
    daKeyAction = 2,      // a key action remembered at key release
    daOpenDialog = 3,     // the open dialog
    daWebPage = 6,        // the program's web page
    daAfterRestore = 7,   // after a restore from the system menu: nothing further
    daLeaveListMode = 10, // the archiver host is gone
    daConnectClick = 11,  // the view control's click navigates again
};

} // namespace ostra
