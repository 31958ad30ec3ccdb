// The slideshow's road from a tick to the first transition frame for a 24 MP JPEG (decode at
// screen size, halftone shrink, compose, first frame drawn), beside the codec's reduced decode
// of the same file to the same size. Offscreen, 1920 x 1080. The photo is a desktop background
// enlarged to 6000 x 4000 once per machine (kept in /tmp, shared with bench_open); without
// one, or without the codec library, the benchmark says so and does nothing.
//   apt-get download mate-backgrounds && dpkg -x mate-backgrounds_*.deb /tmp/mate-bg
#include "codec/uOstraLoadImageDll.h"
#include "slideshow/uSlideShow.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

using namespace ostra;

namespace {

constexpr int kScreenW = 1920, kScreenH = 1080;

// bench_open's photo when it made one, else made here the same way.
QString BigPhoto()
{
    const QString target = QDir::tempPath() + "/ostra-bench-open/one/photo.jpg";
    if (QFileInfo::exists(target)) return target;
    for (const char *root : {"/tmp/mate-bg/usr/share/backgrounds", "/usr/share/backgrounds", "/tmp/mb/usr/share/backgrounds"}) {
        QDirIterator it(QString::fromUtf8(root), {"*.jpg"}, QDir::Files, QDirIterator::Subdirectories);
        if (!it.hasNext()) continue;
        QImage img = QImageReader(it.next()).read();
        if (img.isNull()) continue;
        img = img.scaled(6000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (img.save(target, "JPEG", 90)) return target;
    }
    return {};
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_TickToFirstFrame(benchmark::State &state)
{
    const QString photo = BigPhoto();
    if (photo.isEmpty() || !OstraImageDllLoaded()) {
        state.SkipWithError("no 24 MP photo or no codec library");
        return;
    }
    std::vector<double> road, decode;
    TBrowseList list;
    list.Assign({photo}, 0);
    TSlideShowServices services = DefaultSlideShowServices();
    TfmSlideShow form(list, services);
    form.FScreenWidth = kScreenW, form.FScreenHeight = kScreenH;
    form.Image1->Picture.SetSize(kScreenW, kScreenH);
    form.Image1->Picture.Fill(0, 0, 0);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (form.LoadSlide() == 1) form.BeginTransition();
        while (form.FramesDrawn == 0 && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        road.push_back(t.nsecsElapsed() / 1e6);
        form.Flags.TransitionStopRequest = true;
        form.WaitForTransition();
        form.TimerSlide->stop(); // no tick of its own between the rounds

        Bitmap bmp;
        int frameIndex = 0, frameCount = 1, w = 0, h = 0;
        t.start();
        OstraLoadImgFileByWH(bmp, photo, kScreenW, kScreenH, frameIndex, frameCount, w, h);
        decode.push_back(t.nsecsElapsed() / 1e6);
    }
    state.counters["tick_to_frame_ms"] = Median(road);
    state.counters["decode_ms"] = Median(decode);
    state.counters["ratio"] = Median(decode) > 0 ? Median(road) / Median(decode) : 0;
}
BENCHMARK(BM_TickToFirstFrame)->Iterations(9)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!LoadOstraImageDllFrom(QCoreApplication::applicationDirPath() + "/../bin/OstraImage.so", nullptr))
        std::printf("codec library not found beside the benchmark\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
