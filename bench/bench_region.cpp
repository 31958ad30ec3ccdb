// Region building and the clipped copy at screen size: a transition frame must stay well under
// 35 ms, building its region from scratch.
#include "platform/Region.h"

#include <benchmark/benchmark.h>
#include <random>

using namespace ostra;

namespace {

constexpr int kW = 1920, kH = 1080;

// About two thousand overlapping squares, half of them chosen, as a random-blocks frame does.
Region Squares(std::mt19937 &rng)
{
    Region g;
    const int n = 32;
    for (int x = 0; x < kW; x += n)
        for (int y = 0; y < kH; y += n)
            if (rng() % 100 < 50) g |= Region::FromRect({x - n, y - n, x + n, y + n});
    return g;
}

void BM_RegionManySquares(benchmark::State &state)
{
    std::mt19937 rng(1);
    for (auto _ : state) benchmark::DoNotOptimize(Squares(rng).Area());
}
BENCHMARK(BM_RegionManySquares)->Unit(benchmark::kMillisecond);

void BM_RegionBandsAndEllipse(benchmark::State &state)
{
    // 5-pixel bands across the screen, combined with a large rounded shape by XOR.
    for (auto _ : state) {
        Region g;
        for (int i = 0; i < kH; i += 10) g |= Region::FromRect({kW / 3, i, kW, i + 5});
        g ^= Region::FromRoundRect({-kW, -5, kW, kH + 5}, 2 * kW, 2 * kW);
        benchmark::DoNotOptimize(g.Area());
    }
}
BENCHMARK(BM_RegionBandsAndEllipse)->Unit(benchmark::kMillisecond);

void BM_CopyThroughRegion(benchmark::State &state)
{
    std::mt19937 rng(2);
    const Region g = Squares(rng);
    Bitmap src(kW, kH), dst(kW, kH);
    src.Fill(1, 2, 3);
    for (auto _ : state) CopyThroughRegion(dst, src, g);
}
BENCHMARK(BM_CopyThroughRegion)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
