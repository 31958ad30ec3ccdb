// The frame player bar's decisions as plain functions: which hot rectangle a point is in, which
// frame a button steps to, where a drag leaves the bar, and when the bar is shown.
#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

namespace ostra {

inline constexpr int kPlayerBarWidth = 99;
inline constexpr int kPlayerBarHeight = 22;

// The buttons' tags (the labels lblFrmFirst .. lblFrmEnd carry them).
enum TFrameStepTag : int { fsFirst = 0, fsPrev = 1, fsNext = 2, fsLast = 3 };

// Hot rectangles of the bar, in its own coordinates; index 0 is the drag handle, 1 to 4 the
// buttons of tags 0 to 3.
inline constexpr int kPlayerHotRectCount = 5;
inline constexpr int kPlayerDragHandle = 0;
QRect PlayerHotRect(int index);
QString PlayerHotRectHint(int index);
// The first hot rectangle containing p, or -1.
int PlayerHotRectAt(QPoint p);

// The frame a button of `tag` shows next, or nothing when the step does nothing (a picture of
// one frame, previous at the first frame, next at the last). First and last always answer,
// so they decode again even when already shown.
std::optional<int> FrameStepTarget(int tag, int frameIndex, int frameCount);

// The bar's new top-left after a drag by `delta`: inside the window's client area and above
// the banner.
QPoint DraggedPlayerPos(QPoint topLeft, QPoint delta, QSize client, int bannerHeight);

// GIF animations play by themselves; only other pictures of two or more frames get the bar.
bool PlayerBarWanted(int frameCount, int formatCode);

} // namespace ostra
