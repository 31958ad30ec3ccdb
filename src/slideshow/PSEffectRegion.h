// The clip-region effects: each frame builds the region of the next picture that this progress
// reveals and copies the next picture through it. The builders are exposed so that tests can
// check every effect's region pixel by pixel.
#pragma once
#include "platform/Region.h"
#include "slideshow/PSEffect.h"

#include <initializer_list>

namespace ostra {

// One frame's inputs: the extents and the step and progress they came from.
struct TEffectFrame {
    int W = 0, H = 0, X = 0, Y = 0, D = 0, Step = 0, Progress = 0;
};
TEffectFrame MakeEffectFrame(int width, int height, int step, int progress);

// True for the 36 effects that draw through a region.
bool IsRegionEffect(int number);
// The region effect `number` reveals at this frame, cut to (0, 0, W, H); empty for the others.
// Draws from state.Rng exactly as the effect does.
Region EffectRegion(int number, const TEffectFrame &f, TEffectState &state);

// Interleaved 5-pixel bands: row bands growing across the width by kind and reach hx, column
// bands growing down the height by type and reach vy; a reach beyond the size (up to twice it)
// is the second phase that fills the other half of the bands. Modes: 1 from the right (bottom),
// 2 from the left (top), 3 both on alternate bands, 4 left then right, 5 right then left.
void StripsRegion(RegionUnion &u, int hx, int vy, int W, int H, int kind, int type, int snap);
// Bands 5 pixels apart with ragged ends, new raggedness per call. Modes: 1 from the right
// (bottom), 2 from the left (top), 3 from the centre, 4 from both edges.
void TornStripsRegion(RegionUnion &u, int hx, int vy, int W, int H, int kind, int type, TEffectRandom &rng);
// An edge with square spots scattered ahead of it: mode 1 grows from the right (bottom), any
// other from the left (top).
void SpotStripsRegion(RegionUnion &u, int hx, int vy, int W, int H, int kind, int type, TEffectRandom &rng);
// The polygon of (cx, cy) and n rim points at radius r from angle a0 towards a1 (radians, y down,
// so growing angles turn clockwise on screen).
Region FanRegion(int cx, int cy, int r, double a0, double a1, int n);
Region TriangleRegion(int x1, int y1, int x2, int y2, int x3, int y3);
// x1, y1, x2, y2, ...: a winding-filled polygon.
Region PolygonRegion(std::initializer_list<int> coords);

} // namespace ostra
