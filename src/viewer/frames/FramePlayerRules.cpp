/*
 * Keeps the bar's five hot rectangles in one constexpr table and answers every geometric and
 * stepping question from it: rectangle and hint lookup, hit testing, the target frame of a button,
 * the clamped position after a drag, and whether the bar is wanted. The functions hold no state
 * and touch no widgets.
 */
#include "viewer/frames/FramePlayerRules.h"
#include "OstraFormats.h"

#include <algorithm>
#include <array>

namespace ostra {

namespace {

// Right and Bottom are exclusive. PlayerHotRect turns them into QRect's inclusive corners.
struct THotRect {
    int Left, Top, Right, Bottom; // right and bottom exclusive
    const char16_t *Hint;
};

// Columns 22, 41, 60 and 79 and row 21 belong to no rectangle, so the hit test there gives -1.
constexpr std::array<THotRect, kPlayerHotRectCount> kHotRects{{
    {0, 0, 22, 21, u"按鼠标左键移动"},
    {23, 0, 41, 21, u"第一帧"},
    {42, 0, 60, 21, u"上一帧"},
    {61, 0, 79, 21, u"下一帧"},
    {80, 0, 98, 21, u"最后一帧"},
}};


} // namespace

QRect PlayerHotRect(int index)
{
    // An out-of-range index gives a null QRect, which contains no point.
    if (index < 0 || index >= kPlayerHotRectCount) return {};
    const THotRect &r = kHotRects[static_cast<size_t>(index)];
    // Example: {23, 0, 41, 21} becomes QRect (23,0)-(40,20), which is 18 wide and 21 high.
    return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
}

QString PlayerHotRectHint(int index)
{
    if (index < 0 || index >= kPlayerHotRectCount) return {};
    return QString::fromUtf16(kHotRects[static_cast<size_t>(index)].Hint);
}

int PlayerHotRectAt(QPoint p)
{
    // The rectangles do not overlap, so the first match is the only match.
    for (int i = 0; i < kPlayerHotRectCount; ++i)
        if (PlayerHotRect(i).contains(p)) return i;
    return -1;
}

std::optional<int> FrameStepTarget(int tag, int frameIndex, int frameCount)
{
    // With zero or one frame, no button steps anywhere.
    if (frameCount <= 1) return std::nullopt;
    switch (tag) {
    case fsFirst: return 0;
    case fsPrev:
        if (frameIndex <= 0) return std::nullopt;
        return frameIndex - 1;
    case fsNext:
        if (frameIndex >= frameCount - 1) return std::nullopt;
        return frameIndex + 1;
    // fsLast and any unknown tag go to the last frame.
    default: return frameCount - 1;
    }
}

QPoint DraggedPlayerPos(QPoint topLeft, QPoint delta, QSize client, int bannerHeight)
{
    // max after min: a window smaller than the bar pins it at 0 rather than off the left.
    const int left = std::max(0, std::min(topLeft.x() + delta.x(), client.width() - kPlayerBarWidth));
    // Example: client height 300 and banner 60 give a top limit of 300 - 22 - 60 = 218.
    const int top = std::max(0, std::min(topLeft.y() + delta.y(), client.height() - kPlayerBarHeight - bannerHeight));
    return {left, top};
}

bool PlayerBarWanted(int frameCount, int formatCode)
{
    return frameCount >= 2 && formatCode != imfGif;
}

} // namespace ostra
