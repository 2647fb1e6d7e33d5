#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace zv {

// Turns SIGTERM into a signal of the event loop, so that a request to end closes the window
// the ordinary way (the web engine then ends its own helper processes) instead of dropping
// the process on the spot. One at a time.
class TermSignal : public QObject {
    Q_OBJECT

  public:
    explicit TermSignal(QObject* parent = nullptr);
    ~TermSignal() override;

  signals:
    void received();

  private:
    int fds_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace zv
