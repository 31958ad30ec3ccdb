// One run of the loader: what the window asks for and what the loader's thread gives back. The
// job owns the bitmap it decodes into and its own abort flag; the window thread takes the
// bitmap over (a move, not a copy) when the run completes, so an aborted or failed decode never
// touches the picture on show.
#pragma once
#include "platform/Bitmap.h"

#include <QString>
#include <atomic>

namespace ostra {

struct TLoadJob {
    // asked
    QString ExplicitPath;   // decode this file without the list (the list is still building)
    bool ListMode = false;  // fetch the picture from the archiver host
    bool FitScreen = false; // reduced decode to ScreenW x ScreenH
    int ScreenW = 0, ScreenH = 0;
    std::atomic<bool> Abort{false};

    // given back; written by the loader's thread before it reports, read by the window thread
    // after
    bool Ran = false; // the decode step ran (a file was taken)
    QString File;
    int Format = 0;
    bool Decoded = false;
    QString Failure; // why the file could not be decoded (empty when it was, or when aborted)
    bool Reduced = false;
    int SourceW = 0, SourceH = 0;
    int FrameIndex = 0, FrameCount = 1;
    bool ResetBannerIndex = false;
    bool LeaveListMode = false;
    Bitmap Picture;
};

} // namespace ostra
