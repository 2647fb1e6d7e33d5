#pragma once

#include <QElapsedTimer>
#include <QObject>

class QWidget;

namespace zv {

// Tells a person's own click or key press in a widget from what a page's script does: the
// engine reports a script's click() on a link just like a real one. Watches the input events
// that reach the widget or its focus proxy (the engine's own input widget).
class UserGestures : public QObject {
    Q_OBJECT

  public:
    explicit UserGestures(QWidget* watched);

    // Whether a person clicked or pressed a key in the widget a moment ago; each gesture
    // answers true once.
    bool Take();

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

  private:
    QWidget* watched_;
    QElapsedTimer last_; // invalid: no gesture to take
};

} // namespace zv
