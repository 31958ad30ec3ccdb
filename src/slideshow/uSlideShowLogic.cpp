/*
 * Pure helpers for the slideshow window that keep no state: the index wrap used on every tick, the
 * interval steps behind the speed menu, the progress list of a transition's frames, and the key
 * map along with the keys that show a picture at once.
 */
#include "slideshow/uSlideShowLogic.h"

#include <Qt>

namespace ostra {

// Wraps by one step only. With count 5, index 4 advancing becomes 5 and so 0, and index -1 becomes
// 4.
int WrapSlideIndex(int index, int count, bool advance)
{
    if (advance) ++index;
    if (index < 0) return count - 1;
    if (index >= count) return 0;
    return index;
}

// Speeding up from 3000 gives 2000, then 1500, 1000 and 500, and then stays there. Slowing down
// from 500 climbs by 500 to 2000, then by 1000 up to 15000.
int ChangeSlideInterval(int interval, int tag)
{
    if (tag == 0) {
        if (interval > kSlideIntervalDefault) return interval - 1000;
        if (interval > kSlideIntervalMin) return interval - 500;
        return interval;
    }
    if (interval < kSlideIntervalDefault) return interval + 500;
    if (interval < kSlideIntervalMax) return interval + 1000;
    return interval;
}

bool CanSpeedUp(int interval) { return interval > kSlideIntervalMin; }
bool CanSlowDown(int interval) { return interval < kSlideIntervalMax; }

int TransitionFrameStep(int effect, int transitionStep)
{
    return effect == kCrossFadeEffect ? transitionStep / 2 : transitionStep;
}

std::vector<int> TransitionFrames(int effect, int transitionStep)
{
    std::vector<int> frames;
    const int step = TransitionFrameStep(effect, transitionStep);
    if (step <= 0) return frames;
    for (int p = 0; p < 100;) {
        // The last frame is clamped to 100. Step 3 gives 3, 6, ..., 99 and then 100, which is 34
        // frames. The cross-fade's halved step of 1 gives 100 frames. A step of 0 or less gives
        // none.
        p = p + step > 100 ? 100 : p + step;
        frames.push_back(p);
    }
    return frames;
}

namespace {

struct TKeyRow {
    int Key;
    TSlideKey Action;
};

// First matching row wins.
constexpr TKeyRow kSlideKeys[] = {
    {Qt::Key_Backspace, skPrev}, {Qt::Key_PageUp, skPrev},   {Qt::Key_Left, skPrev},  {Qt::Key_Up, skPrev},
    {Qt::Key_Space, skNext},     {Qt::Key_PageDown, skNext}, {Qt::Key_Right, skNext}, {Qt::Key_Down, skNext},
    {Qt::Key_Home, skFirst},     {Qt::Key_End, skLast},      {Qt::Key_Pause, skPause}, {Qt::Key_Escape, skExit},
};

} // namespace

TSlideKey SlideKeyAction(int qtKey)
{
    for (const TKeyRow &r : kSlideKeys)
        if (r.Key == qtKey) return r.Action;
    return skNone;
}

bool SlideKeyShowsAtOnce(int qtKey)
{
    // Virtual keys 8 and 32..40: Backspace, Space, Page Up/Down, End, Home and the arrows.
    switch (qtKey) {
    case Qt::Key_Backspace: case Qt::Key_Space: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_End: case Qt::Key_Home: case Qt::Key_Left: case Qt::Key_Up: case Qt::Key_Right: case Qt::Key_Down:
        return true;
    default: return false;
    }
}

} // namespace ostra
