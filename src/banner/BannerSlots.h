// The film strip's geometry and drawing: seven slots in a 232 x 46 bitmap, the plan of one
// redraw round (which drawings are reused, which indexes remain), and the halftone drawing of
// a thumbnail into a slot. Plain functions, no window needed.
#pragma once
#include "platform/Bitmap.h"

#include <QRect>
#include <QString>
#include <vector>

namespace ostra {

constexpr int BannerSlotCount = 7;
constexpr int BannerCurrentSlot = 3;
constexpr int BannerStripWidth = 232;
constexpr int BannerStripHeight = 46;
constexpr int BannerThumbSize = 28; // the size asked of the codec
constexpr int BannerSlotPitch = 31; // left of slot 1 minus left of slot 0

// Slot k of the strip bitmap (right and bottom exclusive).
QRect BannerSlotRect(int slot);
// Strip label k in the coordinates of the panel that holds the strip.
QRect BannerLabelRect(int slot);
// The label tag of slot k (9..15; 12 is the current picture).
inline int BannerLabelTag(int slot) { return slot + 9; }

struct TBannerCopy {
    int from;
    int to;
};

// One round of BannerShowIndex: slot copies to make first, then the indexes first..last to draw
// (the current index among them is drawn from the view, not decoded).
struct TBannerPlan {
    std::vector<TBannerCopy> copies;
    int first = 0;
    int last = -1;
};

// drawn: the index the strip was last drawn around (-1 for none); current: the new one.
TBannerPlan PlanBannerRound(int drawn, int current);

// Stretches the centred square of `picture` into `slot` of `canvas` by area averaging; no
// picture (or an empty one) draws the placeholder instead.
void DrawThumbnailInto(Bitmap &canvas, const QRect &slot, const Bitmap *picture,
                       const Bitmap &placeholder);
// Stretches the whole of `image` into `slot`.
void DrawPlaceholderInto(Bitmap &canvas, const QRect &slot, const Bitmap &image);
// Stretches one rectangle of `canvas` onto another of the same bitmap (they may overlap).
void StretchWithin(Bitmap &canvas, const QRect &from, const QRect &to);

// The strip slot whose label covers x (panel coordinates) in the strip's row, or -1.
int BannerSlotAtPanelX(int x);

// A Flash movie is shown by the Flash frame, never decoded: its slot gets a placeholder.
bool BannerIsFlashFile(const QString &path);

} // namespace ostra
