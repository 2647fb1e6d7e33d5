#pragma once

#include <QObject>

#include <memory>
#include <string>

class QSocketNotifier;

namespace zv {

// Requests from the viewer that started this window, one a line on a pipe (standard input):
// "raise" asks for the window to come to the front, when the viewer's Help is chosen again
// while the window is open. Only a pipe is read, so that a terminal's input is left alone;
// other lines, overlong ones among them, are ignored, and the end of the pipe ends listening.
class RaiseRequests : public QObject {
    Q_OBJECT

  public:
    explicit RaiseRequests(int fd, QObject* parent = nullptr);
    ~RaiseRequests() override;

  signals:
    void raise();

  private:
    void Read();

    int fd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::string line_;
    bool overlong_ = false;
};

} // namespace zv
