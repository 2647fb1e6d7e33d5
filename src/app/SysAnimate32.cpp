/*
 * Draws a fixed 48 by 50 widget: a lined sheet with a magnifying glass whose centre moves round an
 * ellipse, one kFrames-th of a turn per frame. The timer advances frame_ modulo kFrames and
 * repaints. pPlay restarts from frame 0, and pStop only halts the timer.
 */
#include "app/SysAnimate32.h"

#include <QPainter>

#include <cmath>

namespace zv {

SysAnimate32::SysAnimate32(QWidget* parent) : QWidget(parent) {
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    timer_.setInterval(kFrameMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Frame 22 wraps to 0, closing the loop.
        frame_ = (frame_ + 1) % kFrames;
        update();
    });
}

void SysAnimate32::pPlay() {
    frame_ = 0;
    update();
    timer_.start();
}

void SysAnimate32::pStop() {
    timer_.stop();
}

void SysAnimate32::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A sheet with lines...
    p.setPen(QPen(QColor(90, 90, 100), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 4.5, 30, 40));
    p.setPen(QPen(QColor(150, 160, 185), 1.5));
    for (int line = 0; line < 7; ++line)
        p.drawLine(QPointF(10, 10 + line * 5), QPointF(33, 10 + line * 5));
    // ...and a glass that sweeps over it, one step a frame.
    const double angle = 2 * M_PI * frame_ / kFrames;
    // The centre runs round an ellipse 9 across and 11 down about (22, 24); frame 0 puts it at
    // (31, 24).
    const QPointF centre(22 + 9 * std::cos(angle), 24 + 11 * std::sin(angle));
    p.setPen(QPen(QColor(60, 60, 70), 3));
    p.drawLine(centre + QPointF(5, 5), centre + QPointF(12, 12));
    p.setPen(QPen(QColor(60, 60, 70), 2));
    p.setBrush(QColor(190, 225, 255, 170));
    p.drawEllipse(centre, 7, 7);
}

} // namespace zv
