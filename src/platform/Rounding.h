// Rounding as the viewer's arithmetic expects it: to nearest, halves to the even neighbour.
#pragma once
#include <cmath>
#include <cstdint>

namespace ostra {

inline int64_t RoundHalfEven(double x)
{
    // nearbyint follows the current rounding mode, which is round-to-nearest-even by default.
    return static_cast<int64_t>(std::nearbyint(x));
}

inline int RoundToInt(double x) { return static_cast<int>(RoundHalfEven(x)); }

} // namespace ostra
