/*
 * Defines the start-up state, which is built on its first use, and the three flags shared across
 * threads.
 */
#include "common/AppGlobals.h"

namespace ostra {

StartupState &Startup()
{
    static StartupState state;
    return state;
}

std::atomic<bool> AppClosing{false};
std::atomic<bool> DecodeAbort{false};
std::atomic<bool> PictureModified{false};

} // namespace ostra
