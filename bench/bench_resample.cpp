// Speed of the drawing layer: the halftone reduction of a 6000 x 4000 picture to 1620 x 1080
// beside Qt's smooth scaling and vips, the nearest stretch, the bilinear resampler, and a view
// repaint while dragging a cached 1920 x 1080 view.
#include "platform/Bitmap.h"
#include "platform/Halftone.h"
#include "platform/Resample.h"
#include "platform/StretchBlt.h"
#include "viewer/view/ImageCC.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <vector>

using namespace ostra;

namespace {

constexpr int kSrcW = 6000, kSrcH = 4000, kDstW = 1620, kDstH = 1080;

// A textured picture: smooth gradients with fine detail, so no shortcut applies.
const Bitmap &Source()
{
    static const Bitmap b = [] {
        Bitmap s(kSrcW, kSrcH);
        uint32_t seed = 12345;
        for (int y = 0; y < kSrcH; ++y) {
            uint8_t *p = s.ScanLine(y);
            for (int x = 0; x < kSrcW; ++x, p += 3) {
                seed = seed * 1664525u + 1013904223u;
                p[0] = uint8_t(x * 255 / kSrcW);
                p[1] = uint8_t(y * 255 / kSrcH);
                p[2] = uint8_t(seed >> 24);
            }
        }
        return s;
    }();
    return b;
}

double MedianMs(int runs, const std::function<void()> &fn)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        fn();
        t.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Halftone against QImage::scaled and vips, in one run, with the ratios.
void CompareReductions()
{
    const Bitmap &src = Source();
    Bitmap dst(kDstW, kDstH);
    const double ours = MedianMs(7, [&] {
        HalftoneStretch(dst, {0, 0, kDstW, kDstH}, src, {0, 0, kSrcW, kSrcH});
    });
    const QImage image = src.AsQImage();
    const double qt = MedianMs(5, [&] {
        const QImage r = image.scaled(kDstW, kDstH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(r.constBits());
    });
    std::printf("halftone 6000x4000 -> 1620x1080, median:\n");
    std::printf("  ours (AreaResample24)        %8.2f ms\n", ours);
    std::printf("  QImage::scaled smooth        %8.2f ms   (Qt / ours = %.2f)\n", qt, qt / ours);

    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vips"));
    if (vips.isEmpty()) {
        std::printf("  vips resize                  not installed\n");
        return;
    }
    QTemporaryDir dir;
    const QString ppm = dir.filePath("in.ppm"), in = dir.filePath("in.v"), out = dir.filePath("out.v");
    image.convertToFormat(QImage::Format_RGB888).save(ppm);
    if (QProcess::execute(vips, {"copy", ppm, in}) != 0) {
        std::printf("  vips resize                  could not prepare its input\n");
        return;
    }
    // The process start and the file traffic are measured with a plain copy and taken off.
    const double copy = MedianMs(5, [&] { QProcess::execute(vips, {"copy", in, out}); });
    const double resize = MedianMs(5, [&] {
        QProcess::execute(vips, {"resize", in, out, QString::number(double(kDstW) / kSrcW, 'g', 10), "--vscale",
                                 QString::number(double(kDstH) / kSrcH, 'g', 10)});
    });
    const double net = std::max(0.01, resize - copy);
    std::printf("  vips resize (whole run)      %8.2f ms\n", resize);
    std::printf("  vips resize less vips copy   %8.2f ms   (vips / ours = %.2f)\n", net, net / ours);
}

void BM_HalftoneReduce(benchmark::State &state)
{
    const Bitmap &src = Source();
    Bitmap dst(kDstW, kDstH);
    for (auto _ : state) HalftoneStretch(dst, {0, 0, kDstW, kDstH}, src, {0, 0, kSrcW, kSrcH});
}
BENCHMARK(BM_HalftoneReduce)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_QImageSmoothReduce(benchmark::State &state)
{
    const QImage image = Source().AsQImage();
    for (auto _ : state) {
        const QImage r = image.scaled(kDstW, kDstH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(r.constBits());
    }
}
BENCHMARK(BM_QImageSmoothReduce)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_NearestStretch2x(benchmark::State &state)
{
    // The double-size paint: 960 x 540 of the picture onto a 1920 x 1080 frame.
    const Bitmap &src = Source();
    Bitmap dst(1920, 1080);
    for (auto _ : state) StretchBlt(dst, {0, 0, 1920, 1080}, src, {1000, 1000, 1960, 1540});
}
BENCHMARK(BM_NearestStretch2x)->Unit(benchmark::kMillisecond);

void BM_BilinearEnlarge(benchmark::State &state)
{
    // The cache of a view at 150 %: 1280 x 720 -> 1920 x 1080.
    Bitmap src(1280, 720);
    StretchBlt(src, {0, 0, 1280, 720}, Source(), {0, 0, kSrcW, kSrcH});
    Bitmap dst;
    for (auto _ : state) BilinearResample(dst, src, 1920, 1080);
}
BENCHMARK(BM_BilinearEnlarge)->Unit(benchmark::kMillisecond);

void BM_ViewDragRepaint(benchmark::State &state)
{
    // A 1920 x 1080 view of the 6000 x 4000 picture at 50 %: every drag step is a copy from
    // the cache; the counter shows that no resample ran.
    TImageCC view;
    view.resize(1920, 1080);
    view.SetPicture(Source());
    view.SetViewStyle(ccvsFree);
    view.SetZoom(0.5);
    const int before = view.ResampleCount();
    auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs) {
        QMouseEvent e(type, QPointF(p), QPointF(p), b, bs, Qt::NoModifier);
        QApplication::sendEvent(&view, &e);
    };
    send(QEvent::MouseButtonPress, {960, 540}, Qt::LeftButton, Qt::LeftButton);
    int x = 960;
    int dir = -7;
    for (auto _ : state) {
        x += dir;
        if (x < 100 || x > 1800) dir = -dir;
        send(QEvent::MouseMove, {x, 540}, Qt::NoButton, Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, {x, 540}, Qt::LeftButton, Qt::NoButton);
    state.counters["resamples"] = view.ResampleCount() - before;
}
BENCHMARK(BM_ViewDragRepaint)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    CompareReductions();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
