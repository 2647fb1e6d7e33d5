#include "app/offline/UserGesture.h"

#include <QChildEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace zv {

UserGesture::UserGesture(QWidget* view) : QObject(view) {
    Watch(view);
}

void UserGesture::Watch(QObject* object) {
    if (!object->isWidgetType())
        return;
    object->installEventFilter(this);
    // The engine puts the widget that receives the input inside the view, and replaces it
    // when the page's renderer changes.
    for (QObject* child : object->children())
        Watch(child);
}

std::optional<UserGesture::Gesture> UserGesture::Fresh() const {
    if (used_ || !age_.isValid() || age_.elapsed() > kLifetimeMs)
        return std::nullopt;
    return last_;
}

bool UserGesture::Use(quint64 serial) {
    // Its age counted when the page asked (Fresh); the check of the link may take a while.
    if (used_ || serial != last_.serial)
        return false;
    used_ = true;
    return true;
}

void UserGesture::Record(bool key, QPointF position) {
    last_.serial++;
    last_.key = key;
    last_.position = position;
    age_.start();
    used_ = false;
}

bool UserGesture::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        // The widget that takes the input covers the view, so its positions are the view's.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        Record(false, mouse->position());
        break;
    }
    case QEvent::KeyPress: {
        // Enter follows the focused link; other keys (Tab among them) only move about.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            Record(true, {});
        break;
    }
    case QEvent::ChildAdded:
        Watch(static_cast<QChildEvent*>(event)->child());
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zv
