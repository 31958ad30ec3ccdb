/*
 * Paints the frame player bar entirely with QPainter vector shapes: a rounded gradient body, a
 * translucent highlight over the hovered or dragged rectangle, grip dots, separators and four
 * button glyphs. Every position comes from PlayerHotRect, so the artwork and the hit testing in
 * the rules file share one set of rectangles. Button glyph `tag` sits in hot rectangle `tag + 1`.
 */
#include "viewer/frames/FramePlayerArt.h"

#include "viewer/frames/FramePlayerRules.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace ostra {

namespace {

// Fills a triangle with its tip at (tipX, cy) and a vertical base at baseX spanning cy ± half. A
// tip left of the base points left, and a tip right of it points right.
void Triangle(QPainter &p, double tipX, double baseX, double cy, double half)
{
    QPainterPath path;
    path.moveTo(tipX, cy);
    path.lineTo(baseX, cy - half);
    path.lineTo(baseX, cy + half);
    path.closeSubpath();
    p.drawPath(path);
}

// One button glyph centred in r: tag 0 |<, 1 <, 2 >, 3 >|.
void Glyph(QPainter &p, const QRectF &r, int tag)
{
    // Example: the first button's QRect is 23..40, so its centre is cx = 32 and cy = 10.5. The bar
    // spans x 27 to 28.8, and the triangle runs from its tip at 29.5 to its base at 36.5.
    const double cx = r.center().x(), cy = r.center().y(), half = 4.5;
    switch (tag) {
    case fsFirst:
        p.drawRect(QRectF(cx - 5, cy - half, 1.8, 2 * half));
        Triangle(p, cx - 2.5, cx + 4.5, cy, half);
        break;
    case fsPrev: Triangle(p, cx - 4, cx + 3.5, cy, half); break;
    case fsNext: Triangle(p, cx + 4, cx - 3.5, cy, half); break;
    // fsLast and any unknown tag both draw the "last" glyph.
    default:
        Triangle(p, cx + 2.5, cx - 4.5, cy, half);
        p.drawRect(QRectF(cx + 3.2, cy - half, 1.8, 2 * half));
        break;
    }
}

} // namespace

void PaintFramePlayerBar(QPainter &p, int hot, bool dragging)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    // The 0.5 inset puts the one-pixel outline on pixel centres, so it stays crisp.
    const QRectF body(0.5, 0.5, kPlayerBarWidth - 1.0, kPlayerBarHeight - 1.0);
    QLinearGradient fill(0, 0, 0, kPlayerBarHeight);
    fill.setColorAt(0, QColor(0x4a, 0x50, 0x5a));
    fill.setColorAt(1, QColor(0x22, 0x25, 0x2a));
    p.setPen(QPen(QColor(0x12, 0x14, 0x17), 1));
    p.setBrush(fill);
    p.drawRoundedRect(body, 4, 4);

    // Highlight of the part under the mouse.
    if (hot >= 0 || dragging) {
        // During a drag the handle stays highlighted, and more brightly (alpha 70 rather than 45),
        // whatever `hot` says.
        const QRect r = PlayerHotRect(dragging ? kPlayerDragHandle : hot);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, dragging ? 70 : 45));
        p.drawRoundedRect(QRectF(r).adjusted(1.5, 1.5, -0.5, -0.5), 3, 3);
    }

    // Grip dots of the drag handle.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc8, 0xcc, 0xd2));
    // Two columns by three rows of dots, centred at x 8.5 and 13.5 and at y 5.5, 10.5 and 15.5.
    for (int col = 0; col < 2; ++col)
        for (int row = 0; row < 3; ++row) p.drawEllipse(QPointF(8.5 + col * 5, 5.5 + row * 5), 1.2, 1.2);

    // Separators between the handle and each button.
    p.setPen(QPen(QColor(0, 0, 0, 110), 1));
    // Starting at 1 draws one line before each button. For the first button, x = 23 - 0.5 = 22.5,
    // which lands in the one-pixel gap after the handle.
    for (int i = 1; i < kPlayerHotRectCount; ++i) {
        const double x = PlayerHotRect(i).left() - 0.5;
        p.drawLine(QPointF(x, 4), QPointF(x, kPlayerBarHeight - 4));
    }

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf2, 0xf4, 0xf7));
    // Tag 0..3 is drawn in hot rectangle 1..4, matching the index-to-tag mapping the bar uses for
    // clicks.
    for (int tag = fsFirst; tag <= fsLast; ++tag) {
        const QRect r = PlayerHotRect(tag + 1);
        Glyph(p, QRectF(r.left(), r.top(), r.width(), r.height()), tag);
    }
}

} // namespace ostra
