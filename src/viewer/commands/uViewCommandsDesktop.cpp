// Wallpaper and the about box.
#include "viewer/commands/uViewCommands.h"
#include "OstraFormats.h"

#include "codec/uOstraLoadImageDll.h"
#include "codec/uQuellMirelLibBitmap.h"
#include "common/BuildKind.h"
#include "common/uQuellFileLib.h"
#include "common/uQuellMirelLib.h"
#include "viewer/view/ImageCC.h"
#include "viewer/window/uView.h"
#include "viewer/commands/uViewCommandsRules.h"

#include <QGuiApplication>
#include <QScreen>
#include <mutex>

namespace ostra {

QString TViewCommands::WallpaperFileName() { return GetCacheFolder() + QStringLiteral("OstraWallPaper.bmp"); }

Bitmap TViewCommands::WallpaperBitmap(const Bitmap &picture, QSize screen, int style)
{
    Bitmap wallpaper;
    {
        // The copy is made under the picture's canvas lock, so that nothing can write the canvas
        // while it is being copied.
        std::lock_guard lock(picture.CanvasLock());
        wallpaper = picture;
    }
    const QSize size = WallpaperSize(screen, QSize(picture.Width(), picture.Height()), style);
    // A 0 x 0 result, meaning no usable size, and a size equal to the picture's both leave the
    // copy unscaled.
    if (!size.isEmpty() && size != QSize(picture.Width(), picture.Height())) ResizeBitmap(wallpaper, size.width(), size.height());
    return wallpaper;
}

void TViewCommands::MenuClickSetWallPaper(int tag)
{
    // During a load the bitmap on show is not yet the picture to use.
    if (Loading()) return;
    // The double modulo keeps negative tags in range: tag -1 gives -1 % 3 = -1, then (-1 + 3) % 3
    // = 2, which is stretch.
    const int style = ((tag % 3) + 3) % 3;
    try {
        if (PlainBitmapShown()) {
            const QScreen *screen = view_.screen() ? view_.screen() : QGuiApplication::primaryScreen();
            if (!screen) return;
            // Scaled to device pixels, so a 1920x1080 screen at ratio 1.5 gives 2880x1620.
            const QSize size = screen->size() * screen->devicePixelRatio();
            const Bitmap wallpaper = WallpaperBitmap(view_.ImageCC1->PictureBitmap(), size, style);
            const QString file = WallpaperFileName();
            // Nothing is set when the bitmap is empty or cannot be written to the cache file.
            if (wallpaper.Empty() || !OstraSaveImgFile(wallpaper, file, 0, QString())) return;
            SetDesktopWallpaper(file, style);
        } else if (GetImageFormat(view_.CurrentFile()) == imfGif) {
            SetDesktopWallpaper(view_.CurrentFile(), style);
        }
    } catch (...) {
        // A wallpaper that cannot be set changes nothing and says nothing.
    }
}

void TViewCommands::MenuAboutClick()
{
    // The version is read from the running executable through /proc/self/exe.
    QString text = AboutText(GetFileVersionText(QStringLiteral("/proc/self/exe")));
    if (IsDevelopmentBuild()) text += QStringLiteral("\r\n") + BuildKindText();
    ShowInfo(text);
}

} // namespace ostra
