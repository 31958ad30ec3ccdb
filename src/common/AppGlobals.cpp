#include "common/AppGlobals.h"

namespace ostra {

StartupState &Startup()
{
    static StartupState state;
    return state;
}

QStringList &FileList()
{
    static QStringList list;
    return list;
}

std::atomic<int32_t> &FileIndex()
{
    static std::atomic<int32_t> index{-1};
    return index;
}

std::atomic<bool> AppClosing{false};
std::atomic<bool> DecodeAbort{false};
std::atomic<bool> PictureModified{false};

} // namespace ostra
