#include "banner/BannerSlots.h"

#include "AreaResample.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ostra {

namespace {

struct SlotBox {
    int left, top, right, bottom;
};

constexpr SlotBox kSlots[BannerSlotCount] = {
    {2, 11, 30, 39},   {33, 11, 61, 39},   {64, 11, 92, 39},   {97, 4, 135, 42},
    {140, 11, 168, 39}, {171, 11, 199, 39}, {202, 11, 230, 39},
};

// The strip image sits at (245, 3) in its panel; labels cover their slots.
constexpr int kLabelLeft[BannerSlotCount] = {246, 278, 309, 342, 385, 416, 447};

bool Inside(const Bitmap &bmp, const QRect &r)
{
    return !r.isEmpty() && r.left() >= 0 && r.top() >= 0 && r.right() < bmp.Width() &&
           r.bottom() < bmp.Height();
}

// Area stretch of a rectangle of one bitmap onto a rectangle of another (or of the same, when
// the rectangles do not overlap).
void StretchRect(const Bitmap &src, const QRect &from, Bitmap &dst, const QRect &to)
{
    if (!Inside(src, from) || !Inside(dst, to)) return;
    const uint8_t *s = src.ScanLine(from.top()) + static_cast<size_t>(from.left()) * 3;
    uint8_t *d = dst.ScanLine(to.top()) + static_cast<size_t>(to.left()) * 3;
    AreaResample24(s, from.width(), from.height(), src.Stride(), d, to.width(), to.height(),
                   dst.Stride());
}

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
    if (t < 0 || std::abs(t - a) > 6) {
        plan.first = a - 3;
        plan.last = a + 3;
    } else if (t < a) {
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
        plan.first = a + 1;
        plan.last = a + 3;
    }
    return plan;
}

void DrawPlaceholderInto(Bitmap &canvas, const QRect &slot, const Bitmap &image)
{
    if (image.Empty()) return;
    StretchRect(image, QRect(0, 0, image.Width(), image.Height()), canvas, slot);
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
    const QRect square = h < w ? QRect((w - h) / 2, 0, h, h) : QRect(0, (h - w) / 2, w, w);
    StretchRect(*picture, square, canvas, slot);
}

void StretchWithin(Bitmap &canvas, const QRect &from, const QRect &to)
{
    if (!Inside(canvas, from) || !Inside(canvas, to)) return;
    if (!from.intersects(to)) {
        StretchRect(canvas, from, canvas, to);
        return;
    }
    // Overlapping rectangles go through a copy of the source.
    Bitmap part(from.width(), from.height());
    if (part.Empty()) return;
    for (int y = 0; y < from.height(); ++y)
        std::memcpy(part.ScanLine(y), canvas.ScanLine(from.top() + y) + from.left() * 3,
                    static_cast<size_t>(from.width()) * 3);
    StretchRect(part, QRect(0, 0, part.Width(), part.Height()), canvas, to);
}

int BannerSlotAtPanelX(int x)
{
    for (int k = 0; k < BannerSlotCount; ++k) {
        const QRect r = BannerLabelRect(k);
        if (x >= r.left() && x < r.left() + r.width()) return k;
    }
    return -1;
}

bool BannerIsFlashFile(const QString &path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && path.mid(dot).compare(QLatin1String(".swf"), Qt::CaseInsensitive) == 0;
}

} // namespace ostra
