// The slideshow's decisions as plain functions: index wrapping, speed steps, the frames of a
// transition and the key map. The window calls these; tests check them without a window.
#pragma once
#include <vector>

namespace ostra {

inline constexpr int kSlideIntervalDefault = 2000;
inline constexpr int kSlideIntervalMin = 500;
inline constexpr int kSlideIntervalMax = 15000;
inline constexpr int kTransitionStepDefault = 3;
inline constexpr int kMinFrameMs = 35;
inline constexpr int kCrossFadeEffect = 1;

// Adds 1 when advancing, then wraps: below 0 to count - 1, count or more to 0.
int WrapSlideIndex(int index, int count, bool advance);

// "加快" (tag 0) and "减慢" (tag 1): steps of 500 ms up to 2000 and of 1000 ms above it.
int ChangeSlideInterval(int interval, int tag);
bool CanSpeedUp(int interval);   // "加快" enabled
bool CanSlowDown(int interval);  // "减慢" enabled

// The progress of every frame of one transition: (3, 6, ..., 99, 100), or 1..100 for the
// cross-fade, which runs at half the step.
int TransitionFrameStep(int effect, int transitionStep);
std::vector<int> TransitionFrames(int effect, int transitionStep);

enum TSlideKey { skNone, skPrev, skNext, skFirst, skLast, skPause, skExit };
// The action of a key (Qt key code); modifiers are not looked at.
TSlideKey SlideKeyAction(int qtKey);
// Keys after which the new index is shown at once (Backspace, Space and Page Up .. Down).
bool SlideKeyShowsAtOnce(int qtKey);

} // namespace ostra
