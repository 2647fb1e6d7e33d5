#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>

#include <optional>

class QWidget;

namespace zv {

// Tells a person's click from a script's. The engine reports a script's `click()` on a link
// and a script's change of location just like a click on a link, so the page alone cannot
// know; this watches the view's own input instead: a mouse button let go or Enter pressed over
// the view (or the widget inside it that takes the input) is a gesture, good for one use
// within a second.
class UserGesture : public QObject {
    Q_OBJECT

  public:
    static constexpr qint64 kLifetimeMs = 1000;

    struct Gesture {
        quint64 serial = 0;
        bool key = false; // Enter, else a mouse button
        QPointF position; // of the mouse, in the view
    };

    // Watches `view` and every widget that comes to be inside it.
    explicit UserGesture(QWidget* view);

    // The latest gesture while it is fresh and unused.
    std::optional<Gesture> Fresh() const;
    // Uses up gesture `serial` (found fresh a moment ago): true once, and only while no later
    // gesture has come.
    bool Use(quint64 serial);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Watch(QObject* object);
    void Record(bool key, QPointF position);

    Gesture last_;
    QElapsedTimer age_;
    bool used_ = true;
};

} // namespace zv
