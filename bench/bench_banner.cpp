// The film strip around a picture whose six neighbours are 24 MP JPEG photos: the time from
// BannerShowIndex to the strip repainted, beside six reduced (28 x 28) decodes of the same
// files on one thread, and their ratio. The photos are desktop backgrounds enlarged to
// 6000 x 4000 once per machine (kept in /tmp); without them, or without the codec library, the
// benchmark says so and does nothing.
//   apt-get download mate-backgrounds && dpkg -x mate-backgrounds_*.deb /tmp/mate-bg
#include "banner/BannerStillHost.h"
#include "banner/uViewBanner.h"
#include "codec/uOstraLoadImageDll.h"
#include "common/AppGlobals.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <thread>

using namespace ostra;

namespace {

const char *const kPhotoRoots[] = {"/tmp/mate-bg/usr/share/backgrounds",
                                   "/usr/share/backgrounds"};
const QString kCache = QDir::tempPath() + "/ostra-bench-banner-24mp";

// Seven 24 MP JPEGs (the current picture and its six neighbours); empty when no photos exist.
QStringList BigPhotos()
{
    QStringList sources;
    for (const char *root : kPhotoRoots) {
        QDirIterator it(QString::fromUtf8(root), {"*.jpg", "*.jpeg"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) sources << it.next();
    }
    sources.sort();
    if (sources.isEmpty()) return {};
    QDir().mkpath(kCache);
    QStringList out;
    for (int i = 0; i < 7; ++i) {
        const QString target = kCache + QString("/photo%1.jpg").arg(i);
        if (!QFileInfo::exists(target)) {
            QImageReader reader(sources[i % sources.size()]);
            QImage img = reader.read();
            if (img.isNull()) return {};
            img = img.scaled(6000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (!img.save(target, "JPEG", 90)) return {};
        }
        out << target;
    }
    return out;
}

struct NullHost : TStillBannerHost {
    NullHost() { view = Bitmap(640, 480); }
};

// Counts the strip's paints, so a round ends when its last repaint has happened.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

QStringList gPhotos;

void BM_BannerShowIndex_SixNeighbours(benchmark::State &state)
{
    NullHost host;
    host.list.Assign(gPhotos, 3);
    TfrmViewBanner banner(&host);
    banner.resize(931, 50);
    banner.show();
    PaintCounter counter;
    banner.ImageBanner->installEventFilter(&counter);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        banner.ResetDrawnIndex();
        const int before = counter.paints;
        banner.BannerShowIndex(3);
        // Poll gently: a spinning window thread would take a core from the drawing threads.
        while (BannerBusy() || counter.paints == before) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    host.list.Clear();
}

void BM_SixReducedDecodes(benchmark::State &state)
{
    Bitmap thumb;
    for (auto _ : state) {
        for (int i : {0, 1, 2, 4, 5, 6}) {
            int fi = 0, fc = 0, w = 0, h = 0;
            if (!OstraLoadImgFileByWH(thumb, gPhotos[i], 28, 28, fi, fc, w, h))
                state.SkipWithError("decode failed");
        }
        benchmark::DoNotOptimize(thumb.Bits());
    }
}

BENCHMARK(BM_BannerShowIndex_SixNeighbours)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_SixReducedDecodes)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

class MedianReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians; // name -> ms
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.aggregate_name == "median") medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    gPhotos = BigPhotos();
    if (gPhotos.isEmpty()) {
        std::printf("bench_banner: no photos (see the comment at the top); skipped\n");
        return 0;
    }
    if (!LoadOstraImageDllFrom(QCoreApplication::applicationDirPath() + "/../bin/OstraImage.so", nullptr) &&
        !LoadOstraImageDll(nullptr)) {
        std::printf("bench_banner: codec library not loaded (%s); skipped\n",
                    qPrintable(OstraImageDllError()));
        return 0;
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double strip = reporter.medians["BM_BannerShowIndex_SixNeighbours"];
    const double decodes = reporter.medians["BM_SixReducedDecodes"];
    if (strip > 0 && decodes > 0)
        std::printf("strip of six 24 MP neighbours: median %.1f ms; six reduced decodes: %.1f ms; "
                    "ratio %.2f\n", strip, decodes, strip / decodes);
    FreeOstraImageDll();
    benchmark::Shutdown();
    return 0;
}
