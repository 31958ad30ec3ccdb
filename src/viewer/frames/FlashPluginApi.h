// What the Flash plugin library (libostraflash.so, loaded on the first movie) exports: one
// function that makes the Flash frame. Plugin and program are built together, so C++ types may
// cross.
#pragma once
#include "viewer/window/uViewParts.h"

#include <functional>

class QWidget;

namespace ostra {

inline constexpr char kFlashPluginFile[] = "libostraflash.so";
inline constexpr char kFlashPluginEntry[] = "OstraCreateFlashFrame";
// The folder beside the program that holds the player's web build.
inline constexpr char kFlashPlayerFolder[] = "ruffle";

struct TFlashFrameArgs {
    QWidget *Parent = nullptr;       // the picture area
    QString PlayerFolder;            // the player's files
    std::function<void()> OnExit;    // "退出" and double clicks: the window's double-click action
};

// Returns a frame owned by the caller, or nullptr when the player cannot start.
using TCreateFlashFrame = IFlashFrame *(*)(const TFlashFrameArgs &args);

} // namespace ostra
