// Plays the bitmap records of a metafile (WMF or EMF) onto a white canvas. Vector drawing records
// are not rendered; a metafile without any bitmap record is refused rather than shown blank.
#pragma once
#include <vector>

#include "formats/LongTailCommon.h"

namespace oimg::lt {

// One bitmap record: a packed DIB (header and colour table in `info`, pixel bits in `bits`),
// the source rectangle in DIB pixels and the destination corners in the metafile's space.
struct MetaBlit {
    Bytes info;
    Bytes bits;
    bool paletteIndices = false; // DIB_PAL_COLORS
    bool sourceFromBottom = false; // source y counts from the DIB's last row (StretchDIBits)
    int64_t sx = 0, sy = 0, sw = 0, sh = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint32_t rop = 0x00CC0020; // SRCCOPY
};

// Where the metafile's space lands: canvas = (point - origin) * scale, canvas width x height.
struct MetaView {
    double originX = 0, originY = 0;
    double scaleX = 1, scaleY = 1;
    int64_t width = 0, height = 0;
};

// Canvas sides beyond this are scaled down (metafiles may claim printer-sized frames).
constexpr int64_t kMaxMetaSide = 8192;
// Shrinks the view uniformly so that neither side exceeds kMaxMetaSide.
void LimitMetaView(MetaView &view);

// Allocates the frame, fills it white, draws the blits in order.
Status PlayMetaBlits(const std::vector<MetaBlit> &blits, const MetaView &view, Target &target, DecodeInfo &info,
                     const char *format);

} // namespace oimg::lt
