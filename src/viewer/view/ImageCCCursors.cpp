/*
 * Maps cursor ids to QCursor objects. CursorById first looks in a process-wide map, which
 * RegisterCursor fills. Failing that, it builds one of the viewer's own cursors and stores it.
 * Those cursors are drawn in white on 32-pixel transparent pixmaps with the hot spot in the
 * centre. Unknown ids give the arrow cursor and aren't stored.
 */
#include "viewer/view/ImageCCCursors.h"

#include <QGuiApplication>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ostra {

namespace {

QMap<int, QCursor> &Registry()
{
    // Function-local static, built on the first call.
    static QMap<int, QCursor> map;
    return map;
}

constexpr int kSize = 32;

QPixmap Canvas()
{
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    return pm;
}

void Stroke(QPainter &p, const QPainterPath &path)
{
    p.setRenderHint(QPainter::Antialiasing);
    // A dark rim keeps the white shape visible on light and dark pictures alike.
    p.setPen(QPen(QColor(20, 20, 20), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(path);
}

// A round badge with a chevron pointing left (dir -1) or right (dir 1).
QCursor Chevron(int dir)
{
    QPixmap pm = Canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 230), 1.5));
    p.setBrush(QColor(20, 20, 20, 170));
    p.drawEllipse(QRectF(2.5, 2.5, 27, 27));
    QPainterPath chevron;
    const double c = 16, w = 5, h = 8;
    // The arms end at c - dir*w + dir*2 and the tip sits at c + dir*w. For dir 1 the arms are at x
    // 13 and the tip at 21; for dir -1, at 19 and 11.
    chevron.moveTo(c - dir * w + dir * 2, c - h);
    chevron.lineTo(c + dir * w, c);
    chevron.lineTo(c - dir * w + dir * 2, c + h);
    p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(chevron);
    p.end();
    // Hot spot at the pixmap's centre.
    return QCursor(pm, 16, 16);
}

// Four arrows around the centre: the picture can be dragged about.
QCursor MoveArrows()
{
    QPixmap pm = Canvas();
    QPainter p(&pm);
    QPainterPath path;
    const double c = 16;
    // One arrow pointing up, turned four times.
    QPolygonF up;
    up << QPointF(c, 2) << QPointF(c + 6, 9) << QPointF(c + 2.2, 9) << QPointF(c + 2.2, c - 2.2)
       << QPointF(c - 2.2, c - 2.2) << QPointF(c - 2.2, 9) << QPointF(c - 6, 9);
    for (int k = 0; k < 4; ++k) {
        QTransform t;
        t.translate(c, c).rotate(90 * k).translate(-c, -c);
        path.addPolygon(t.map(up));
        path.closeSubpath();
    }
    // simplified() joins the four arrow polygons into one path before it is stroked.
    path.setFillRule(Qt::WindingFill);
    Stroke(p, path.simplified());
    p.end();
    return QCursor(pm, 16, 16);
}

} // namespace

void RegisterCursor(int id, const QCursor &cursor) { Registry().insert(id, cursor); }

QCursor CursorById(int id)
{
    auto &map = Registry();
    const auto it = map.constFind(id);
    if (it != map.constEnd()) return *it;
    QCursor made;
    switch (id) {
    case crHandPoint: made = QCursor(Qt::PointingHandCursor); break;
    case crPrev: made = Chevron(-1); break;
    case crNext: made = Chevron(1); break;
    case crHandMove: made = MoveArrows(); break;
    // The arrow is returned without being stored, so crDefault and any unknown id stay out of the
    // map.
    default: return QCursor(Qt::ArrowCursor);
    }
    map.insert(id, made);
    return made;
}

} // namespace ostra
