// A rectangle in pixels: (Left, Top) inclusive, (Right, Bottom) exclusive. A rectangle whose
// Right < Left (Bottom < Top) is a mirrored one for the stretch operations.
#pragma once
#include <algorithm>

namespace ostra {

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;

    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    constexpr bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    // The same pixels with Left <= Right and Top <= Bottom.
    constexpr TRect Normalized() const
    {
        return {std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right), std::max(Top, Bottom)};
    }
    constexpr TRect Intersected(const TRect &o) const
    {
        TRect r{std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right), std::min(Bottom, o.Bottom)};
        if (r.IsEmpty()) return {};
        return r;
    }
    constexpr bool operator==(const TRect &) const = default;
};

constexpr TRect Bounds(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

} // namespace ostra
