/*
 * Draws one of the Flash frame's glyphs in code and packs it into an icon at 1x and 2x pixel
 * ratio. Qt can then pick the copy that suits each screen.
 */
#include "FlashArt.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ostra {

QIcon FlashButtonIcon(int glyph)
{
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pm(16 * scale, 16 * scale);
        // At scale 2 the pixmap is 32 px wide, but drawing still uses 16-unit coordinates.
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3c, 0x46, 0x55));
        switch (glyph) {
        case fgMenu:
            for (int i = 0; i < 3; ++i) p.drawRoundedRect(QRectF(3, 3.5 + i * 3.5, 10, 2), 1, 1);
            break;
        case fgPlay: {
            QPainterPath tri;
            tri.moveTo(4.5, 2.5);
            tri.lineTo(13, 8);
            tri.lineTo(4.5, 13.5);
            tri.closeSubpath();
            p.drawPath(tri);
            break;
        }
        case fgPause:
            p.drawRect(QRectF(4, 3, 3, 10));
            p.drawRect(QRectF(9, 3, 3, 10));
            break;
        // Any other value, fgStop included, draws a square.
        default: p.drawRect(QRectF(3.5, 3.5, 9, 9)); break;
        }
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace ostra
