// Reducing a 24-bit picture to a palette of at most 256 colours for GIF: the exact colours when
// the picture has that few, otherwise a median-cut palette with optional Floyd-Steinberg
// dithering.
#pragma once
#include <cstdint>
#include <vector>

#include "OstraImageApi.h"

namespace oimg {

struct IndexedPicture {
    std::vector<uint8_t> palette; // blue, green, red per entry; at most 256 entries
    std::vector<uint8_t> indices; // width * height, rows top to bottom
    bool exact = false;           // every pixel kept its colour
};

// maxColors is clamped to 2..256. False only when memory runs out.
bool Quantize(const OstraBitmapView &picture, int maxColors, bool dither, IndexedPicture &out);

} // namespace oimg
