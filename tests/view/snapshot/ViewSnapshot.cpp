// Renders a photo in the view control under every view style and several zoom steps, and
// writes each screen as a PNG: view_snapshot <photo> <output folder> [width height].
#include "viewer/view/ImageCC.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <cstdio>

using namespace ostra;

int main(int argc, char **argv)
{
    // The platform plugin is chosen when QApplication is constructed, so the offscreen default
    // must be set before it. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: view_snapshot <photo> <output folder> [width height]\n");
        return 2;
    }
    // QImage reports an unreadable or unsupported file as a null image.
    const QImage photo(QString::fromLocal8Bit(argv[1]));
    if (photo.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    // Width and height are taken only when both are given, otherwise 1000 x 700 is used. atoi
    // turns a non-number into 0.
    const int w = argc >= 5 ? atoi(argv[3]) : 1000, h = argc >= 5 ? atoi(argv[4]) : 700;

    TImageCC view;
    view.resize(w, h);
    view.show();
    view.SetPicture(Bitmap::FromQImage(photo));
    auto save = [&](const QString &name) {
        // Pending resize and paint events are processed first, so the grab shows the current
        // state.
        app.processEvents();
        const QString file = out + "/" + name + ".png";
        view.grab().save(file);
        std::printf("%s  zoom %.3f  shown %d%%\n", qPrintable(file), view.Zoom(), view.GetZoomInfo().Percent);
    };
    // Indexed by the style value from 0 to ccvsPicSize, so the order must follow the enum.
    const char *styles[] = {"0-free", "1-best", "2-fitscreen", "3-fitwidth", "4-fitheight",
                            "5-stretch", "6-fitmaxwidth", "7-fitmaxheight", "8-picsize"};
    for (int s = 0; s <= ccvsPicSize; ++s) {
        // The offsets are reset so that each style starts from the top-left rather than from the
        // previous style's scroll.
        view.SetOffsX(0);
        view.SetOffsY(0);
        view.SetViewStyle(static_cast<TImageCCViewStyle>(s));
        save(QString("style-%1").arg(styles[s]));
    }
    // The zoom-in and zoom-out runs start from best fit.
    view.SetViewStyle(ccvsBest);
    for (int i = 0; i < 12; ++i) {
        view.ZoomIn();
        save(QString("zoomin-%1-%2").arg(i, 2, 10, QChar('0')).arg(view.GetZoomInfo().Percent));
    }
    for (int i = 0; i < 16; ++i) {
        view.ZoomOut();
        save(QString("zoomout-%1-%2").arg(i, 2, 10, QChar('0')).arg(view.GetZoomInfo().Percent));
    }
    // Drag a zoomed view towards its bottom-right corner.
    view.SetViewStyle(ccvsFree);
    view.SetZoom(0.8);
    auto send = [&](QEvent::Type t, QPoint p, Qt::MouseButtons b) {
        // Press and release name the left button as the changing one, and moves name none. The
        // buttons argument carries what is held.
        QMouseEvent e(t, QPointF(p), QPointF(view.mapToGlobal(p)), t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, b,
                      Qt::NoModifier);
        QApplication::sendEvent(&view, &e);
    };
    send(QEvent::MouseButtonPress, {w / 2, h / 2}, Qt::LeftButton);
    // Dragging far up and left clamps the offsets at their maximum, which shows the picture's
    // bottom-right corner.
    send(QEvent::MouseMove, {-20000, -20000}, Qt::LeftButton);
    // Release with no buttons left held ends the drag.
    send(QEvent::MouseButtonRelease, {-20000, -20000}, Qt::NoButton);
    save("drag-80-bottom-right");
    return 0;
}
