// The slideshow's 51 transition effects. An effect paints onto the picture on screen (dst) the
// part of the next picture (src, the same size) that the progress p reveals; what earlier frames
// drew stays. Effects are pure functions of their inputs and the state passed in, so they are
// tested and measured without a window.
#pragma once
#include "platform/Bitmap.h"
#include "platform/Rect.h"

#include <array>
#include <cstdint>

namespace ostra {

// The process random generator of the effects: a 32-bit linear congruential sequence whose
// seed can be read, set and restored (the dissolve replays one sequence at every frame).
class TEffectRandom {
public:
    explicit TEffectRandom(uint32_t seed = 0) : seed_(seed) {}
    uint32_t Seed() const { return seed_; }
    void SetSeed(uint32_t seed) { seed_ = seed; }
    // Uniform in [0, n); 0 when n <= 0.
    int Random(int n)
    {
        seed_ = seed_ * 134775813u + 1u;
        return n <= 0 ? 0 : static_cast<int>((static_cast<uint64_t>(seed_) * static_cast<uint32_t>(n)) >> 32);
    }
    // Seeds from the clock.
    void Randomize();

private:
    uint32_t seed_;
};

// The choices made once per transition and read by the effects at every frame, and the
// generator they draw from.
struct TEffectState {
    int Direction = 0; // d: 0 from the left, 1 from the right, 2 from the top, 3 from the bottom
    int Axis = 0;      // a: Direction >> 1
    int Variant = 0;   // v: 0..5
    TEffectRandom Rng;

    // Draws Direction, Axis and Variant afresh (Rng.Random(4), then Rng.Random(6)).
    void Choose();
};

using EffectProc = void (*)(Bitmap &dst, const Bitmap &src, const TRect &r, int step, int progress,
                            TEffectState &state);

struct TEffectEntry {
    const char *Name; // UTF-8
    EffectProc Proc;
};

constexpr int kEffectCount = 51;
// Numbered from 1 in table order: effect n is TransitionEffects[n - 1].
extern const std::array<TEffectEntry, kEffectCount> TransitionEffects;

// Runs effect `number` (1..51); other numbers do nothing.
void RunEffect(int number, Bitmap &dst, const Bitmap &src, int step, int progress, TEffectState &state);

// a * b / c with a 64-bit intermediate, rounded to nearest with halves away from zero; -1 when
// c is 0.
int MulDiv(int a, int b, int c);

// W, H the size of r; X, Y the revealed width and height at this progress in the picture's
// aspect; D a little more than one frame's advance along the longer side.
struct TEffectExtents {
    int W = 0, H = 0, X = 0, Y = 0, D = 0;
};
TEffectExtents EffectExtents(const TRect &r, int step, int progress);

// ---- helpers shared by the effects ----

// Stretches srcRect of src onto dstRect of dst, mirrored within dstRect along the chosen axes;
// srcRect is first cut to src.
void MirrorStretch(Bitmap &dst, const TRect &dstRect, const Bitmap &src, TRect srcRect, bool flipH, bool flipV);
// dst := dst * (100 - p)% + src * p% per channel, integer weights out of 256.
void BlendBitmaps(Bitmap &dst, const Bitmap &src, int progress);
// Fills bw x bh blocks with the colour near each block's centre; a block running past the
// right or bottom edge stops one pixel short of it.
void Pixelate(Bitmap &bitmap, int bw, int bh);

} // namespace ostra
