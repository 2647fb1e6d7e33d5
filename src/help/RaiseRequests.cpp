/*
 * Listens on a descriptor for newline-ended requests and emits raise when a complete line reads
 * exactly "raise". The constructor only creates the notifier once the descriptor proves to be a
 * pipe and has been made non-blocking; otherwise nothing is connected and the object stays silent.
 * Read then drains whatever is waiting each time the event loop reports input, carrying a partial
 * line over to the next call in line_.
 */
#include "help/RaiseRequests.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zv {
namespace {

// Text past this many characters only marks the line overlong, so "raise" with 60 extra characters
// is ignored.
constexpr size_t kLongestLine = 64;

} // namespace

RaiseRequests::RaiseRequests(int fd, QObject* parent) : QObject(parent), fd_(fd) {
    struct stat status {};
    if (::fstat(fd_, &status) != 0 || !S_ISFIFO(status.st_mode))
        return;
    // Reads must never wait: the window's thread does them.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &RaiseRequests::Read);
}

RaiseRequests::~RaiseRequests() = default;

void RaiseRequests::Read() {
    char bytes[256];
    bool raised = false;
    for (;;) {
        const ssize_t got = ::read(fd_, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 means every writer closed the pipe; disabling stops endless wake-ups.
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            notifier_->setEnabled(false); // the viewer is gone; nothing more will come
            break;
        }
        // EAGAIN: the pipe is drained for now.
        if (got < 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            if (bytes[i] != '\n') {
                if (line_.size() < kLongestLine)
                    line_ += bytes[i];
                else
                    overlong_ = true;
                continue;
            }
            if (!overlong_ && line_ == "raise")
                raised = true;
            line_.clear();
            overlong_ = false;
        }
    }
    // Several requests that came together bring the window up once.
    if (raised)
        emit raise();
}

} // namespace zv
