/*
 * Paints each toolbar icon with antialiasing onto a transparent 32-pixel square pixmap, choosing
 * the shapes by key. Any key not matched, not only "default", gets a single lined sheet. Sheet is
 * the shared piece: a white outlined rectangle ruled with thin lines.
 */
#include "app/ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace zv {
namespace {

constexpr int kSize = 32;

void Sheet(QPainter& p, QRectF rect) {
    p.setPen(QPen(QColor(70, 70, 80), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(rect);
    p.setPen(QPen(QColor(150, 160, 180), 1.2));
    // Rules start 5 below the top, every 4, and stop more than 3 above the bottom. For the
    // printer's paper at (9, 3, 14, 10), top 3 and bottom 13 give a single rule at y = 8, since 12
    // is not below 10.
    for (double y = rect.top() + 5; y < rect.bottom() - 3; y += 4)
        p.drawLine(QPointF(rect.left() + 3, y), QPointF(rect.right() - 3, y));
}

} // namespace

QIcon ToolbarIcon(const QString& key) {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (key == "open") {
        p.setPen(QPen(QColor(120, 90, 20), 1.5));
        p.setBrush(QColor(240, 200, 90));
        p.drawRect(QRectF(3, 9, 22, 17));
        p.setBrush(QColor(250, 220, 120));
        // The flap is a slanted copy of the folder's front, drawn over the body as the open lid.
        QPainterPath flap;
        flap.moveTo(6, 14);
        flap.lineTo(29, 14);
        flap.lineTo(25, 26);
        flap.lineTo(3, 26);
        flap.closeSubpath();
        p.drawPath(flap);
    } else if (key == "save") {
        p.setPen(QPen(QColor(30, 50, 110), 1.5));
        p.setBrush(QColor(60, 100, 190));
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 5, 14, 9));
        p.setBrush(QColor(200, 200, 210));
        p.drawRect(QRectF(10, 19, 12, 8));
    } else if (key == "print") {
        // Paper going in, then the printer body, then paper coming out: the drawing order lets the
        // body hide the top sheet's lower part and the outgoing sheet cover the body.
        Sheet(p, QRectF(9, 3, 14, 10));
        p.setPen(QPen(QColor(60, 60, 70), 1.5));
        p.setBrush(QColor(170, 175, 185));
        p.drawRoundedRect(QRectF(3, 12, 26, 11), 2, 2);
        Sheet(p, QRectF(8, 20, 16, 9));
    } else if (key == "find") {
        p.setPen(QPen(QColor(50, 50, 60), 3));
        p.drawLine(QPointF(19, 19), QPointF(28, 28));
        p.setPen(QPen(QColor(50, 50, 60), 2));
        p.setBrush(QColor(200, 230, 255));
        p.drawEllipse(QPointF(13, 13), 9, 9);
    } else if (key == "copy") {
        Sheet(p, QRectF(4, 3, 16, 20));
        // The second sheet is drawn last, so it overlaps the first.
        Sheet(p, QRectF(12, 9, 16, 20));
    } else {
        Sheet(p, QRectF(7, 3, 18, 26));
    }
    return QIcon(pixmap);
}

} // namespace zv
