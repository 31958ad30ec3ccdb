// One frame of every transition effect at 1920 x 1080, at p = 10, 50 and 90, against one
// full-frame copy of the same bitmap measured in the same run. A frame must stay within a few
// copies so that a slow machine still keeps the 35 ms pace.
#include "platform/BitBlt.h"
#include "slideshow/PSEffect.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace ostra;

namespace {

constexpr int kW = 1920, kH = 1080;

Bitmap Photo(int seed)
{
    Bitmap b(kW, kH);
    for (int y = 0; y < kH; ++y) {
        uint8_t *p = b.ScanLine(y);
        for (int x = 0; x < kW; ++x, p += 3) {
            p[0] = static_cast<uint8_t>(x * seed + y);
            p[1] = static_cast<uint8_t>(y * 3 + seed);
            p[2] = static_cast<uint8_t>((x ^ y) + seed);
        }
    }
    return b;
}

const Bitmap &Next()
{
    static const Bitmap b = Photo(7);
    return b;
}

void BM_FullFrameCopy(benchmark::State &state)
{
    Bitmap dst = Photo(3);
    for (auto _ : state) {
        BitBlt(dst, 0, 0, kW, kH, Next(), 0, 0);
        benchmark::ClobberMemory();
    }
}

void BM_Effect(benchmark::State &state)
{
    // The first argument is the effect number, from 1 to kEffectCount. The second is the progress
    // p, one of 10, 50 or 90, as registered in main.
    const int n = static_cast<int>(state.range(0)), p = static_cast<int>(state.range(1));
    Bitmap dst = Photo(3);
    TEffectState st;
    // A fixed seed gives effects that draw random numbers the same sequence in every run, so their
    // times can be compared between runs.
    st.Rng.SetSeed(12345);
    int d = 0;
    for (auto _ : state) {
        // Walk the directions so that each is measured.
        st.Direction = d, st.Axis = d >> 1, st.Variant = d + (d & 1);
        // The mask wraps d through 0, 1, 2, 3. At the loop head this gives Axis 0, 0, 1, 1 and
        // Variant 0, 2, 2, 4.
        d = (d + 1) & 3;
        RunEffect(n, dst, Next(), n == 1 ? 1 : 3, p, st);
        // ClobberMemory stops the compiler from treating the writes into dst as unused and
        // dropping them.
        benchmark::ClobberMemory();
    }
}

// Collects the medians and prints the table of ratios at the end.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    // Runs are keyed as "function" or "function/args", for example "BM_Effect/5/50", which is the
    // form Finalize looks up. Only median aggregates are kept; they exist because every benchmark
    // runs 5 repetitions.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians_[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] =
                    r.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto copy = medians_.find("BM_FullFrameCopy");
        // Without a positive copy median, for example when a filter skips the copy benchmark, no
        // table is printed, since every ratio divides by it.
        if (copy == medians_.end() || copy->second <= 0) return;
        // Times are in the benchmarks' unit, milliseconds.
        std::printf("\nfull-frame copy %.3f ms (median)\n%-4s %9s %9s %9s %7s  %s\n", copy->second, "No.", "p=10", "p=50",
                    "p=90", "worst", "effect");
        double worst = 0;
        int worstN = 0, worstP = 0;
        for (int n = 1; n <= kEffectCount; ++n) {
            double t[3] = {};
            double ratio = 0;
            const int ps[3] = {10, 50, 90};
            for (int i = 0; i < 3; ++i) {
                const auto it = medians_.find("BM_Effect/" + std::to_string(n) + "/" + std::to_string(ps[i]));
                // An effect with no median, for example one left out by a filter, shows 0 ms and
                // adds a ratio of 0.
                t[i] = it == medians_.end() ? 0 : it->second;
                // The row's ratio is the slowest of its three p values. With a copy of 2 ms and a
                // time of 5 ms, the ratio is 2.5x.
                ratio = std::max(ratio, t[i] / copy->second);
                if (t[i] / copy->second > worst) worst = t[i] / copy->second, worstN = n, worstP = ps[i];
            }
            std::printf("%-4d %7.3fms %7.3fms %7.3fms %6.2fx  %s\n", n, t[0], t[1], t[2], ratio, TransitionEffects[n - 1].Name);
        }
        std::printf("worst: effect %d \"%s\" at p=%d, %.2fx a full-frame copy\n", worstN, TransitionEffects[worstN - 1].Name,
                    worstP, worst);
    }

private:
    std::map<std::string, double> medians_;
};

} // namespace

int main(int argc, char **argv)
{
    // Milliseconds as the unit make GetAdjustedRealTime return ms, which is the unit Finalize
    // prints.
    benchmark::RegisterBenchmark("BM_FullFrameCopy", BM_FullFrameCopy)
        ->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
    auto *effects = benchmark::RegisterBenchmark("BM_Effect", BM_Effect);
    for (int n = 1; n <= kEffectCount; ++n)
        for (int p : {10, 50, 90}) effects->Args({n, p});
    effects->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->MinTime(0.05);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
