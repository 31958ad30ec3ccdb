// The main window's picture road, timed offscreen against the codec alone:
//  - Open: TfmView opening a 24 MP JPEG (not in its list) until the picture is on screen, beside
//    the codec's reduced decode of the same file to the same screen size; ratio, aim <= 1.3.
//  - OpenHugeFolder: the same open in a folder of 100 000 entries against a folder of one
//    picture; ratio, aim <= 1.2 (the picture does not wait for its folder's list).
//  - StepNext: the next picture in a folder of 24 MP JPEGs, from the command to the picture on
//    screen, beside the reduced decode; ratio.
// Medians of several rounds are reported as counters. The photos are desktop backgrounds
// enlarged to 6000 x 4000 once per machine (kept in /tmp); without them, or without the codec
// library, the benchmark says so and does nothing.
//   apt-get download mate-backgrounds && dpkg -x mate-backgrounds_*.deb /tmp/mate-bg
#include "banner/uViewBanner.h"
#include "codec/uOstraLoadImageDll.h"
#include "common/AppGlobals.h"
#include "viewer/view/ImageCC.h"
#include "viewer/window/uView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace ostra;

namespace {

const char *const kPhotoRoots[] = {"/tmp/mate-bg/usr/share/backgrounds", "/usr/share/backgrounds"};
const QString kCache = QDir::tempPath() + "/ostra-bench-open";
constexpr int kRounds = 9;

QStringList SourcePhotos()
{
    QStringList sources;
    for (const char *root : kPhotoRoots) {
        QDirIterator it(QString::fromUtf8(root), {"*.jpg", "*.jpeg"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) sources << it.next();
    }
    sources.sort();
    return sources;
}

// A 24 MP JPEG made from photo i at `target`; false without photos.
bool MakeBigPhoto(int i, const QString &target)
{
    if (QFileInfo::exists(target)) return true;
    const QStringList sources = SourcePhotos();
    if (sources.isEmpty()) return false;
    QImage img = QImageReader(sources[i % sources.size()]).read();
    if (img.isNull()) return false;
    img = img.scaled(6000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QDir().mkpath(QFileInfo(target).absolutePath());
    return img.save(target, "JPEG", 90);
}

// Folders: one/ (a single photo), other/ (another single photo), huge/ (the photo among 99 999
// other entries), step/ (five photos). Built once and kept.
bool PrepareFolders()
{
    if (!MakeBigPhoto(0, kCache + "/one/photo.jpg") || !MakeBigPhoto(1, kCache + "/other/photo.jpg")) return false;
    for (int i = 0; i < 5; ++i)
        if (!MakeBigPhoto(i, kCache + QString("/step/p%1.jpg").arg(i))) return false;
    const QString huge = kCache + "/huge/";
    if (!QFileInfo::exists(huge + "m50000.jpg")) {
        QDir().mkpath(huge);
        QFile::remove(huge + "m50000.jpg");
        // Empty picture names: they are listed like pictures, so the list is as long as it can be.
        for (int i = 0; i < 100000; ++i) {
            if (i == 50000) continue;
            const QByteArray name = QString(huge + "e%1.jpg").arg(i, 6, 10, QChar('0')).toUtf8();
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0) ::close(fd);
        }
        QFile::copy(kCache + "/one/photo.jpg", huge + "m50000.jpg");
    }
    return true;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

bool WaitUntil(const std::function<bool()> &done, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// One window for all rounds, as the program has.
class Viewer {
public:
    Viewer()
    {
        view.resize(1280, 860);
        // Started on a picture, as from a file manager: without one the open dialog would come up.
        view.show();
        WaitUntil([this] { return view.Activated(); });
    }
    // Milliseconds from `command` to the next picture on screen. The window thread sleeps in
    // an event loop meanwhile, as in the program, instead of polling.
    double Time(const std::function<void()> &command)
    {
        WaitIdle();
        QEventLoop loop;
        const auto c = QObject::connect(&view, &TfmView::PictureShown, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        QElapsedTimer t;
        t.start();
        command();
        loop.exec();
        const double ms = t.nsecsElapsed() / 1e6;
        QObject::disconnect(c);
        WaitIdle();
        return ms;
    }
    void WaitIdle()
    {
        WaitUntil([this] {
            QThread::msleep(1);
            return !view.Busy() && !BannerBusy();
        });
    }
    QSize ScreenPixels() const
    {
        const QScreen *s = view.screen();
        return s->size() * s->devicePixelRatio();
    }

    TfmView view;
};

Viewer *gViewer = nullptr;

double ReducedDecodeMs(const QString &file, QSize screen)
{
    Bitmap bmp;
    int fi = 0, fc = 0, w = 0, h = 0;
    QElapsedTimer t;
    t.start();
    OstraLoadImgFileByWH(bmp, file, screen.width(), screen.height(), fi, fc, w, h);
    return t.nsecsElapsed() / 1e6;
}

bool Ready(benchmark::State &state)
{
    if (!gViewer) {
        state.SkipWithError("no photos or no codec library (see the comment at the top)");
        return false;
    }
    return true;
}

void BM_Open(benchmark::State &state)
{
    if (!Ready(state)) return;
    Viewer &v = *gViewer;
    const QString a = kCache + "/one/photo.jpg", b = kCache + "/other/photo.jpg";
    for (auto _ : state) {
        std::vector<double> open, decode;
        for (int r = 0; r < kRounds; ++r) {
            const QString file = r % 2 ? a : b; // never in the list on show
            open.push_back(v.Time([&] { v.view.OpenPath(file, false); }));
            decode.push_back(ReducedDecodeMs(file, v.ScreenPixels()));
        }
        const double o = Median(open), d = Median(decode);
        state.SetIterationTime(o / 1000.0);
        state.counters["open_ms"] = o;
        state.counters["reduced_decode_ms"] = d;
        state.counters["ratio"] = o / d;
    }
}

void BM_OpenHugeFolder(benchmark::State &state)
{
    if (!Ready(state)) return;
    Viewer &v = *gViewer;
    const QString one = kCache + "/one/photo.jpg", huge = kCache + "/huge/m50000.jpg";
    for (auto _ : state) {
        std::vector<double> small, big;
        for (int r = 0; r < kRounds; ++r) {
            small.push_back(v.Time([&] { v.view.OpenPath(one, false); }));
            big.push_back(v.Time([&] { v.view.OpenPath(huge, false); }));
        }
        const double s = Median(small), h = Median(big);
        state.SetIterationTime(h / 1000.0);
        state.counters["one_ms"] = s;
        state.counters["huge_ms"] = h;
        state.counters["ratio"] = h / s;
    }
}

void BM_StepNext(benchmark::State &state)
{
    if (!Ready(state)) return;
    Viewer &v = *gViewer;
    v.view.NCycView->setChecked(true);
    v.Time([&] { v.view.OpenPath(kCache + "/step/p0.jpg", false); });
    for (auto _ : state) {
        std::vector<double> step, decode;
        for (int r = 0; r < kRounds; ++r) {
            step.push_back(v.Time([&] { v.view.Navigate(2); }));
            decode.push_back(ReducedDecodeMs(v.view.CurrentFile(), v.ScreenPixels()));
        }
        const double s = Median(step), d = Median(decode);
        state.SetIterationTime(s / 1000.0);
        state.counters["step_ms"] = s;
        state.counters["reduced_decode_ms"] = d;
        state.counters["ratio"] = s / d;
    }
}

BENCHMARK(BM_Open)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenHugeFolder)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepNext)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's settings and endpoint stay out of the user's own folders.
    QTemporaryDir sandbox;
    qputenv("XDG_CONFIG_HOME", (sandbox.path() + "/config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", sandbox.path().toUtf8());
    QApplication app(argc, argv);
    const bool codec = LoadOstraImageDllFrom(QCoreApplication::applicationDirPath() + "/../bin/OstraImage.so", nullptr)
                       || LoadOstraImageDll(nullptr);
    if (codec && PrepareFolders()) {
        Startup().StartFileName = kCache + "/step/p4.jpg";
        gViewer = new Viewer;
    }
    else std::fprintf(stderr, "bench_open: %s\n", codec ? "no photos" : "codec library not bound");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete gViewer;
    FreeOstraImageDll();
    return 0;
}
