/*
 * Reduces a 24-bit bitmap to a palette of 2 to 256 colours plus one index byte per pixel. If the
 * picture has no more distinct colours than allowed, the exact colours are used in first-seen
 * order. Otherwise a histogram with 5 bits per channel and channel sums per cell feeds a median
 * cut, whose boxes are averaged into the palette. Each pixel is then mapped to its nearest entry
 * through a per-cell cache, optionally with Floyd-Steinberg dithering. Quantize returns false only
 * when allocation fails.
 */
#include "core/Quantize.h"

#include <algorithm>
#include <array>
#include <new>
#include <unordered_map>

namespace oimg {

namespace {

constexpr int kBits = 5; // histogram resolution per channel
constexpr int kSide = 1 << kBits;
constexpr int kCells = kSide * kSide * kSide;

// Packs the top 5 bits of each channel into a 15-bit index: (200, 100, 30) gives (25, 12, 3), so
// the index is 25 * 1024 + 12 * 32 + 3 = 25987.
inline int Cell(int b, int g, int r) { return ((b >> 3) << 10) | ((g >> 3) << 5) | (r >> 3); }

struct Box {
    int lo[3], hi[3]; // inclusive cell ranges per channel (b, g, r)
    // Counts the pixels inside the box; it is recounted after every change to lo or hi.
    uint64_t count;
};

struct Histogram {
    std::vector<uint32_t> count;
    // Holds per-cell sums of each channel's exact values, so palette colours are true averages
    // rather than cell centres.
    std::vector<uint64_t> sum[3];
};

uint64_t CountIn(const Histogram &h, const Box &b)
{
    uint64_t n = 0;
    for (int x = b.lo[0]; x <= b.hi[0]; ++x)
        for (int y = b.lo[1]; y <= b.hi[1]; ++y)
            for (int z = b.lo[2]; z <= b.hi[2]; ++z) n += h.count[(x << 10) | (y << 5) | z];
    return n;
}

// Shrinks a box to the cells that hold pixels.
void Shrink(const Histogram &h, Box &b)
{
    int lo[3] = {kSide, kSide, kSide}, hi[3] = {-1, -1, -1};
    for (int x = b.lo[0]; x <= b.hi[0]; ++x)
        for (int y = b.lo[1]; y <= b.hi[1]; ++y)
            for (int z = b.lo[2]; z <= b.hi[2]; ++z)
                if (h.count[(x << 10) | (y << 5) | z]) {
                    lo[0] = std::min(lo[0], x); hi[0] = std::max(hi[0], x);
                    lo[1] = std::min(lo[1], y); hi[1] = std::max(hi[1], y);
                    lo[2] = std::min(lo[2], z); hi[2] = std::max(hi[2], z);
                }
    // An empty box is left unchanged rather than inverted.
    if (hi[0] < 0) return;
    for (int c = 0; c < 3; ++c) { b.lo[c] = lo[c]; b.hi[c] = hi[c]; }
}

std::vector<std::array<int, 3>> MedianCut(const Histogram &h, int maxColors)
{
    std::vector<Box> boxes;
    Box all{{0, 0, 0}, {kSide - 1, kSide - 1, kSide - 1}, 0};
    Shrink(h, all);
    all.count = CountIn(h, all);
    boxes.push_back(all);
    while (static_cast<int>(boxes.size()) < maxColors) {
        // Split the box with the most pixels times its longest side.
        int best = -1;
        uint64_t bestScore = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Box &b = boxes[i];
            const int side = std::max({b.hi[0] - b.lo[0], b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]});
            // A box that is one cell wide on every side cannot be split; when none can be, the
            // loop ends with fewer boxes than maxColors.
            if (side == 0) continue;
            const uint64_t score = b.count * static_cast<uint64_t>(side);
            if (score > bestScore) { bestScore = score; best = static_cast<int>(i); }
        }
        if (best < 0) break;
        Box b = boxes[best];
        int axis = 0;
        // The longest side is cut, and ties go to the earlier channel.
        for (int c = 1; c < 3; ++c)
            if (b.hi[c] - b.lo[c] > b.hi[axis] - b.lo[axis]) axis = c;
        // Median along the axis.
        std::vector<uint64_t> slice(kSide, 0);
        for (int x = b.lo[0]; x <= b.hi[0]; ++x)
            for (int y = b.lo[1]; y <= b.hi[1]; ++y)
                for (int z = b.lo[2]; z <= b.hi[2]; ++z) {
                    const int v[3] = {x, y, z};
                    slice[v[axis]] += h.count[(x << 10) | (y << 5) | z];
                }
        uint64_t acc = 0;
        int cut = b.lo[axis];
        // The cut is the first plane where the running count reaches half, but never the last
        // plane, so both halves keep at least one plane. Example: planes 2..5 holding 10, 1, 1 and
        // 20 pixels (32 in all) never reach 16 before plane 5, so the cut is 4 and the halves are
        // 2..4 and 5.
        for (int v = b.lo[axis]; v < b.hi[axis]; ++v) {
            acc += slice[v];
            cut = v;
            if (acc * 2 >= b.count) break;
        }
        Box a = b, c = b;
        a.hi[axis] = cut;
        c.lo[axis] = cut + 1;
        // Re-shrinking tightens both halves to occupied cells before their counts are taken.
        Shrink(h, a);
        Shrink(h, c);
        a.count = CountIn(h, a);
        c.count = CountIn(h, c);
        boxes[best] = a;
        boxes.push_back(c);
    }
    std::vector<std::array<int, 3>> colors;
    for (const Box &b : boxes) {
        uint64_t n = 0, s[3] = {0, 0, 0};
        for (int x = b.lo[0]; x <= b.hi[0]; ++x)
            for (int y = b.lo[1]; y <= b.hi[1]; ++y)
                for (int z = b.lo[2]; z <= b.hi[2]; ++z) {
                    const int i = (x << 10) | (y << 5) | z;
                    n += h.count[i];
                    for (int c = 0; c < 3; ++c) s[c] += h.sum[c][i];
                }
        // A box with no pixels yields no colour, so the palette can be shorter than the number of
        // boxes.
        if (n == 0) continue;
        // Each entry is the rounded mean of the real channel values in the box.
        colors.push_back({static_cast<int>((s[0] + n / 2) / n), static_cast<int>((s[1] + n / 2) / n),
                          static_cast<int>((s[2] + n / 2) / n)});
    }
    return colors;
}

class NearestMap {
public:
    // The map keeps a reference to colors, which must outlive it; -1 marks a cell not yet looked
    // up.
    explicit NearestMap(const std::vector<std::array<int, 3>> &colors) : colors_(colors), cache_(kCells, -1) {}
    int Find(int b, int g, int r)
    {
        const int cell = Cell(b, g, r);
        int16_t &c = cache_[cell];
        if (c < 0) {
            // Nearest to the cell's centre; close enough for a 5-bit cell.
            const int cb = (b & ~7) + 4, cg = (g & ~7) + 4, cr = (r & ~7) + 4;
            int best = 0, bestD = INT32_MAX;
            // Every pixel of one cell gets the same entry: the first colour with the least
            // distance to the cell centre, with channel 1 weighted twice.
            for (size_t i = 0; i < colors_.size(); ++i) {
                const int db = colors_[i][0] - cb, dg = colors_[i][1] - cg, dr = colors_[i][2] - cr;
                const int d = db * db * 1 + dg * dg * 2 + dr * dr * 1;
                if (d < bestD) { bestD = d; best = static_cast<int>(i); }
            }
            c = static_cast<int16_t>(best);
        }
        return c;
    }

private:
    const std::vector<std::array<int, 3>> &colors_;
    std::vector<int16_t> cache_;
};

bool ExactPalette(const OstraBitmapView &p, int maxColors, IndexedPicture &out)
{
    // Maps each packed colour to its index in order of first appearance; since maxColors is at
    // most 256, the index fits in a byte.
    std::unordered_map<uint32_t, uint8_t> seen;
    seen.reserve(512);
    out.palette.clear();
    for (int y = 0; y < p.height; ++y) {
        const uint8_t *s = p.bits + static_cast<size_t>(y) * p.stride;
        uint8_t *d = out.indices.data() + static_cast<size_t>(y) * p.width;
        for (int x = 0; x < p.width; ++x, s += 3) {
            const uint32_t key = s[0] | s[1] << 8 | s[2] << 16;
            auto it = seen.find(key);
            if (it == seen.end()) {
                // The exact search gives up as soon as colour maxColors + 1 appears, and the
                // indices written so far are overwritten by the approximate path.
                if (static_cast<int>(seen.size()) >= maxColors) return false;
                it = seen.emplace(key, static_cast<uint8_t>(seen.size())).first;
                out.palette.insert(out.palette.end(), {s[0], s[1], s[2]});
            }
            d[x] = it->second;
        }
    }
    return true;
}

} // namespace

bool Quantize(const OstraBitmapView &p, int maxColors, bool dither, IndexedPicture &out)
{
    // Out-of-range requests are clamped, so 1 becomes 2 and 1000 becomes 256.
    maxColors = std::clamp(maxColors, 2, 256);
    try {
        // Index rows are packed at width bytes, unlike the padded input stride.
        out.indices.assign(static_cast<size_t>(p.width) * p.height, 0);
        if (ExactPalette(p, maxColors, out)) {
            out.exact = true;
            return true;
        }
        out.exact = false;
        Histogram h;
        h.count.assign(kCells, 0);
        for (auto &s : h.sum) s.assign(kCells, 0);
        for (int y = 0; y < p.height; ++y) {
            const uint8_t *s = p.bits + static_cast<size_t>(y) * p.stride;
            for (int x = 0; x < p.width; ++x, s += 3) {
                const int i = Cell(s[0], s[1], s[2]);
                ++h.count[i];
                h.sum[0][i] += s[0];
                h.sum[1][i] += s[1];
                h.sum[2][i] += s[2];
            }
        }
        const auto colors = MedianCut(h, maxColors);
        out.palette.clear();
        for (const auto &c : colors)
            out.palette.insert(out.palette.end(), {static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2])});
        NearestMap nearest(colors);
        if (!dither) {
            for (int y = 0; y < p.height; ++y) {
                const uint8_t *s = p.bits + static_cast<size_t>(y) * p.stride;
                uint8_t *d = out.indices.data() + static_cast<size_t>(y) * p.width;
                for (int x = 0; x < p.width; ++x, s += 3) d[x] = static_cast<uint8_t>(nearest.Find(s[0], s[1], s[2]));
            }
            return true;
        }
        // Floyd-Steinberg: errors of this row and the next, in sixteenths, with one pixel of
        // margin on each side.
        const size_t rowLen = (static_cast<size_t>(p.width) + 2) * 3;
        std::vector<int> cur(rowLen, 0), next(rowLen, 0);
        for (int y = 0; y < p.height; ++y) {
            const uint8_t *s = p.bits + static_cast<size_t>(y) * p.stride;
            uint8_t *d = out.indices.data() + static_cast<size_t>(y) * p.width;
            // next is cleared because, after the previous swap, it holds errors that have already
            // been used.
            std::fill(next.begin(), next.end(), 0);
            for (int x = 0; x < p.width; ++x) {
                int v[3];
                // Accumulated error is added with rounding, by adding 8 before dividing by 16, and
                // clamped so the lookup stays within a byte.
                for (int c = 0; c < 3; ++c) v[c] = std::clamp(s[x * 3 + c] + (cur[(x + 1) * 3 + c] + 8) / 16, 0, 255);
                const int idx = nearest.Find(v[0], v[1], v[2]);
                d[x] = static_cast<uint8_t>(idx);
                for (int c = 0; c < 3; ++c) {
                    // The error is measured from the adjusted value and spread 7/16 to the right,
                    // 3/16 below-left, 5/16 below and 1/16 below-right.
                    const int err = v[c] - colors[idx][c];
                    cur[(x + 2) * 3 + c] += err * 7;
                    next[x * 3 + c] += err * 3;
                    next[(x + 1) * 3 + c] += err * 5;
                    next[(x + 2) * 3 + c] += err * 1;
                }
            }
            std::swap(cur, next);
        }
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

} // namespace oimg
