// Replays a fuzz target without libFuzzer: every file under the given folders, then a few
// thousand deterministic mutations of them, so the ordinary test run exercises the parsers.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

// Drives the linked fuzz entry point from a plain main: seeds are gathered from the argument
// folders, each is passed once, then 3000 rounds each copy a randomly picked seed, apply one to
// eight random byte edits and pass the result. The generator's fixed seed makes each run produce
// the same inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    std::vector<std::vector<uint8_t>> seeds;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        if (!std::filesystem::exists(argv[i], ec)) continue;
        for (const auto &e : std::filesystem::recursive_directory_iterator(argv[i], ec)) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    // The empty input keeps seeds non-empty, so rng() % seeds.size() below never divides by zero,
    // and it also tests a zero-length call.
    seeds.push_back({});
    for (auto &s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());

    std::mt19937 rng(12345);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> input = seeds[rng() % seeds.size()];
        const int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 4) {
            case 0: if (!input.empty()) input[rng() % input.size()] = static_cast<uint8_t>(rng()); break;
            case 1: input.insert(input.begin() + (input.empty() ? 0 : rng() % input.size()), static_cast<uint8_t>(rng())); break;
            // The new length is below the old one, e.g. size 10 gives 0 to 9, so this edit always
            // shortens.
            case 2: if (!input.empty()) input.resize(rng() % input.size()); break;
            case 3: if (!input.empty()) input[rng() % input.size()] ^= 0xFF; break;
            }
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("replayed %zu seeds and 3000 mutations\n", seeds.size());
    return 0;
}
