/*
 * Draws the viewer's navigation arrows and the counter plate as antialiased paths. PaintArrow is
 * shared: ArrowArtwork renders it into a transparent image at a given scale, and TArrowImage
 * paints it at its own width. TArrowImage keeps hover and press state, repaints on enter and
 * leave, and fires OnClick for a left click only. TInfoPlate paints a translucent pill and lets
 * mouse events pass through.
 */
#include "viewer/window/uViewArt.h"

#include "viewer/window/uViewTitle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace ostra {

namespace {

// All geometry scales with size. At 77 the disc radius is 30.8, the rim pen is 1.2 wide, and the
// chevron spans about ±6.5 across and ±12.3 high.
void PaintArrow(QPainter &p, int dir, bool hover, qreal size)
{
    p.setRenderHint(QPainter::Antialiasing);
    const qreal c = size / 2.0;
    const qreal radius = size * 0.40;
    p.setPen(QPen(QColor(255, 255, 255, hover ? 110 : 70), size / 77.0 * 1.2));
    p.setBrush(QColor(12, 12, 12, hover ? 170 : 120));
    p.drawEllipse(QPointF(c, c), radius, radius);

    QPainterPath chevron;
    const qreal w = size * 0.085, h = size * 0.16;
    // The chevron is nudged toward where it points; dir -1 mirrors every x offset.
    const qreal x = c + dir * size * 0.02;
    chevron.moveTo(x - dir * w, c - h);
    chevron.lineTo(x + dir * w, c);
    chevron.lineTo(x - dir * w, c + h);
    p.setPen(QPen(QColor(255, 255, 255, hover ? 255 : 225), size * 0.055, Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(chevron);
}

} // namespace

QImage ArrowArtwork(int dir, bool hover, qreal scale)
{
    // At scale 2 the image has twice kArrowSize pixels per side. The device pixel ratio set below
    // makes it lay out at kArrowSize logical pixels.
    const int px = qRound(kArrowSize * scale);
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    PaintArrow(p, dir, hover, px);
    p.end();
    image.setDevicePixelRatio(scale);
    return image;
}

TArrowImage::TArrowImage(int dir, QWidget *parent) : QWidget(parent), dir_(dir)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    resize(kArrowSize, kArrowSize);
}

void TArrowImage::paintEvent(QPaintEvent *)
{
    // Painted as paths at the device's own density, so the edges stay crisp on any screen.
    QPainter p(this);
    PaintArrow(p, dir_, hover_, width());
}

void TArrowImage::mousePressEvent(QMouseEvent *event)
{
    // Only a left press arms the click; any other button disarms it.
    pressed_ = event->button() == Qt::LeftButton;
}

void TArrowImage::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged out of the widget before release does not count as a click.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click && OnClick) OnClick(this);
}

void TArrowImage::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    hover_ = true;
    update();
}

void TArrowImage::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    hover_ = false;
    update();
    // OnMouseLeave runs after the hover state has been cleared and a repaint queued.
    if (OnMouseLeave) OnMouseLeave(this);
}

TInfoPlate::TInfoPlate(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Clicks fall through to the widget underneath the plate.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TInfoPlate::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1.0));
    p.setBrush(QColor(10, 10, 10, 165));
    // The half-pixel inset keeps the 1-pixel rim inside the widget. A radius of half the height
    // gives round ends.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, r.height() / 2.0, r.height() / 2.0);
}

} // namespace ostra
