// Speed and memory of the codec library on real photos: MyLoadImgFileByWH fitting 1920 x 1080, a
// full decode, and a 28 x 28 thumbnail, each beside libjpeg-turbo's own djpeg at the DCT scale
// that covers the same box, for a 24 MP and a 12 MP JPEG made from a real photo. Then the same
// 12 MP photo as HEIC, AVIF and JPEG XL (made by the tests' encoders), fitted to 1920 x 1080,
// beside each library's own command-line decoder (heif-convert, avifdec, djxl) decoding the same
// file at full size. The 12 MP JPEG tagged with a Display P3 profile shows what colour management
// adds to the open time. Prints the ratios, then the peak memory of a reduced decode.
//
// The photos come from OSTRA_BENCH_PHOTO (a JPEG), else the largest JPEG under samples/ (see
// tools/prepare-samples.sh), /usr/share/backgrounds or /tmp/*/usr/share/backgrounds; without
// one the benchmark says so and exits.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "AreaResample.h"
#include "OstraImageApi.h"
#include "core/Format.h"
#include "core/Loader.h"
#include "exif/ExifBlock.h"
#include "ModernFixtures.h"

// Passed to posix_spawnp, so the decoder tools inherit this process's environment.
extern char **environ;

namespace {

namespace fs = std::filesystem;

// The width and height are the size the file was made at. The peak-memory report uses them to
// compute the full-size bitmap.
struct Photo {
    std::string label; // "24MP"
    std::string path;
    int width, height;
};

// The benchmarks hold pointers into g_photos and g_modern. These vectors must not change after
// registration.
std::vector<Photo> g_photos;
std::string g_temp;

// Entry points of the codec library are resolved with dlsym in main before any benchmark runs.
struct Api {
    void *handle = nullptr;
    decltype(&MyLoadImgFileByWH) loadWH = nullptr;
    decltype(&MyLoadImgFile) load = nullptr;
    decltype(&OstraSetColorManagement) setColour = nullptr;
} g_api;

struct Buffer {
    std::vector<uint8_t> bits;
    int w = 0, h = 0;
    // This is the sink's allocation callback. The stride rounds 3 bytes per pixel up to a multiple
    // of 4; for example, w = 1921 gives 5763, rounded to 5764. The buffer only grows, and w and h
    // record the last output size.
    static uint8_t *Allocate(void *owner, int32_t w, int32_t h, int32_t *stride)
    {
        auto *b = static_cast<Buffer *>(owner);
        *stride = (w * 3 + 3) & ~3;
        const size_t need = static_cast<size_t>(*stride) * h;
        if (b->bits.size() < need) b->bits.resize(need); // kept across runs, as the view's bitmap is
        b->w = w;
        b->h = h;
        return b->bits.data();
    }
};

// The program's folders, found from this executable (<build>/bench/bench_codec).
fs::path BuildDir() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

std::string FindSourcePhoto()
{
    // The environment variable wins without any check. Otherwise the search covers samples/,
    // /usr/share/backgrounds, and any package tree unpacked under a /tmp subfolder.
    if (const char *env = std::getenv("OSTRA_BENCH_PHOTO")) return env;
    std::vector<fs::path> roots = {BuildDir().parent_path() / "samples", "/usr/share/backgrounds"};
    std::error_code ec;
    for (const auto &e : fs::directory_iterator("/tmp", ec))
        if (e.is_directory(ec)) {
            for (const char *sub : {"usr/share/backgrounds", "x/usr/share/backgrounds"})
                if (fs::exists(e.path() / sub, ec)) roots.push_back(e.path() / sub);
        }
    std::string best;
    uintmax_t bestSize = 0;
    for (const auto &root : roots) {
        if (!fs::exists(root, ec)) continue;
        // An iteration error ends the walk of that root but not of the others.
        for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) break;
            const std::string ext = it->path().extension().string();
            if (ext != ".jpg" && ext != ".JPG" && ext != ".jpeg") continue;
            // Abstract art compresses unlike a photo; prefer nature pictures.
            if (it->path().string().find("abstract") != std::string::npos) continue;
            // The most pixels wins (read from the JPEG frame header).
            std::ifstream f(it->path(), std::ios::binary);
            // Only the first 64 KiB is read. A file whose frame header lies beyond that is
            // skipped.
            std::vector<uint8_t> head(1 << 16);
            f.read(reinterpret_cast<char *>(head.data()), static_cast<std::streamsize>(head.size()));
            int w = 0, h = 0;
            if (!oimg::JpegFrameSize(head.data(), static_cast<size_t>(f.gcount()), &w, &h)) continue;
            const uintmax_t size = static_cast<uintmax_t>(w) * h;
            // On equal pixel counts, the file found first is kept.
            if (size > bestSize) { bestSize = size; best = it->path().string(); }
        }
    }
    return best;
}

struct Pixels {
    std::vector<uint8_t> bits;
    int w = 0, h = 0, stride = 0;
};

bool DecodeWhole(const std::string &path, Pixels &p)
{
    // The source is decoded through the in-process loader rather than the shared library. The
    // stride is recomputed with the same rounding that Allocate used.
    Buffer b;
    OstraBitmapSink sink{&b, Buffer::Allocate};
    oimg::LoadResult r;
    if (!oimg::LoadPicture(path, oimg::LoadRequest{}, sink, r)) return false;
    p.w = b.w;
    p.h = b.h;
    p.stride = (b.w * 3 + 3) & ~3;
    p.bits = std::move(b.bits);
    return true;
}

// A w x h photo: the source enlarged to cover, centre cut, encoded at quality 90 (4:2:0); the
// pixels are kept in *kept when asked.
bool MakePhoto(const Pixels &src, int w, int h, const std::string &path, Pixels *kept = nullptr)
{
    // The larger ratio makes the cut fill both sides of the target. For example, a 4000 x 2000
    // source for 4000 x 3000 gives a scale of 1.5, a 2666 x 2000 cut, and cx = 667.
    const double scale = std::max(static_cast<double>(w) / src.w, static_cast<double>(h) / src.h);
    const int cw = static_cast<int>(w / scale), ch = static_cast<int>(h / scale);
    const int cx = (src.w - cw) / 2, cy = (src.h - ch) / 2;
    Pixels out;
    out.w = w;
    out.h = h;
    out.stride = (w * 3 + 3) & ~3;
    out.bits.resize(static_cast<size_t>(out.stride) * h);
    ostra::AreaResample24(src.bits.data() + static_cast<size_t>(cy) * src.stride + cx * 3, cw, ch, src.stride, out.bits.data(), w,
                          h, out.stride);
    const oimg::Writer *jpeg = oimg::FindWriterForExtension(".jpg");
    oimg::EncodeOptions options;
    options.quality = 88;
    std::vector<uint8_t> bytes;
    if (!jpeg || !jpeg->Encode({w, h, out.stride, out.bits.data()}, options, bytes)) return false;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The pixels are handed over only when encoding succeeded.
    if (kept) *kept = std::move(out);
    return true;
}

void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The 12 MP photo in the modern formats, at the settings a camera or phone would use.
struct ModernPhoto {
    std::string label; // "HEIC-12MP"
    Photo photo;
    // The first argument is the program name, looked up on PATH. It also forms part of the
    // benchmark names.
    std::vector<std::string> tool; // the library's own decoder, writing its cheapest output
};
std::vector<ModernPhoto> g_modern;

Photo g_tagged; // the 12 MP photo as a JPEG with a Display P3 profile

bool MakeModernPhotos(const Pixels &px)
{
    {
        const oimg::Writer *jpeg = oimg::FindWriterForExtension(".jpg");
        oimg::EncodeOptions options;
        options.quality = 88;
        // The embedded Display P3 profile gives the colour-management comparison something to
        // convert.
        options.iccProfile = modern_test::DisplayP3Profile();
        std::vector<uint8_t> bytes;
        if (!jpeg || !jpeg->Encode({px.w, px.h, px.stride, px.bits.data()}, options, bytes)) return false;
        g_tagged = {"P3-12MP", g_temp + "/photo12-p3.jpg", px.w, px.h};
        WriteBytes(g_tagged.path, bytes);
    }
    codec_test::Picture p(px.w, px.h);
    // Copies each row without its stride padding into the test encoders' picture type.
    for (int y = 0; y < px.h; ++y) std::memcpy(p.Px(0, y), px.bits.data() + static_cast<size_t>(y) * px.stride, static_cast<size_t>(px.w) * 3);
    const std::string base = g_temp + "/photo12";
    WriteBytes(base + ".heic", modern_test::EncodeHeif(p, {.quality = 80}));
    WriteBytes(base + ".avif", modern_test::EncodeAvif({p}, {.quality = 75, .speed = 9}));
    WriteBytes(base + ".jxl", modern_test::EncodeJxl({p}, {.lossless = false, .distance = 1.0f, .effort = 5}));
    auto at = [&](const char *label, const char *ext) { return Photo{label, base + ext, px.w, px.h}; };
    // avifdec and djxl are given two threads each.
    g_modern = {
        {"HEIC-12MP", at("HEIC-12MP", ".heic"), {"heif-convert", base + ".heic", g_temp + "/out-heic.y4m"}},
        {"AVIF-12MP", at("AVIF-12MP", ".avif"), {"avifdec", "-j", "2", base + ".avif", g_temp + "/out-avif.y4m"}},
        {"JXL-12MP", at("JXL-12MP", ".jxl"), {"djxl", base + ".jxl", g_temp + "/out-jxl.ppm", "--num_threads=2"}},
    };
    // A file under 1000 bytes is treated as a failed encode, and main then exits with 1.
    for (const ModernPhoto &m : g_modern)
        if (fs::file_size(m.photo.path) < 1000) return false;
    return true;
}

// Each char is widened on its own, so only ASCII paths come through correctly.
std::u16string Wide(const std::string &s) { return std::u16string(s.begin(), s.end()); } // ASCII temp paths

// Runs a decoder program; adds the child's CPU time (user + system) to *cpu.
bool RunTool(const std::vector<std::string> &args, double *cpu)
{
    std::vector<char *> argv;
    for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // The child's stdout and stderr go to /dev/null, so tool output does not mix with the report.
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return false;
    int status = 0;
    struct rusage ru {};
    // wait4 returns the child's resource usage. Its user and system CPU time is added across
    // iterations.
    if (wait4(pid, &status, 0, &ru) != pid) return false;
    *cpu += ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
    // Only a normal exit with status 0 counts as success.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Ostra(benchmark::State &state, const Photo *photo, int boxW, int boxH)
{
    Buffer buffer;
    OstraBitmapSink sink{&buffer, Buffer::Allocate};
    const std::u16string name = Wide(photo->path);
    for (auto _ : state) {
        int32_t frame = 0, count = 0, w = 0, h = 0;
        // A box width of 0 selects a full decode through MyLoadImgFile; otherwise the picture is
        // fitted to the box.
        const bool ok = boxW ? g_api.loadWH(&sink, reinterpret_cast<const OstraChar *>(name.c_str()), boxW, boxH, &frame, &count, &w, &h)
                             : g_api.load(&sink, reinterpret_cast<const OstraChar *>(name.c_str()), &frame, &count, &w, &h, 1);
        if (!ok) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(buffer.bits.data());
    }
    // The counters show the size produced by the last run, which shows what the fit actually
    // decoded to.
    state.counters["out_w"] = buffer.w;
    state.counters["out_h"] = buffer.h;
}

void BM_Djpeg(benchmark::State &state, const Photo *photo, const char *scale)
{
    std::vector<std::string> args = {"djpeg"};
    // The caller picks the scale: 1/2 for the fit (a 6000 x 4000 image becomes 3000 x 2000, which
    // covers 1920 x 1080), 1/8 for the thumbnail, and none for a full decode.
    if (scale) args.insert(args.end(), {"-scale", scale});
    args.insert(args.end(), {"-outfile", "/dev/null", photo->path});
    double cpu = 0;
    for (auto _ : state)
        if (!RunTool(args, &cpu)) {
            state.SkipWithError("djpeg failed (install libjpeg-turbo-progs)");
            break;
        }
    // The child's CPU time, comparable with the process CPU time of our runs.
    state.counters["child_cpu_ms"] = benchmark::Counter(cpu * 1e3, benchmark::Counter::kAvgIterations);
}

void BM_OstraColour(benchmark::State &state, const Photo *photo, bool managed)
{
    // Colour management is a library-wide setting. It is switched back on afterwards, so later
    // benchmarks run with it on.
    g_api.setColour(managed ? 1 : 0);
    BM_Ostra(state, photo, 1920, 1080);
    g_api.setColour(1);
}

void BM_Tool(benchmark::State &state, const ModernPhoto *m)
{
    double cpu = 0;
    for (auto _ : state)
        if (!RunTool(m->tool, &cpu)) {
            state.SkipWithError((m->tool[0] + " failed (install libheif-examples, libavif-bin, libjxl-tools)").c_str());
            break;
        }
    state.counters["child_cpu_ms"] = benchmark::Counter(cpu * 1e3, benchmark::Counter::kAvgIterations);
}

// Collects each run's time so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> wall, cpu; // milliseconds
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // Only iteration runs without an error are kept. The "/process_time" and "/real_time"
        // suffixes are stripped, so the keys match the names main looks up.
        for (const Run &r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration) {
                std::string name = r.benchmark_name();
                for (const char *suffix : {"/process_time", "/real_time"}) {
                    const size_t at = name.find(suffix);
                    if (at != std::string::npos) name.erase(at);
                }
                wall[name] = r.GetAdjustedRealTime();
                const auto child = r.counters.find("child_cpu_ms");
                // The tool benchmarks report the child's CPU time. Ours report process CPU time,
                // which counts every thread.
                cpu[name] = child != r.counters.end() ? static_cast<double>(child->second) : r.GetAdjustedCPUTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

long ReadStatusKb(const char *key)
{
    // Returns the number after the key, in kB as the kernel prints it, or -1 if the key is
    // missing.
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

// Runs in a fresh process (bench_codec --peak <file> <w> <h>): the peak resident size grown by
// one reduced decode, in KiB.
int MeasurePeak(const char *file, int boxW, int boxH)
{
    Buffer buffer;
    OstraBitmapSink sink{&buffer, Buffer::Allocate};
    const std::u16string name = Wide(file);
    // Peak growth is VmHWM after the decode minus VmRSS before it. In a fresh process, earlier
    // benchmarks cannot raise the high-water mark. A failed decode returns exit status 1.
    const long before = ReadStatusKb("VmRSS:");
    int32_t frame = 0, count = 0, w = 0, h = 0;
    if (!g_api.loadWH(&sink, reinterpret_cast<const OstraChar *>(name.c_str()), boxW, boxH, &frame, &count, &w, &h)) return 1;
    std::printf("%ld\n", ReadStatusKb("VmHWM:") - before);
    return 0;
}

void PrintPeakMemory(const Photo &photo, int boxW, int boxH)
{
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // Runs this same executable in --peak mode and reads the single number it prints.
    const std::string cmd = "'" + self + "' --peak '" + photo.path + "' " + std::to_string(boxW) + " " + std::to_string(boxH);
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return;
    long kb = -1;
    if (std::fscanf(p, "%ld", &kb) != 1) kb = -1;
    pclose(p);
    if (kb < 0) return;
    // The size of one full 24-bit picture in MiB. For example, 6000 x 4000 x 3 bytes comes to 68.7
    // MiB.
    const double full = static_cast<double>(photo.width) * photo.height * 3 / (1024.0 * 1024.0);
    std::printf("peak memory of a %dx%d decode of %s: %.1f MiB (bitmap and work buffers; one full-size 24-bit picture is %.1f MiB)\n",
                boxW, boxH, photo.label.c_str(), kb / 1024.0, full);
}

} // namespace

int main(int argc, char **argv)
{
    // Peak mode needs exactly three arguments after the flag. It skips benchmark::Initialize,
    // which would otherwise try to parse them.
    const bool peakOnly = argc == 5 && std::string(argv[1]) == "--peak";
    if (!peakOnly) benchmark::Initialize(&argc, argv);
    // The library is loaded from <build>/bin. RTLD_NOW resolves all of its symbols up front.
    g_api.handle = dlopen((BuildDir() / "bin" / "OstraImage.so").c_str(), RTLD_NOW);
    if (!g_api.handle) {
        std::fprintf(stderr, "cannot load OstraImage.so: %s\n", dlerror());
        return 1;
    }
    g_api.loadWH = reinterpret_cast<decltype(g_api.loadWH)>(dlsym(g_api.handle, "MyLoadImgFileByWH"));
    g_api.load = reinterpret_cast<decltype(g_api.load)>(dlsym(g_api.handle, "MyLoadImgFile"));
    g_api.setColour = reinterpret_cast<decltype(g_api.setColour)>(dlsym(g_api.handle, "OstraSetColorManagement"));
    // OstraInit runs before any decode, in both peak mode and benchmark mode.
    reinterpret_cast<decltype(&OstraInit)>(dlsym(g_api.handle, "OstraInit"))();
    if (peakOnly) return MeasurePeak(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));

    const std::string source = FindSourcePhoto();
    Pixels src;
    if (source.empty() || !DecodeWhole(source, src)) {
        std::printf("no real photo found (run tools/prepare-samples.sh or set OSTRA_BENCH_PHOTO); skipping\n");
        return 0;
    }
    char tmpl[] = "/tmp/ostra-bench-codec-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    g_temp = tmpl;
    std::printf("source photo: %s (%dx%d)\n", source.c_str(), src.w, src.h);
    // The two JPEGs are made at fixed sizes, 6000 x 4000 and 4000 x 3000, whatever the size of the
    // source.
    g_photos = {{"24MP", g_temp + "/photo24.jpg", 6000, 4000}, {"12MP", g_temp + "/photo12.jpg", 4000, 3000}};
    Pixels twelve;
    for (const Photo &p : g_photos)
        if (!MakePhoto(src, p.width, p.height, p.path, p.label == "12MP" ? &twelve : nullptr)) return 1;
    // The source and the 12 MP pixels are freed once they are no longer needed, to keep memory low
    // during the benchmarks.
    src = Pixels{};
    std::printf("encoding the 12 MP photo as HEIC, AVIF and JPEG XL ...\n");
    std::fflush(stdout);
    if (!MakeModernPhotos(twelve)) return 1;
    twelve = Pixels{};

    for (const Photo &p : g_photos) {
        // Our benchmarks measure both wall time and process CPU time. The djpeg ones measure wall
        // time and report the child's CPU time as a counter.
        benchmark::RegisterBenchmark(("fit/ostra/" + p.label).c_str(), BM_Ostra, &p, 1920, 1080)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
        benchmark::RegisterBenchmark(("fit/djpeg/" + p.label).c_str(), BM_Djpeg, &p, "1/2")->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("full/ostra/" + p.label).c_str(), BM_Ostra, &p, 0, 0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
        benchmark::RegisterBenchmark(("full/djpeg/" + p.label).c_str(), BM_Djpeg, &p, nullptr)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("thumb28/ostra/" + p.label).c_str(), BM_Ostra, &p, 28, 28)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
        benchmark::RegisterBenchmark(("thumb28/djpeg/" + p.label).c_str(), BM_Djpeg, &p, "1/8")->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    benchmark::RegisterBenchmark("fit/colour-on/P3-12MP", BM_OstraColour, &g_tagged, true)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
    benchmark::RegisterBenchmark("fit/colour-off/P3-12MP", BM_OstraColour, &g_tagged, false)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
    for (const ModernPhoto &m : g_modern) {
        benchmark::RegisterBenchmark(("fit/ostra/" + m.label).c_str(), BM_Ostra, &m.photo, 1920, 1080)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
        benchmark::RegisterBenchmark(("fit/" + m.tool[0] + "/" + m.label).c_str(), BM_Tool, &m)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nratio ostra / djpeg (aim: fit <= 1.2, full and thumbnail <= 1.1)\n");
    std::printf("  wall time counts our second core; CPU time is steadier on a busy machine\n");
    for (const char *what : {"fit", "full", "thumb28"})
        for (const Photo &p : g_photos) {
            const std::string a = std::string(what) + "/ostra/" + p.label, b = std::string(what) + "/djpeg/" + p.label;
            auto &w = reporter.wall;
            auto &c = reporter.cpu;
            // A pair is skipped when either side is missing, because of an error or a filter, or
            // when the divisor is not positive.
            if (!w.count(a) || !w.count(b) || w[b] <= 0 || c[b] <= 0) continue;
            std::printf("  %-8s %-5s wall %.2f (%.1f ms vs %.1f ms)   cpu %.2f (%.1f ms vs %.1f ms)\n", what, p.label.c_str(), w[a] / w[b],
                        w[a], w[b], c[a] / c[b], c[a], c[b]);
        }
    if (reporter.wall.count("fit/colour-on/P3-12MP") && reporter.wall.count("fit/colour-off/P3-12MP")) {
        auto &w = reporter.wall;
        auto &c = reporter.cpu;
        const std::string on = "fit/colour-on/P3-12MP", off = "fit/colour-off/P3-12MP";
        std::printf("\ncolour management on / off, 12 MP P3 JPEG fitted to 1920x1080 (aim <= 1.05)\n");
        std::printf("  wall %.3f (%.1f ms vs %.1f ms)   cpu %.3f (%.1f ms vs %.1f ms)\n", w[on] / w[off], w[on], w[off], c[on] / c[off], c[on], c[off]);
    }
    std::printf("\nratio ostra fitted to 1920x1080 / the library's own decoder at full size (aim <= 1.2)\n");
    for (const ModernPhoto &m : g_modern) {
        const std::string a = "fit/ostra/" + m.label, b = "fit/" + m.tool[0] + "/" + m.label;
        auto &w = reporter.wall;
        auto &c = reporter.cpu;
        if (!w.count(a) || !w.count(b) || w[b] <= 0 || c[b] <= 0) continue;
        std::printf("  %-10s %-12s wall %.2f (%.1f ms vs %.1f ms)   cpu %.2f (%.1f ms vs %.1f ms)\n", m.label.c_str(), m.tool[0].c_str(),
                    w[a] / w[b], w[a], w[b], c[a] / c[b], c[a], c[b]);
    }
    std::printf("\n");
    // Each photo is measured in its own child process, one after another.
    for (const Photo &p : g_photos) PrintPeakMemory(p, 1920, 1080);
    for (const ModernPhoto &m : g_modern) PrintPeakMemory(m.photo, 1920, 1080);
    std::error_code ec;
    // Errors while removing the temporary folder are ignored.
    fs::remove_all(g_temp, ec);
    benchmark::Shutdown();
    return 0;
}
