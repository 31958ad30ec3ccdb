#include "AreaResample.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace ostra {

namespace {

// Filter taps of one axis: output i reads `count[i]` source samples from `first[i]` with the
// weights at `weight[offset[i]...]`, which sum to `total`.
struct Axis {
    std::vector<int32_t> first, count, offset;
    std::vector<uint32_t> weight;
    uint32_t total = 1;
};

// Area averaging (dst <= src): output i covers source [i*src/dst, (i+1)*src/dst). Weights are
// the overlaps scaled to `total` with cumulative rounding, so they always sum to `total`.
// Exact when total * dst is a multiple of src (every integer factor with total = src/dst).
void BuildReduce(Axis &a, int src, int dst, uint32_t total)
{
    a.total = total;
    a.first.resize(dst);
    a.count.resize(dst);
    a.offset.resize(dst);
    a.weight.clear();
    for (int i = 0; i < dst; ++i) {
        // In units where a source sample is `dst` long and an output sample `src` long.
        const int64_t lo = static_cast<int64_t>(i) * src, hi = lo + src;
        const int j0 = static_cast<int>(lo / dst);
        const int j1 = static_cast<int>(std::min<int64_t>(src, (hi + dst - 1) / dst));
        a.first[i] = j0;
        a.count[i] = j1 - j0;
        a.offset[i] = static_cast<int32_t>(a.weight.size());
        int64_t covered = 0;
        uint32_t given = 0;
        for (int j = j0; j < j1; ++j) {
            const int64_t s = std::max<int64_t>(lo, static_cast<int64_t>(j) * dst);
            const int64_t e = std::min<int64_t>(hi, static_cast<int64_t>(j + 1) * dst);
            covered += e - s;
            const uint32_t upTo = static_cast<uint32_t>((covered * total + src / 2) / src);
            a.weight.push_back(upTo - given);
            given = upTo;
        }
    }
}

// Bilinear (dst > src), sample centres aligned.
void BuildEnlarge(Axis &a, int src, int dst, uint32_t total)
{
    a.total = total;
    a.first.resize(dst);
    a.count.resize(dst);
    a.offset.resize(dst);
    a.weight.clear();
    const int64_t den = 2 * static_cast<int64_t>(dst);
    for (int i = 0; i < dst; ++i) {
        const int64_t num = (2 * static_cast<int64_t>(i) + 1) * src - dst; // source position * den
        a.offset[i] = static_cast<int32_t>(a.weight.size());
        if (num <= 0 || num / den >= src - 1) {
            a.first[i] = num <= 0 ? 0 : src - 1;
            a.count[i] = 1;
            a.weight.push_back(total);
            continue;
        }
        const int j = static_cast<int>(num / den);
        const uint32_t w1 = static_cast<uint32_t>(((num % den) * total + den / 2) / den);
        a.first[i] = j;
        a.count[i] = 2;
        a.weight.push_back(total - w1);
        a.weight.push_back(w1);
    }
}

struct Plan {
    Axis x, y;
    bool wide = false;       // 64-bit sums (many taps); else 32-bit sums with fixed tap counts
    int tapsX = 0;           // fast path: every output column reads tapsX samples (zero-padded)
    std::vector<uint32_t> flatX; // fast path: tapsX weights per output column
    uint64_t half = 0;
    int shift = 0;           // divide by shifting when the divisor is a power of two
    uint64_t reciprocal = 0; // else multiply by ceil(2^40 / divisor) and shift by 40
};

// Up to this many taps per output, sums stay in 32 bits with 12-bit weights (error below 0.2 of
// a level for every reduction up to 4:1); wider filters (big thumbnails of huge pictures) use
// 16-bit weights in 64-bit sums.
constexpr int kFastTaps = 8;

int MaxTaps(const Axis &a) { return a.count.empty() ? 0 : *std::max_element(a.count.begin(), a.count.end()); }

void MakePlan(Plan &p, int sw, int sh, int dw, int dh)
{
    const bool intX = dw <= sw && sw % dw == 0, intY = dh <= sh && sh % dh == 0;
    const uint64_t kx = intX ? sw / dw : 0, ky = intY ? sh / dh : 0;
    const bool exact = intX && intY && kx * ky < (1u << 16);
    // Tap counts do not depend on the totals; find them first.
    auto build = [&](uint32_t tx, uint32_t ty) {
        if (dw <= sw) BuildReduce(p.x, sw, dw, tx); else BuildEnlarge(p.x, sw, dw, tx);
        if (dh <= sh) BuildReduce(p.y, sh, dh, ty); else BuildEnlarge(p.y, sh, dh, ty);
    };
    uint32_t tx = 1u << 12, ty = 1u << 12;
    if (exact) {
        // Whole factors: plain sums of kx * ky samples, divided exactly at the end.
        tx = static_cast<uint32_t>(kx);
        ty = static_cast<uint32_t>(ky);
    }
    build(tx, ty);
    p.tapsX = MaxTaps(p.x);
    p.wide = p.tapsX > kFastTaps || MaxTaps(p.y) > kFastTaps;
    if (p.wide && !exact) {
        tx = 1u << 16;
        ty = 1u << 14;
        build(tx, ty);
    }
    if (!p.wide) {
        p.flatX.assign(static_cast<size_t>(dw) * p.tapsX, 0);
        for (int i = 0; i < dw; ++i)
            for (int t = 0; t < p.x.count[i]; ++t) p.flatX[static_cast<size_t>(i) * p.tapsX + t] = p.x.weight[p.x.offset[i] + t];
    }
    const uint64_t divisor = static_cast<uint64_t>(tx) * ty;
    p.half = divisor / 2;
    if ((divisor & (divisor - 1)) == 0) {
        p.shift = 0;
        while ((1ull << p.shift) < divisor) ++p.shift;
    } else {
        p.shift = -1;
        p.reciprocal = ((1ull << 40) + divisor - 1) / divisor;
    }
}

// Vertical pass: acc = weighted sum of the source rows of one output row. Rows are taken three
// at a time so the accumulator is read and written once per three rows.
#if defined(__GNUC__) && defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void Vertical(uint32_t *a, size_t n, const uint8_t *src, int srcStride, int first, int count, const uint32_t *w)
{
    int t = 0;
    bool assigned = false;
    while (t < count) {
        const uint8_t *r0 = src + static_cast<size_t>(first + t) * srcStride;
        const uint32_t w0 = w[t];
        if (count - t >= 3) {
            const uint8_t *r1 = r0 + srcStride, *r2 = r1 + srcStride;
            const uint32_t w1 = w[t + 1], w2 = w[t + 2];
            if (!assigned) for (size_t i = 0; i < n; ++i) a[i] = w0 * r0[i] + w1 * r1[i] + w2 * r2[i];
            else for (size_t i = 0; i < n; ++i) a[i] += w0 * r0[i] + w1 * r1[i] + w2 * r2[i];
            t += 3;
        } else if (count - t == 2) {
            const uint8_t *r1 = r0 + srcStride;
            const uint32_t w1 = w[t + 1];
            if (!assigned) for (size_t i = 0; i < n; ++i) a[i] = w0 * r0[i] + w1 * r1[i];
            else for (size_t i = 0; i < n; ++i) a[i] += w0 * r0[i] + w1 * r1[i];
            t += 2;
        } else {
            if (!assigned) for (size_t i = 0; i < n; ++i) a[i] = w0 * r0[i];
            else for (size_t i = 0; i < n; ++i) a[i] += w0 * r0[i];
            t += 1;
        }
        assigned = true;
    }
}

inline uint8_t Finish(const Plan &p, uint64_t s)
{
    return static_cast<uint8_t>(p.shift >= 0 ? (s + p.half) >> p.shift : ((s + p.half) * p.reciprocal) >> 40);
}

// Horizontal pass with a fixed number of taps per output (zero weights pad the short ones; the
// accumulator row has room for them past its end). The three channels of a pixel go through one
// four-lane vector; the fourth lane is ignored.
typedef uint32_t V4 __attribute__((vector_size(16)));

template <int N>
__attribute__((always_inline)) inline void HorizontalFast(const Plan &p, const uint32_t *a, uint8_t *d, int dw)
{
    const uint32_t *w = p.flatX.data();
    const int32_t *first = p.x.first.data();
    if (p.shift < 0) { // whole factors that are not powers of two: exact division
        for (int x = 0; x < dw; ++x, w += N, d += 3) {
            const uint32_t *s = a + static_cast<size_t>(first[x]) * 3;
            uint32_t s0 = 0, s1 = 0, s2 = 0;
            for (int t = 0; t < N; ++t) {
                s0 += w[t] * s[t * 3];
                s1 += w[t] * s[t * 3 + 1];
                s2 += w[t] * s[t * 3 + 2];
            }
            d[0] = Finish(p, s0);
            d[1] = Finish(p, s1);
            d[2] = Finish(p, s2);
        }
        return;
    }
    const uint32_t half = static_cast<uint32_t>(p.half);
    const uint32_t shift = static_cast<uint32_t>(p.shift);
    for (int x = 0; x < dw; ++x, w += N, d += 3) {
        const uint32_t *s = a + static_cast<size_t>(first[x]) * 3;
        V4 sum = {half, half, half, half};
        for (int t = 0; t < N; ++t) {
            V4 v;
            std::memcpy(&v, s + t * 3, sizeof v);
            sum += v * w[t];
        }
        sum >>= shift;
        d[0] = static_cast<uint8_t>(sum[0]);
        d[1] = static_cast<uint8_t>(sum[1]);
        d[2] = static_cast<uint8_t>(sum[2]);
    }
}

#if defined(__GNUC__) && defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void HorizontalRow(const Plan &p, const uint32_t *a, uint8_t *d, int dw)
{
    switch (p.tapsX) {
    case 1: HorizontalFast<1>(p, a, d, dw); break;
    case 2: HorizontalFast<2>(p, a, d, dw); break;
    case 3: HorizontalFast<3>(p, a, d, dw); break;
    case 4: HorizontalFast<4>(p, a, d, dw); break;
    case 5: HorizontalFast<5>(p, a, d, dw); break;
    case 6: HorizontalFast<6>(p, a, d, dw); break;
    case 7: HorizontalFast<7>(p, a, d, dw); break;
    default: HorizontalFast<8>(p, a, d, dw); break;
    }
}

void HorizontalWide(const Plan &p, const uint32_t *a, uint8_t *d, int dw)
{
    for (int x = 0; x < dw; ++x) {
        const uint32_t *src3 = a + static_cast<size_t>(p.x.first[x]) * 3;
        const uint32_t *wx = p.x.weight.data() + p.x.offset[x];
        const int cx = p.x.count[x];
        uint64_t s0 = 0, s1 = 0, s2 = 0;
        for (int t = 0; t < cx; ++t) {
            const uint64_t w = wx[t];
            s0 += w * src3[t * 3];
            s1 += w * src3[t * 3 + 1];
            s2 += w * src3[t * 3 + 2];
        }
        d[x * 3] = Finish(p, s0);
        d[x * 3 + 1] = Finish(p, s1);
        d[x * 3 + 2] = Finish(p, s2);
    }
}

void RunRows(const Plan &p, const uint8_t *src, int sw, int srcStride, uint8_t *dst, int dw, int dstStride, int y0,
             int y1)
{
    const size_t n = static_cast<size_t>(sw) * 3;
    std::vector<uint32_t> acc(n + static_cast<size_t>(kFastTaps) * 3 + 1, 0);
    uint32_t *a = acc.data();
    for (int y = y0; y < y1; ++y) {
        Vertical(a, n, src, srcStride, p.y.first[y], p.y.count[y], p.y.weight.data() + p.y.offset[y]);
        uint8_t *d = dst + static_cast<size_t>(y) * dstStride;
        if (p.wide) HorizontalWide(p, a, d, dw);
        else HorizontalRow(p, a, d, dw);
    }
}

} // namespace

void AreaResample24(const uint8_t *src, int sw, int sh, int sstride, uint8_t *dst, int dw, int dh, int dstride)
{
    if (!src || !dst || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    if (sw == dw && sh == dh) {
        for (int y = 0; y < sh; ++y)
            std::memcpy(dst + static_cast<size_t>(y) * dstride, src + static_cast<size_t>(y) * sstride, static_cast<size_t>(sw) * 3);
        return;
    }
    Plan plan;
    MakePlan(plan, sw, sh, dw, dh);

    // Bands of output rows across the cores when the work is worth a thread.
    const uint64_t work = static_cast<uint64_t>(sw) * std::max(sh, dh) + static_cast<uint64_t>(dw) * dh;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    threads = std::min<unsigned>({threads, 8u, static_cast<unsigned>(dh)});
    if (work < (1u << 20)) threads = 1;
    if (threads <= 1) {
        RunRows(plan, src, sw, sstride, dst, dw, dstride, 0, dh);
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t) {
        const int y0 = static_cast<int>(static_cast<int64_t>(dh) * t / threads);
        const int y1 = static_cast<int>(static_cast<int64_t>(dh) * (t + 1) / threads);
        try {
            pool.emplace_back(RunRows, std::cref(plan), src, sw, sstride, dst, dw, dstride, y0, y1);
        } catch (...) {
            RunRows(plan, src, sw, sstride, dst, dw, dstride, y0, y1); // no thread: do it here
        }
    }
    RunRows(plan, src, sw, sstride, dst, dw, dstride, 0, static_cast<int>(static_cast<int64_t>(dh) / threads));
    for (auto &t : pool) t.join();
}

} // namespace ostra
