// Renders the banner around one picture of a folder, the way the main window shows it, and the
// glyph strips at 1x and 2x, into PNG files.
//   banner_preview <folder> <out-prefix> [index] [width]
// Writes <out-prefix>-banner.png (the window's lower part), <out-prefix>-zoom.png (the banner
// enlarged four times, nearest sample) and <out-prefix>-glyphs-{1,2}x.png.
#include "banner/BannerArt.h"
#include "banner/BannerStillHost.h"
#include "banner/uViewBanner.h"
#include "codec/uOstraLoadImageDll.h"
#include "common/AppGlobals.h"
#include "common/uQuellMirelLib.h"

#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cstdio>
#include <thread>

using namespace ostra;

namespace {

using PreviewHost = TStillBannerHost;

// The picture area above the banner: the view's picture fitted on the dark background.
class ViewArea : public QWidget {
public:
    // Keeps only a reference, so the bitmap must outlive the widget; each repaint reads whatever
    // the bitmap holds at that moment.
    explicit ViewArea(const Bitmap &b) : bmp(b) {}
    const Bitmap &bmp;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x1b, 0x1c, 0x1e));
        const QImage img = bmp.AsQImage();
        if (img.isNull()) return;
        // Fits the picture inside a 10-pixel margin on every side, keeping its aspect ratio. For
        // example, a 1600x1200 picture in a 931x300 area fits into 911x280, becomes 373x280 and is
        // centred.
        const QSize s = img.size().scaled(size() - QSize(20, 20), Qt::KeepAspectRatio);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s), img);
    }
};

void SaveGlyphs(const QString &path, int scale)
{
    // Gives each glyph kind one row 46 pixels high (times the scale), with its strip placed 2
    // pixels in from the left and top of the row.
    const int rows = BannerGlyphKinds;
    QImage sheet(170 * scale, rows * 46 * scale, QImage::Format_RGB32);
    sheet.fill(QColor(0x25, 0x27, 0x2b));
    QPainter p(&sheet);
    for (int g = 0; g < rows; ++g) {
        QImage strip = BannerGlyphStrip(static_cast<TBannerGlyph>(g), scale);
        // Resets the ratio so a strip made for scale 2 is drawn at its full pixel size instead of
        // being shrunk by its device pixel ratio.
        strip.setDevicePixelRatio(1);
        p.drawImage(QPoint(2 * scale, (g * 46 + 2) * scale), strip);
    }
    sheet.save(path);
}

} // namespace

int main(int argc, char **argv)
{
    // Falls back to the offscreen platform so the tool runs without a display, while still
    // honouring a platform the caller set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: banner_preview <folder> <out-prefix> [index] [width]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    // Defaults to picture index 3 and a window 931 pixels wide; an index out of range is clamped
    // further down.
    const int wanted = argc > 3 ? std::atoi(argv[3]) : 3;
    const int width = argc > 4 ? std::atoi(argv[4]) : 931;

    // Tries the codec library in the bin folder next to the tool's folder first, then the default
    // lookup, and stops only if both fail.
    if (!LoadOstraImageDllFrom(QCoreApplication::applicationDirPath() + "/../bin/OstraImage.so", nullptr) &&
        !LoadOstraImageDll(nullptr)) {
        std::fprintf(stderr, "codec library: %s\n", qPrintable(OstraImageDllError()));
        return 1;
    }

    PreviewHost host;
    QStringList names = QDir(folder).entryList(QDir::Files);
    // Numeric, case-insensitive ordering puts "img2" before "img10" and ignores letter case,
    // giving a natural file order.
    QCollator order;
    order.setNumericMode(true);
    order.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), order);
    for (const QString &n : names)
        if (IsImageFile(n)) host.list.Append(QDir(folder).filePath(n));
    if (host.list.IsEmpty()) {
        std::fprintf(stderr, "no pictures in %s\n", argv[1]);
        return 1;
    }
    // For example, asking for index 3 in a folder with 2 pictures shows index 1.
    const int index = std::clamp(wanted, 0, host.list.Count() - 1);
    host.list.SetIndex(index);

    int fi = 0, fc = 0, w = 0, h = 0;
    // Decodes into the host's view bitmap, bounded by the requested width and a height of 600. A
    // failure is reported, but the banner is still rendered.
    if (!OstraLoadImgFileByWH(host.view, host.list.At(index), width, 600, fi, fc, w, h))
        std::fprintf(stderr, "cannot decode %s\n", qPrintable(host.list.At(index)));

    QWidget window;
    window.resize(width, 360);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new ViewArea(host.view), 1);
    auto *banner = new TfrmViewBanner(&host);
    layout->addWidget(banner);
    window.show();
    QCoreApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    // Starts drawing the strip and pumps events until BannerBusy reports it is done; one more pass
    // then delivers events posted by the last step before the grab.
    banner->BannerShowIndex(index);
    while (BannerBusy()) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    std::printf("strip drawn in %lld ms around %d of %lld\n", static_cast<long long>(timer.elapsed()),
                index, static_cast<long long>(host.list.Count()));

    // Show the hot glyph of one button and the disabled delete button too.
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    // A synthetic enter event at (3,3) makes the next button paint its hot glyph in the grab.
    QApplication::sendEvent(banner->btnNext, &enter);
    window.grab().save(out + "-banner.png");
    const QImage b = banner->grab().toImage();
    // A nearest-sample 4x enlargement turns each pixel into a crisp 4x4 block for inspection.
    b.scaled(b.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(out + "-zoom.png");
    SaveGlyphs(out + "-glyphs-1x.png", 1);
    SaveGlyphs(out + "-glyphs-2x.png", 2);
    FreeOstraImageDll();
    return 0;
}
