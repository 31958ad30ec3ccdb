// The effects that copy rectangles (2 to 12, 38) or change pixels (1, 50, 51).
#pragma once
#include "slideshow/PSEffect.h"

namespace ostra {

// Declares each effect with exactly the EffectProc signature, so every name listed fits that
// pointer type; the macro is undefined after the list so it does not reach files including this
// header.
#define OSTRA_EFFECT(name) \
    void name(Bitmap &dst, const Bitmap &src, const TRect &r, int step, int progress, TEffectState &state)
OSTRA_EFFECT(Effect01CrossFade);
OSTRA_EFFECT(Effect02Wipe);
OSTRA_EFFECT(Effect03OpenBoth);
OSTRA_EFFECT(Effect04CloseBoth);
OSTRA_EFFECT(Effect05Roll);
OSTRA_EFFECT(Effect06Smear);
OSTRA_EFFECT(Effect07Corner);
OSTRA_EFFECT(Effect08Shrink);
OSTRA_EFFECT(Effect09BoxOut);
OSTRA_EFFECT(Effect10BoxIn);
OSTRA_EFFECT(Effect11Cross);
OSTRA_EFFECT(Effect12Slide);
OSTRA_EFFECT(Effect38Push);
OSTRA_EFFECT(Effect50Dissolve);
OSTRA_EFFECT(Effect51Mosaic);
#undef OSTRA_EFFECT

} // namespace ostra
