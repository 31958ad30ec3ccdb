// Renders the properties panel beside a photo, the way the main window places it, into a PNG for
// looking at by eye. The photo gets camera EXIF with a GPS position written into a copy first.
//   exifpanel_snapshot <OstraImage.so> <out.png> [photo.jpg]
#include "ExifFixtures.h"
#include "codec/uOstraLoadImageDll.h"
#include "viewer/exif/uViewExifPanel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Exit code 2 means wrong arguments, and 1 means the library, the photo or the saved image
    // failed, so a calling script can tell these apart.
    if (argc < 3) {
        std::fprintf(stderr, "usage: exifpanel_snapshot <OstraImage.so> <out.png> [photo.jpg]\n");
        return 2;
    }
    // The image library is loaded from the path in argv[1], and OstraImageDllError supplies the
    // message when that fails; FreeOstraImageDll at the end pairs with this load.
    if (!ostra::LoadOstraImageDllFrom(QString::fromLocal8Bit(argv[1]), nullptr)) {
        std::fprintf(stderr, "%s\n", qPrintable(ostra::OstraImageDllError()));
        return 1;
    }
    QTemporaryDir dir;
    // The photo is always a file inside the temporary directory, so a photo given in argv[3] is
    // never changed, and the copy is removed along with dir.
    const QString photo = dir.filePath(QStringLiteral("外滩夜景.jpg"));
    bool ok;
    // With a photo argument, a copy of it gets the camera EXIF added; without one, a 1600 x 1200
    // JPEG is made with the same description and 'N'/'E' references.
    if (argc > 3)
        ok = QFile::copy(QString::fromLocal8Bit(argv[3]), photo) &&
             ostra::test::AddCameraExif(photo, "Shanghai, view=river", 'N', 'E');
    else
        ok = ostra::test::WriteJpegWithExif(photo, 1600, 1200, "Shanghai, view=river", 'N', 'E');
    if (!ok) {
        std::fprintf(stderr, "could not prepare the photo\n");
        return 1;
    }
    QImageReader reader(photo);
    // The stored size is read from the reader before read(), and it is what ShownPicture reports
    // to the panel, not the size of the scaled pixmap.
    const QSize stored = reader.size();
    const QImage image = reader.read();

    QWidget window;
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    pal.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    pal.setColor(QPalette::WindowText, QColor(0xdd, 0xdd, 0xdd));
    pal.setColor(QPalette::Text, QColor(0xdd, 0xdd, 0xdd));
    window.setPalette(pal);
    window.setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *picture = new QLabel(&window);
    picture->setAlignment(Qt::AlignCenter);
    // The scaled image fits 686 x 540 and keeps its proportions: the generated 1600 x 1200 photo
    // becomes 686 x 514, because 540 * 1600 / 1200 = 720 would be too wide.
    picture->setPixmap(QPixmap::fromImage(image.scaled(686, 540, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    layout->addWidget(picture, 1);
    auto *panel = new ostra::TExifPanel(&window);
    // The lambda captures photo and stored by reference, and both live until main returns.
    panel->ShownPicture = [&] { return ostra::TShownPicture{photo, stored.width(), stored.height()}; };
    layout->addWidget(panel);
    window.resize(931, 570);
    window.show();
    // The panel is filled after show(), and processEvents lets the pending layout and paint events
    // run before the window is grabbed.
    panel->NotebookPropertyPageChanged();
    QApplication::processEvents();

    // The format comes from the extension of argv[2], and the library is freed whether or not the
    // save succeeds.
    const bool saved = window.grab().save(QString::fromLocal8Bit(argv[2]));
    ostra::FreeOstraImageDll();
    return saved ? 0 : 1;
}
