/*
 * Paints the banner's artwork in code: four-state glyph strips, the strip background, the
 * thumbnail placeholders and the slot strip picture. BannerGlyphStrip places states 0 to 3 side by
 * side and clips each to its cell. It sends previous and next to NavGlyph and the rest to
 * ToolGlyph, which call the small icon painters in cell coordinates. Every background row colour
 * comes from BackgroundRow, so the pieces line up. Glyph canvases scale through a device pixel
 * ratio, while placeholders and the strip picture are drawn at one scale.
 */
#include "banner/BannerArt.h"

#include "banner/BannerSlots.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>

namespace ostra {

namespace {

// The dark look: a cool charcoal with a bright top edge, and a warm accent for the current slot.
const QColor kGlyphNormal(0xc9, 0xcd, 0xd2);
const QColor kGlyphHot(0xff, 0xff, 0xff);
const QColor kGlyphPressed(0xe4, 0xe6, 0xe9);
const QColor kGlyphDisabled(0x55, 0x59, 0x5f);
const QColor kAccent(0xd9, 0xa4, 0x41);
const QColor kWell(0x15, 0x17, 0x1a);
const QColor kWellEdge(0x0b, 0x0c, 0x0e);

// These are cell sizes in logical pixels. Every icon painter's coordinates assume a 34×30 cell,
// and the chevron assumes a 41×42 one.
constexpr int kToolW = 34, kToolH = 30; // toolbar glyph
constexpr int kNavW = 41, kNavH = 42;   // previous / next glyph
constexpr int kBgHeight = 50;

// Colour of row y of the 50-pixel strip background; shared by both backgrounds and the strip
// picture so they meet without a seam.
QColor BackgroundRow(int y)
{
    // Row 0 is a dark line and row 1 a bright edge. Rows from 2 onward blend top into bottom, and
    // rows past 49 clamp to bottom.
    if (y <= 0) return QColor(0x0e, 0x0f, 0x11);
    if (y == 1) return QColor(0x44, 0x48, 0x4e);
    const QColor top(0x2f, 0x32, 0x37), bottom(0x1c, 0x1e, 0x21);
    // For example, y = 25 gives f = 23/47 ≈ 0.49, and red becomes 47 + (28 − 47)·0.49 + 0.5 ≈
    // 38.2, truncated to 38. y = 49 gives f = 1, which is pure bottom.
    const double f = std::min(1.0, (y - 2) / double(kBgHeight - 3));
    auto mix = [f](int a, int b) { return static_cast<int>(a + (b - a) * f + 0.5); };
    return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()),
                  mix(top.blue(), bottom.blue()));
}

QImage NewCanvas(int w, int h, int scale, bool alpha)
{
    // The image holds scale times the pixels, but the device pixel ratio lets painters keep
    // logical coordinates, so one drawing serves every scale.
    QImage img(w * scale, h * scale, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    img.fill(alpha ? Qt::transparent : Qt::black);
    img.setDevicePixelRatio(scale);
    return img;
}

// Round caps are the default. Callers pass FlatCap or SquareCap where a stroke must end exactly at
// its coordinates.
QPen Stroke(const QColor &c, double width, Qt::PenCapStyle cap = Qt::RoundCap)
{
    return QPen(c, width, Qt::SolidLine, cap, Qt::RoundJoin);
}

void Magnifier(QPainter &p, const QColor &c, bool plus)
{
    p.setPen(Stroke(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(15, 14), 6, 6);
    p.setPen(Stroke(c, 3));
    // The handle starts just outside the ring, on its lower-right diagonal, and runs to (24,23).
    p.drawLine(QPointF(19.8, 18.8), QPointF(24, 23));
    // Flat caps keep the bar exactly 6 pixels long, and the plus bar crosses it at the lens
    // centre.
    p.setPen(Stroke(c, 2, Qt::FlatCap));
    p.drawLine(QPointF(12, 14), QPointF(18, 14));
    if (plus) p.drawLine(QPointF(15, 11), QPointF(15, 17));
}

void FitIcon(QPainter &p, const QColor &c)
{
    p.setPen(Stroke(c, 2, Qt::SquareCap));
    p.setBrush(Qt::NoBrush);
    // Corner brackets of the window, the picture filling it.
    const double l = 8, t = 7, r = 26, b = 23, arm = 4;
    p.drawLine(QPointF(l, t), QPointF(l + arm, t));
    p.drawLine(QPointF(l, t), QPointF(l, t + arm));
    p.drawLine(QPointF(r, t), QPointF(r - arm, t));
    p.drawLine(QPointF(r, t), QPointF(r, t + arm));
    p.drawLine(QPointF(l, b), QPointF(l + arm, b));
    p.drawLine(QPointF(l, b), QPointF(l, b - arm));
    p.drawLine(QPointF(r, b), QPointF(r - arm, b));
    p.drawLine(QPointF(r, b), QPointF(r, b - arm));
    // The inner rectangle is filled, not stroked, so it reads as a solid block inside the
    // brackets.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(12, 11, 10, 8), 1.5, 1.5);
}

void OneToOneIcon(QPainter &p, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Two upright bars and two square dots between them are drawn as fills. The slanted strokes
    // after them sit at the bars' upper-left ends.
    p.drawRect(QRectF(11, 9, 2, 12));
    p.drawRect(QRectF(21, 9, 2, 12));
    p.drawRect(QRectF(16, 12, 2, 2));
    p.drawRect(QRectF(16, 17, 2, 2));
    p.setPen(Stroke(c, 1.8));
    p.drawLine(QPointF(9.5, 11.5), QPointF(12, 9.5));
    p.drawLine(QPointF(19.5, 11.5), QPointF(22, 9.5));
}

void SlideIcon(QPainter &p, const QColor &c)
{
    p.setPen(Stroke(c, 2, Qt::SquareCap));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(9, 7, 16, 12), 1.5, 1.5);
    p.setPen(Stroke(c, 2, Qt::FlatCap));
    p.drawLine(QPointF(17, 19), QPointF(17, 22));
    p.setPen(Stroke(c, 2));
    p.drawLine(QPointF(13, 23), QPointF(21, 23));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPainterPath play;
    play.moveTo(15, 10);
    play.lineTo(15, 16);
    play.lineTo(20, 13);
    play.closeSubpath();
    p.drawPath(play);
}

// Counter-clockwise arrow; the clockwise one is its mirror image.
void RotateIcon(QPainter &p, const QColor &c, bool clockwise)
{
    p.save();
    if (clockwise) {
        // Translating by the cell width and then flipping x maps x to 34 − x, which mirrors about
        // the cell's centre. The restore at the end undoes it for the caller.
        p.translate(kToolW, 0);
        p.scale(-1, 1);
    }
    const QPointF centre(17, 15.5);
    const double r = 6.5;
    p.setPen(Stroke(c, 2, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    // From the top, clockwise round to the left; the gap is the upper left quarter.
    p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 90 * 16, -270 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPainterPath head;
    // The arrowhead is a triangle whose point faces left. It is centred on the arc's end at the
    // top of the circle.
    head.moveTo(centre.x() - 4, centre.y() - r);
    head.lineTo(centre.x() + 0.8, centre.y() - r - 4);
    head.lineTo(centre.x() + 0.8, centre.y() - r + 4);
    head.closeSubpath();
    p.drawPath(head);
    p.restore();
}

void TrashIcon(QPainter &p, const QColor &c)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(Stroke(c, 2));
    p.drawLine(QPointF(10, 10), QPointF(24, 10));
    p.setPen(Stroke(c, 1.6));
    QPainterPath handle;
    handle.moveTo(14.5, 9);
    handle.lineTo(14.5, 7);
    handle.lineTo(19.5, 7);
    handle.lineTo(19.5, 9);
    p.drawPath(handle);
    p.setPen(Stroke(c, 2));
    QPainterPath body;
    body.moveTo(11.8, 12.5);
    body.lineTo(13, 24);
    body.lineTo(21, 24);
    body.lineTo(22.2, 12.5);
    p.drawPath(body);
    p.setPen(Stroke(c, 1.4));
    p.drawLine(QPointF(15.6, 14.5), QPointF(15.9, 21.5));
    p.drawLine(QPointF(18.4, 14.5), QPointF(18.1, 21.5));
}

void MenuIcon(QPainter &p, const QColor &c)
{
    p.setPen(Stroke(c, 2));
    p.drawLine(QPointF(10, 10), QPointF(24, 10));
    p.drawLine(QPointF(10, 15), QPointF(24, 15));
    p.drawLine(QPointF(10, 20), QPointF(24, 20));
}

void ToolIcon(QPainter &p, TBannerGlyph glyph, const QColor &c)
{
    // Prev and Next draw nothing here, because BannerGlyphStrip sends them to NavGlyph instead.
    switch (glyph) {
    case TBannerGlyph::ZoomIn: Magnifier(p, c, true); break;
    case TBannerGlyph::ZoomOut: Magnifier(p, c, false); break;
    case TBannerGlyph::FitSize: FitIcon(p, c); break;
    case TBannerGlyph::OriSize: OneToOneIcon(p, c); break;
    case TBannerGlyph::Slide: SlideIcon(p, c); break;
    case TBannerGlyph::RotateLeft: RotateIcon(p, c, false); break;
    case TBannerGlyph::RotateRight: RotateIcon(p, c, true); break;
    case TBannerGlyph::Del: TrashIcon(p, c); break;
    case TBannerGlyph::Menu: MenuIcon(p, c); break;
    case TBannerGlyph::Prev:
    case TBannerGlyph::Next: break;
    }
}

void ToolGlyph(QPainter &p, TBannerGlyph glyph, int state)
{
    // state 0 is normal, 1 is hot with a light plate, 2 is pressed with a dark plate, and 3 is
    // disabled with a dim icon and no plate. Any other value draws like 0.
    const QRectF plate(2.5, 2.5, kToolW - 5, kToolH - 5);
    QColor icon = kGlyphNormal;
    if (state == 1) {
        p.setPen(QPen(QColor(255, 255, 255, 46), 1));
        p.setBrush(QColor(255, 255, 255, 28));
        p.drawRoundedRect(plate, 4, 4);
        icon = kGlyphHot;
    } else if (state == 2) {
        p.setPen(QPen(QColor(0, 0, 0, 120), 1));
        p.setBrush(QColor(0, 0, 0, 80));
        p.drawRoundedRect(plate, 4, 4);
        icon = kGlyphPressed;
        // The 1-pixel shift lasts only for this cell, because BannerGlyphStrip saves and restores
        // the painter around each state.
        p.translate(0, 1);
    } else if (state == 3) {
        icon = kGlyphDisabled;
    }
    ToolIcon(p, glyph, icon);
}

void NavGlyph(QPainter &p, bool next, int state)
{
    // The circle of radius 17 is centred at (20.5, 21), leaving a small margin inside the 41×42
    // cell.
    const QPointF centre(kNavW / 2.0, kNavH / 2.0);
    const double r = 17;
    QColor fill(255, 255, 255, 14), edge(255, 255, 255, 38), icon = kGlyphNormal;
    if (state == 1) {
        fill = QColor(255, 255, 255, 38);
        edge = QColor(255, 255, 255, 72);
        icon = kGlyphHot;
    } else if (state == 2) {
        fill = QColor(0, 0, 0, 80);
        edge = QColor(0, 0, 0, 120);
        icon = kGlyphPressed;
    } else if (state == 3) {
        fill = Qt::transparent;
        edge = QColor(255, 255, 255, 18);
        icon = kGlyphDisabled;
    }
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    p.drawEllipse(centre, r, r);
    // The shift comes after the circle is drawn, so pressing moves only the chevron.
    if (state == 2) p.translate(0, 1);
    // The chevron is drawn pointing left, and next mirrors it about the cell centre in the same
    // way as RotateIcon.
    if (next) {
        p.translate(kNavW, 0);
        p.scale(-1, 1);
    }
    p.setPen(Stroke(icon, 3));
    p.setBrush(Qt::NoBrush);
    QPainterPath chevron;
    chevron.moveTo(23.5, 13.5);
    chevron.lineTo(16, 21);
    chevron.lineTo(23.5, 28.5);
    p.drawPath(chevron);
}

QImage Background(int scale, int width)
{
    // The canvas is opaque, and one full-width fill per row gives the vertical gradient.
    QImage img = NewCanvas(width, kBgHeight, scale, false);
    QPainter p(&img);
    for (int y = 0; y < kBgHeight; ++y) p.fillRect(QRect(0, y, width, 1), BackgroundRow(y));
    return img;
}

QImage Placeholder(bool flash)
{
    // The placeholder has a fixed pixel size with no device pixel ratio. The half-pixel offsets
    // centre the 1-pixel lines on pixels, so antialiasing keeps them sharp.
    QImage img(BannerThumbSize, BannerThumbSize, QImage::Format_RGB32);
    img.fill(QColor(0x24, 0x27, 0x2b));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x3a, 0x3e, 0x44), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, 27, 27));
    if (!flash) {
        const QColor c(0x6f, 0x75, 0x7d);
        p.setPen(QPen(c, 1));
        p.drawRoundedRect(QRectF(5.5, 7.5, 17, 13), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        QPainterPath hills;
        hills.moveTo(7, 19);
        hills.lineTo(11.5, 13.5);
        hills.lineTo(14.5, 16.5);
        hills.lineTo(17.5, 12.5);
        hills.lineTo(21, 19);
        hills.closeSubpath();
        p.drawPath(hills);
        p.drawEllipse(QPointF(10, 11), 1.5, 1.5);
    } else {
        p.setPen(QPen(QColor(0xb0, 0x8a, 0x4a), 1));
        p.drawRoundedRect(QRectF(5.5, 6.5, 17, 15), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xb0, 0x8a, 0x4a));
        // Four pairs of small marks are placed 3.8 pixels apart along the inner top and bottom
        // edges. The accent triangle is drawn over the centre afterwards.
        for (int i = 0; i < 4; ++i) {
            p.drawRect(QRectF(7.5 + i * 3.8, 8, 1.6, 1.4));
            p.drawRect(QRectF(7.5 + i * 3.8, 18.6, 1.6, 1.4));
        }
        p.setBrush(kAccent);
        QPainterPath play;
        play.moveTo(12, 11);
        play.lineTo(12, 17);
        play.lineTo(17, 14);
        play.closeSubpath();
        p.drawPath(play);
    }
    return img;
}

} // namespace

QImage BannerGlyphStrip(TBannerGlyph glyph, int scale)
{
    const bool nav = glyph == TBannerGlyph::Prev || glyph == TBannerGlyph::Next;
    const int w = nav ? kNavW : kToolW, h = nav ? kNavH : kToolH;
    // The strip is four cells wide, and state k occupies x from k·w to (k+1)·w in logical pixels.
    QImage img = NewCanvas(w * 4, h, scale, true);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int state = 0; state < 4; ++state) {
        p.save();
        // The clip stops a plate or stroke from spilling into the neighbouring state. The
        // translate gives the painters cell coordinates, and the restore undoes this along with
        // any mirroring they add.
        p.setClipRect(QRect(state * w, 0, w, h));
        p.translate(state * w, 0);
        if (nav) NavGlyph(p, glyph == TBannerGlyph::Next, state);
        else ToolGlyph(p, glyph, state);
        p.restore();
    }
    return img;
}

QImage BannerBackground1(int scale) { return Background(scale, 8); }

QImage BannerBackground2(int scale) { return Background(scale, 8); }

QImage BannerEmptyPlaceholder() { return Placeholder(false); }

QImage BannerFlashPlaceholder() { return Placeholder(true); }

QImage BannerStripPicture()
{
    // No initial fill is needed, because the row fills below cover every pixel of the RGB32 image.
    QImage img(BannerStripWidth, BannerStripHeight, QImage::Format_RGB32);
    QPainter p(&img);
    // The strip sits 3 pixels below the top of its panel.
    for (int y = 0; y < BannerStripHeight; ++y)
        p.fillRect(QRect(0, y, BannerStripWidth, 1), BackgroundRow(y + 3));
    for (int k = 0; k < BannerSlotCount; ++k) {
        const QRect r = BannerSlotRect(k);
        // The current slot gets a 2-pixel accent frame and the others a 1-pixel dark edge. The
        // well fill that follows covers the frame's inside and leaves only its border.
        if (k == BannerCurrentSlot) p.fillRect(r.adjusted(-2, -2, 2, 2), kAccent);
        else p.fillRect(r.adjusted(-1, -1, 1, 1), kWellEdge);
        p.fillRect(r, kWell);
    }
    return img;
}

} // namespace ostra
