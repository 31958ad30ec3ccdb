// Small bitmaps with recognisable pixels, and pixel access for exact checks.
#pragma once
#include "platform/Bitmap.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace ostra::test {

using Bgr = std::array<uint8_t, 3>;

inline Bitmap MakeBitmap(int w, int h, const std::function<Bgr(int x, int y)> &pixel)
{
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Bgr p = pixel(x, y);
            uint8_t *q = b.ScanLine(y) + x * 3;
            q[0] = p[0];
            q[1] = p[1];
            q[2] = p[2];
        }
    return b;
}

// Every pixel different: blue = x, green = y, red = a marker.
inline Bitmap Numbered(int w, int h, uint8_t marker = 7)
{
    return MakeBitmap(w, h, [&](int x, int y) { return Bgr{uint8_t(x), uint8_t(y), marker}; });
}

inline Bgr PixelAt(const Bitmap &b, int x, int y)
{
    const uint8_t *p = b.ScanLine(y) + x * 3;
    return {p[0], p[1], p[2]};
}

inline bool SamePixels(const Bitmap &a, const Bitmap &b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (PixelAt(a, x, y) != PixelAt(b, x, y)) return false;
    return true;
}

// One character per pixel for readable expectations: the blue byte (x of Numbered) as a digit,
// '.' for the given background blue.
inline std::string Row(const Bitmap &b, int y, uint8_t backgroundBlue = 200)
{
    std::string s;
    for (int x = 0; x < b.Width(); ++x) {
        const uint8_t v = PixelAt(b, x, y)[0];
        s += v == backgroundBlue ? '.' : char('0' + v);
    }
    return s;
}

} // namespace ostra::test
