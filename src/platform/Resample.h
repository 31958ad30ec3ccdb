// Whole-bitmap resampling used by the view control's cache, the slideshow and the wallpaper.
#pragma once
#include "platform/Bitmap.h"

namespace ostra {

// Filters of the view's cached copy. Only vrfSharp has a filter of its own (bilinear); every
// other value selects the halftone stretch.
enum TViewResampleFilter {
    vrfStand,
    vrfSharp,
    vrfSmooth,
    vrfTriangle,
    vrfHermite,
    vrfSpline,
    vrfLanczos3,
    vrfMitchell,
    vrfCubic,
};

// Resizes target to width x height and fills it with source, bilinear in 15-bit fixed point.
// The second row (column) of a sample is the next one, except for the last target row (column),
// which pairs with the previous one. Returns false when a size is not positive or memory is
// refused (target then empty).
bool BilinearResample(Bitmap &target, const Bitmap &source, int width, int height);

// Resizes target to width x height and stretches the whole source onto it in halftone mode.
bool HalftoneResample(Bitmap &target, const Bitmap &source, int width, int height);

// Below 3 pixels on any side of either bitmap, or at equal sizes: a plain copy or nearest
// stretch. Otherwise vrfSharp is bilinear and every other filter halftone. target and source may
// be the same bitmap.
bool ResampleBitmap(Bitmap &target, const Bitmap &source, int width, TViewResampleFilter filter, int height);

} // namespace ostra
