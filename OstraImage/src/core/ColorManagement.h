// Colour management at decode: pixels described by an embedded ICC profile are converted to sRGB
// (lcms2), after the picture was reduced, so the cost follows the shown size. Untagged pictures
// are taken as sRGB and left alone.
#pragma once
#include <cstdint>
#include <vector>

namespace oimg {

// On by default; process-wide.
void SetColorManagement(bool enabled);
bool ColorManagementEnabled();

// Converts w x h BGR rows in place from the colour space of `icc` to sRGB. Nothing happens for an
// empty profile, one that describes sRGB itself, one that is not an RGB profile, or one that
// lcms2 cannot read (the pixels are then shown as they are stored).
void ConvertToSrgb(const std::vector<uint8_t> &icc, uint8_t *bits, int w, int h, int stride);

// An ICC profile for colour given as code points (ITU-T H.273: HEIF and AVIF nclx, PNG cICP):
// colour primaries and transfer characteristics. Empty for sRGB itself, unspecified values, and
// what is not converted (HDR transfers, unknown primaries).
std::vector<uint8_t> ProfileForCodePoints(int primaries, int transfer);

} // namespace oimg
