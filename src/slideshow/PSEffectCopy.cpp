// Effects that copy or stretch rectangles of the next picture onto the screen.
#include "slideshow/PSEffectCopy.h"

#include "platform/BitBlt.h"
#include "platform/StretchBlt.h"

#include <algorithm>

namespace ostra {

namespace {

// The same rectangle of src onto dst.
void Copy(Bitmap &dst, const Bitmap &src, const TRect &r)
{
    // Copies the same rectangle (Left, Top, Right, Bottom) from src to dst; an empty rectangle,
    // such as the zero-width strip at progress 0, draws nothing, so the effects pass their
    // rectangles unchecked.
    if (!r.IsEmpty()) BitBlt(dst, r.Left, r.Top, r.Width(), r.Height(), src, r.Left, r.Top);
}

// Neither rectangle is cut to its bitmap here; a rectangle without positive width and height on
// either side draws nothing.
void Stretch(Bitmap &dst, const TRect &to, const Bitmap &src, const TRect &from)
{
    if (to.Width() > 0 && to.Height() > 0 && from.Width() > 0 && from.Height() > 0) StretchBlt(dst, to, src, from);
}

} // namespace

void MirrorStretch(Bitmap &dst, const TRect &dstRect, const Bitmap &src, TRect srcRect, bool flipH, bool flipV)
{
    // The source is cut to the picture before the emptiness test, so a source wholly outside src
    // draws nothing; the destination is left as given.
    srcRect = srcRect.Intersected({0, 0, src.Width(), src.Height()});
    if (srcRect.IsEmpty() || dstRect.IsEmpty()) return;
    // A rectangle given right-to-left covers the same columns, mirrored.
    TRect to = dstRect;
    if (flipH) std::swap(to.Left, to.Right);
    if (flipV) std::swap(to.Top, to.Bottom);
    StretchBlt(dst, to, src, srcRect);
}

// The revealed strip is copied whole again at each frame: with W 800 and X 200, direction 1 copies
// columns 600 to 800.
void Effect02Wipe(Bitmap &dst, const Bitmap &src, const TRect &r, int step, int progress, TEffectState &st)
{
    const auto [W, H, X, Y, D] = EffectExtents(r, step, progress);
    switch (st.Direction) {
    case 0: Copy(dst, src, {0, 0, X, H}); break;
    case 1: Copy(dst, src, {W - X, 0, W, H}); break;
    case 2: Copy(dst, src, {0, 0, W, Y}); break;
    default: Copy(dst, src, {0, H - Y, W, H}); break;
    }
}

// A centred band X wide (Axis 0) or Y high: W 800 and X 200 give columns 300 to 500.
void Effect03OpenBoth(Bitmap &dst, const Bitmap &src, const TRect &r, int step, int progress, TEffectState &st)
{
    const auto [W, H, X, Y, D] = EffectExtents(r, step, progress);
    if (st.Axis == 0) Copy(dst, src, {(W - X) / 2, 0, (W + X) / 2, H});
    else Copy(dst, src, {0, (H - Y) / 2, W, (H + Y) / 2});
}

void Effect04CloseBoth(Bitmap &dst, const Bitmap &src, const TRect &r, int step, int progress, TEffectState &st)
{
    const auto [W, H, X, Y, D] = EffectExtents(r, step, progress);
    if (st.Axis == 0) {
        // The +1 closes odd sizes: at X = W = 801, c is 401 and the bands [0, 401) and [400, 801)
        // meet, where X / 2 alone would leave column 400 uncovered.
        const int c = X / 2 + 1;
        Copy(dst, src, {0, 0, c, H});
        Copy(dst, src, {W - c, 0, W, H});
    } else {
        const int c = Y / 2 + 1;
        Copy(dst, src, {0, 0, W, c});
        Copy(dst, src, {0, H - c, W, H});
    }
}

void Effect05Roll(Bitmap &dst, const Bitmap &src, const TRect &r, int step, int progress, TEffectState &st)
{
    const auto [W, H, X, Y, D] = EffectExtents(r, step, progress);
    const bool across = st.Direction < 2;
    const int size = across ? W : H, reach = across ? X : Y;
    // 13107 / 65536 is just under a fifth: size 800 gives hi 159.
    const int hi = (size * 13107) >> 16; // about a fifth
    // Straight part [a, b) and mirrored roll [ra, rb) from source [sa, sb), along the moving axis.
    int a, b, ra, rb, sa, sb;
    if (st.Direction == 0 || st.Direction == 2) {
        // The roll is half of reach while reach is short, half of hi in the middle and half of
        // what is left near the end. With size 800, reach 100 gives roll 50 (source 150 to 200
        // onto 100 to 150), reach 300 gives 79, and reach 700 gives 50, so the source ends exactly
        // at 800.
        const int roll = reach < hi ? reach / 2 : (size < hi + reach ? (size - reach) / 2 : hi / 2);
        a = 0, b = reach, ra = reach, rb = reach + roll, sa = reach + roll, sb = reach + 2 * roll;
    } else {
        const int roll = reach < hi ? reach / 2 : (size - reach < hi ? (size - reach) / 2 : hi / 2);
        a = size - reach, b = size, ra = size - reach - roll, rb = size - reach, sa = size - reach - 2 * roll,
        sb = size - reach - roll;
    }
    if (across) {
        // The source strip just beyond the roll is drawn flipped, so its farthest column lands
        // next to the straight part.
        MirrorStretch(dst, {ra, 0, rb, H}, src, {sa, 0, sb, H}, true, false);
        Copy(dst, src, {a, 0, b, H});
    } else {
        MirrorStretch(dst, {0, ra, W, rb}, src, {0, sa, W, sb}, false, true);
        Copy(dst, src, {0, a, W, b});
    }
}

void Effect06Smear(Bitmap &dst, const Bitmap &src, const TRect &r, int step, int progress, TEffectState &st)
{
    const auto [W, H, X, Y, D] = EffectExtents(r, step, progress);
    // The strip of about size / D pixels next to the revealed part is smeared over the rest.
    const int stripW = D > 0 ? W / D : 0, stripH = D > 0 ? H / D : 0;
    switch (st.Direction) {
    case 0:
        Copy(dst, src, {0, 0, X, H});
        // W 800 and D 20 give stripW 40: at X 300 the source columns 300 to 340 are stretched over
        // 300 to 800; once X reaches W the empty target draws nothing.
        Stretch(dst, {X, 0, W, H}, src, {X, 0, std::min(X + stripW, W), H});
        break;
    case 1:
        Copy(dst, src, {W - X, 0, W, H});
        Stretch(dst, {0, 0, W - X, H}, src, {std::max(W - X - stripW, 0), 0, W - X, H});
        break;
    case 2:
        Copy(dst, src, {0, 0, W, Y});
        Stretch(dst, {0, Y, W, H}, src, {0, Y, W, std::min(Y + stripH, H)});
        break;
    default:
        Copy(dst, src, {0, H - Y, W, H});
        Stretch(dst, {0, 0, W, H - Y}, src, {0, std::max(H - Y - stripH, 0), W, H - Y});
        break;
    }
}

void Effect07Corner(Bitmap &dst, const Bitmap &src, const TRect &r, int step, int progress, TEffectState &st)
{
    const auto [W, H, X, Y, D] = EffectExtents(r, step, progress);
    switch (st.Direction) {
    // Here Direction picks a corner: 0 top-left, 1 bottom-left, 2 bottom-right, 3 top-right.
    case 0: Copy(dst, src, {0, 0, X, Y}); break;
    case 1: Copy(dst, src, {0, H - Y, X, H}); break;
    case 2: Copy(dst, src, {W - X, H - Y, W, H}); break;
    default: Copy(dst, src, {W - X, 0, W, Y}); break;
    }
}

void Effect08Shrink(Bitmap &dst, const Bitmap &src, const TRect &r, int step, int progress, TEffectState &)
{
    const auto [W, H, X, Y, D] = EffectExtents(r, step, progress);
    // The centred X by Y window of src is stretched onto a target 3W - 2X wide: W 800 and X 400
    // stretch columns 200 to 600 over -400 to 1200, four times over; at X = W it is a plain copy.
    Stretch(dst, {X - W, Y - H, 2 * W - X, 2 * H - Y}, src, {(W - X) / 2, (H - Y) / 2, (W + X) / 2, (H + Y) / 2});
}

void Effect09BoxOut(Bitmap &dst, const Bitmap &src, const TRect &r, int step, int progress, TEffectState &)
{
    const auto [W, H, X, Y, D] = EffectExtents(r, step, progress);
    Copy(dst, src, {(W - X) / 2, (H - Y) / 2, (W + X) / 2, (H + Y) / 2});
}

void Effect10BoxIn(Bitmap &dst, const Bitmap &src, const TRect &r, int step, int progress, TEffectState &)
{
    const auto [W, H, X, Y, D] = EffectExtents(r, step, progress);
    // Bands Y / 2 high at the top and bottom and X / 2 wide at the sides close in on the centre.
    Copy(dst, src, {0, 0, W, Y / 2});
    Copy(dst, src, {0, H - Y / 2, W, H});
    Copy(dst, src, {0, 0, X / 2, H});
    Copy(dst, src, {W - X / 2, 0, W, H});
}

void Effect11Cross(Bitmap &dst, const Bitmap &src, const TRect &r, int step, int progress, TEffectState &st)
{
    const auto [W, H, X, Y, D] = EffectExtents(r, step, progress);
    const int x2 = X / 2, y2 = Y / 2, w2 = W / 2, h2 = H / 2;
    // Axis 1 scales whole quadrants down; Axis 0 copies the corner boxes, each x2 + 1 by y2 + 1,
    // unscaled.
    if (st.Axis == 1) {
        // Each quadrant of the next picture shrunk into its own corner.
        Stretch(dst, {0, 0, x2 + 1, y2 + 1}, src, {0, 0, w2 + 1, h2 + 1});
        // The source is split at w2 + 1 and h2 + 1, so the four source quadrants don't overlap.
        Stretch(dst, {0, H - y2, x2 + 1, H}, src, {0, h2 + 1, w2 + 1, H});
        Stretch(dst, {W - x2, H - y2, W, H}, src, {w2 + 1, h2 + 1, W, H});
        Stretch(dst, {W - x2, 0, W, y2 + 1}, src, {w2 + 1, 0, W, h2 + 1});
    } else {
        Copy(dst, src, {0, 0, x2 + 1, y2 + 1});
        Copy(dst, src, {0, H - y2 - 1, x2 + 1, H});
        Copy(dst, src, {W - x2 - 1, H - y2 - 1, W, H});
        Copy(dst, src, {W - x2 - 1, 0, W, y2 + 1});
    }
}

void Effect12Slide(Bitmap &dst, const Bitmap &src, const TRect &r, int step, int progress, TEffectState &)
{
    const auto [W, H, X, Y, D] = EffectExtents(r, step, progress);
    const int x2 = X / 2, y2 = Y / 2, w2 = W / 2, h2 = H / 2;
    // Each target keeps about the quarter's own size, so the quarter moves in unscaled: W 800 and
    // X 200 give (W - X) / 2 = 300 and x2 = 100, a target from -300 to 101, 401 wide like w2 + 1.
    Stretch(dst, {-((W - X) / 2), 0, x2 + 1, h2 + 1}, src, {0, 0, w2 + 1, h2 + 1});          // from the left
    Stretch(dst, {w2 - 1, -((H - Y) / 2), W, y2 + 1}, src, {w2 - 1, 0, W, h2 + 1});            // from the top
    Stretch(dst, {W - x2, h2 - 1, W + (W - X) / 2, H}, src, {w2 + 1, h2 - 1, W, H});           // from the right
    Stretch(dst, {0, H - y2, w2 + 1, H + (H - Y) / 2}, src, {0, h2 + 1, w2 + 1, H});           // from the bottom
}

void Effect38Push(Bitmap &dst, const Bitmap &src, const TRect &r, int step, int progress, TEffectState &st)
{
    const auto [W, H, X, Y, D] = EffectExtents(r, step, progress);
    switch (st.Direction) {
    case 0:
        // The screen is moved D columns right within dst, then the freed left D columns get source
        // columns W - X to W - X + D, so the next picture enters right edge first.
        BitBlt(dst, D, 0, W - D, H, dst, 0, 0);
        Stretch(dst, {0, 0, D, H}, src, {W - X, 0, W - X + D, H});
        break;
    case 1:
        BitBlt(dst, 0, 0, W - D, H, dst, D, 0);
        Stretch(dst, {W - D, 0, W, H}, src, {X - D, 0, X, H});
        break;
    default: {
        // Vertical pushes measure along the height whatever the picture's shape.
        const int y = MulDiv(H, progress, 100), d = MulDiv(H, step, 90);
        if (st.Direction == 2) {
            BitBlt(dst, 0, d, W, H - d, dst, 0, 0);
            Stretch(dst, {0, 0, W, d}, src, {0, H - y, W, H - y + d});
        } else {
            BitBlt(dst, 0, 0, W, H - d, dst, 0, d);
            Stretch(dst, {0, H - d, W, H}, src, {0, y - d, W, y});
        }
        break;
    }
    }
}

} // namespace ostra
