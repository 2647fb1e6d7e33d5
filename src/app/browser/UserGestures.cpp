#include "app/browser/UserGestures.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace zv {
namespace {

// A link a person clicks starts its navigation within a few milliseconds.
constexpr qint64 kGestureMs = 1000;

} // namespace

UserGestures::UserGestures(QWidget* watched) : QObject(watched), watched_(watched) {
    // The engine's input widget comes and goes with pages; watching the application finds it
    // wherever it is inside the watched widget.
    QCoreApplication::instance()->installEventFilter(this);
}

bool UserGestures::Take() {
    const bool recent = last_.isValid() && last_.elapsed() <= kGestureMs;
    last_.invalidate();
    return recent;
}

bool UserGestures::eventFilter(QObject* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    // Spontaneous events come from the window system, never from a page. The receiver is only
    // compared, never called: events also reach objects that are being destroyed.
    if ((type == QEvent::MouseButtonRelease || type == QEvent::KeyPress) &&
        event->spontaneous() && (receiver == watched_ || receiver == watched_->focusProxy()))
        last_.start();
    return false;
}

} // namespace zv
