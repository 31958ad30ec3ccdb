/*
 * Holds the transition effect table and the geometry it shares. RunEffect picks an entry by its
 * 1-based number and draws it over the whole source bitmap. Region effects turn step and progress
 * into extents with EffectExtents, ask EffectRegion for the shape, and copy the source through it.
 * TEffectState carries the random direction and variant that an effect reads.
 */
#include "slideshow/PSEffect.h"

#include "slideshow/PSEffectCopy.h"
#include "slideshow/PSEffectRegion.h"

#include <chrono>
#include <cstdlib>

namespace ostra {

void TEffectRandom::Randomize()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // The seed is the milliseconds since the epoch, cut to 32 bits.
    seed_ = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void TEffectState::Choose()
{
    Direction = Rng.Random(4);
    // Direction values 0 and 1 give Axis 0; values 2 and 3 give Axis 1.
    Axis = Direction >> 1;
    Variant = Rng.Random(6);
}

// Computes a * b / c in 64 bits, rounding halves away from zero: MulDiv(7, 1, 2) = 4 and
// MulDiv(-7, 1, 2) = -4. A zero divisor gives -1.
int MulDiv(int a, int b, int c)
{
    if (c == 0) return -1;
    const long long n = static_cast<long long>(a) * b;
    long long q = std::llabs(n) / std::llabs(static_cast<long long>(c));
    const long long rem = std::llabs(n) % std::llabs(static_cast<long long>(c));
    if (2 * rem >= std::llabs(static_cast<long long>(c))) ++q;
    return static_cast<int>(((n < 0) != (c < 0)) ? -q : q);
}

TEffectExtents EffectExtents(const TRect &r, int step, int progress)
{
    TEffectExtents e;
    e.W = r.Right - r.Left;
    e.H = r.Bottom - r.Top;
    // The longer side drives progress, and the other follows in proportion; e.g. 800x600 at
    // progress 50 and step 9 gives X = 400, Y = 300 and D = 80.
    if (e.W >= e.H) {
        e.X = MulDiv(e.W, progress, 100);
        e.Y = MulDiv(e.X, e.H, e.W);
        e.D = MulDiv(e.W, step, 90);
    } else {
        e.Y = MulDiv(e.H, progress, 100);
        e.X = MulDiv(e.Y, e.W, e.H);
        e.D = MulDiv(e.H, step, 90);
    }
    return e;
}

namespace {

// Every region effect draws the same way; only its region differs.
template <int N>
void RegionEffect(Bitmap &dst, const Bitmap &src, const TRect &r, int step, int progress, TEffectState &state)
{
    const TEffectExtents e = EffectExtents(r, step, progress);
    const TEffectFrame f{e.W, e.H, e.X, e.Y, e.D, step, progress};
    const Region g = EffectRegion(N, f, state);
    if (!g.IsEmpty()) CopyThroughRegion(dst, src, g);
}

} // namespace

// Names as the table has always had them; nothing shows them, they identify the effects.
const std::array<TEffectEntry, kEffectCount> TransitionEffects = {{
    {"淡入淡出", Effect01CrossFade},
    {"向对侧拉幕", Effect02Wipe},
    {"向两边拉幕", Effect03OpenBoth},
    {"两边向中间拉幕", Effect04CloseBoth},
    {"向对侧卷开", Effect05Roll},
    {"向对侧马赛克状展开", Effect06Smear},
    {"对角线拉幕", Effect07Corner},
    {"向中心收缩", Effect08Shrink},
    {"中心向四周拉幕", Effect09BoxOut},
    {"四周向中心拉幕", Effect10BoxIn},
    {"十字架向中心扩张", Effect11Cross},
    {"十字架向中心滑入", Effect12Slide},
    {"圆弧形向对侧展开", RegionEffect<13>},
    {"百叶窗向对侧拉伸", RegionEffect<14>},
    {"百叶窗向对侧回转拉伸", RegionEffect<15>},
    {"百叶窗两边向中间拉伸", RegionEffect<16>},
    {"不规则碎布对侧拉伸", RegionEffect<17>},
    {"不规则碎布向两边拉伸", RegionEffect<18>},
    {"不规则碎布向中间拉伸", RegionEffect<19>},
    {"圆弧形对角线展开", RegionEffect<20>},
    {"中心圆形展开", RegionEffect<21>},
    {"中心圆形收缩", RegionEffect<22>},
    {"中心菱形展开", RegionEffect<23>},
    {"中心菱形收缩", RegionEffect<24>},
    {"对角线网状展开", RegionEffect<25>},
    {"对角线网状交替展开", RegionEffect<26>},
    {"多向网状交替展开", RegionEffect<27>},
    {"碎布对角线展开", RegionEffect<28>},
    {"碎布向对侧两边扩散", RegionEffect<29>},
    {"碎布从中心扩散", RegionEffect<30>},
    {"碎布向中心收缩", RegionEffect<31>},
    {"对角线斜向拉幕", RegionEffect<32>},
    {"对角线旋转清除", RegionEffect<33>},
    {"顺时针星形旋转", RegionEffect<34>},
    {"向左上方三角形碎布", RegionEffect<35>},
    {"斑点向对侧展开", RegionEffect<36>},
    {"随机方块", RegionEffect<37>},
    {"对侧推出", Effect38Push},
    {"百叶窗", RegionEffect<39>},
    {"向对侧不规则闪入", RegionEffect<40>},
    {"矩形碎布", RegionEffect<41>},
    {"圆形碎布", RegionEffect<42>},
    {"菱形碎布", RegionEffect<43>},
    {"旋转清除", RegionEffect<44>},
    {"百叶窗向对侧消失", RegionEffect<45>},
    {"斜向十字交叉", RegionEffect<46>},
    {"星爆式(逆时针)", RegionEffect<47>},
    {"向两边锯齿展开", RegionEffect<48>},
    {"菱形缩放展开", RegionEffect<49>},
    {"溶解", Effect50Dissolve},
    {"渐变马赛克", Effect51Mosaic},
}};

void RunEffect(int number, Bitmap &dst, const Bitmap &src, int step, int progress, TEffectState &state)
{
    // Numbers outside 1 to kEffectCount are ignored; entry number - 1 is used.
    if (number < 1 || number > kEffectCount) return;
    TransitionEffects[static_cast<size_t>(number - 1)].Proc(dst, src, {0, 0, src.Width(), src.Height()}, step,
                                                            progress, state);
}

} // namespace ostra
