/*
 * Holds the fixed geometry of the seven strip slots and their labels and builds drawing and hit
 * testing on it. PlanBannerRound compares the index the strip was last drawn around with the new
 * one, listing which slot drawings can be moved and which indexes still need drawing. The caller
 * then runs StretchWithin for the moves and DrawThumbnailInto or DrawPlaceholderInto for the rest,
 * all through the halftone stretch.
 */
#include "banner/BannerSlots.h"

#include "common/uQuellMirelLib.h"
#include "platform/Halftone.h"

#include <algorithm>
#include <cstdlib>

namespace ostra {

namespace {

struct SlotBox {
    int left, top, right, bottom;
};

// Six slots are 28 x 28; slot 3, the current picture, is 38 x 38 and sits higher.
constexpr SlotBox kSlots[BannerSlotCount] = {
    {2, 11, 30, 39},   {33, 11, 61, 39},   {64, 11, 92, 39},   {97, 4, 135, 42},
    {140, 11, 168, 39}, {171, 11, 199, 39}, {202, 11, 230, 39},
};

constexpr int kFlashFormat = 20; // ".swf"

// The strip image sits at (245, 3) in its panel; labels cover their slots.
constexpr int kLabelLeft[BannerSlotCount] = {246, 278, 309, 342, 385, 416, 447};

// Bounds takes left, top, width and height, so the QRect's size passes through unchanged.
TRect ToTRect(const QRect &r) { return Bounds(r.left(), r.top(), r.width(), r.height()); }

} // namespace

QRect BannerSlotRect(int slot)
{
    if (slot < 0 || slot >= BannerSlotCount) return {};
    const SlotBox &b = kSlots[slot];
    return QRect(b.left, b.top, b.right - b.left, b.bottom - b.top);
}

QRect BannerLabelRect(int slot)
{
    if (slot < 0 || slot >= BannerSlotCount) return {};
    if (slot == BannerCurrentSlot) return QRect(kLabelLeft[slot], 7, 38, 36);
    return QRect(kLabelLeft[slot], 14, 28, 28);
}

TBannerPlan PlanBannerRound(int drawn, int current)
{
    TBannerPlan plan;
    const int a = current;
    const int t = drawn;
    // No earlier drawing, or a jump of more than six, leaves no slot to reuse: all seven indexes
    // are drawn.
    if (t < 0 || std::abs(t - a) > 6) {
        plan.first = a - 3;
        plan.last = a + 3;
    } else if (t < a) {
        // Slot k shows index drawn-3+k. A forward move of m shifts slots m..6 left by m, in
        // ascending order so each source is read before it is overwritten; e.g. drawn 10, current
        // 12 copies 2→0, 3→1, 4→2, 6→4 and draws 14..15.
        const int m = a - t;
        for (int k = m; k <= 6; ++k)
            if (k - m != BannerCurrentSlot) plan.copies.push_back({k, k - m});
        plan.first = t + 4;
        plan.last = a + 3;
    } else if (a < t) {
        const int m = t - a;
        for (int k = 6 - m; k >= 0; --k)
            if (k + m != BannerCurrentSlot) plan.copies.push_back({k, k + m});
        plan.first = a - 3;
        plan.last = t - 4;
    } else {
        // The same index again reuses the left slots and redraws only the three after the current
        // one.
        plan.first = a + 1;
        plan.last = a + 3;
    }
    return plan;
}

// The strip is drawn with the halftone stretch, as the canvas of the strip image does.
void DrawPlaceholderInto(Bitmap &canvas, const QRect &slot, const Bitmap &image)
{
    if (image.Empty()) return;
    HalftoneStretch(canvas, ToTRect(slot), image, Bounds(0, 0, image.Width(), image.Height()));
}

void DrawThumbnailInto(Bitmap &canvas, const QRect &slot, const Bitmap *picture,
                       const Bitmap &placeholder)
{
    if (!picture || picture->Empty()) {
        DrawPlaceholderInto(canvas, slot, placeholder);
        return;
    }
    const int w = picture->Width();
    const int h = picture->Height();
    // A 100 x 60 picture takes Bounds(20, 0, 60, 60), its middle square.
    const TRect square = h < w ? Bounds((w - h) / 2, 0, h, h) : Bounds(0, (h - w) / 2, w, w);
    HalftoneStretch(canvas, ToTRect(slot), *picture, square);
}

void StretchWithin(Bitmap &canvas, const QRect &from, const QRect &to)
{
    HalftoneStretch(canvas, ToTRect(to), canvas, ToTRect(from));
}

int BannerSlotAtPanelX(int x)
{
    for (int k = 0; k < BannerSlotCount; ++k) {
        const QRect r = BannerLabelRect(k);
        // The gaps between labels fall through; e.g. x = 275 lies between labels 0 and 1 and gives
        // -1.
        if (x >= r.left() && x < r.left() + r.width()) return k;
    }
    return -1;
}

bool BannerIsFlashFile(const QString &path) { return GetImageFormat(path) == kFlashFormat; }

} // namespace ostra
