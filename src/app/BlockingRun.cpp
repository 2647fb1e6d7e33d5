/*
 * Runs work on a worker thread while the calling GUI thread spins a local event loop, so windows
 * keep repainting but receive no input. An application-wide InputBlocker swallows input events,
 * and Escape sets the stop flag that the worker sees through StopRequests. If the work is still
 * running after kStopOfferMs, a progress dialog with a Stop button appears, and it becomes the
 * only window allowed input. When the worker finishes, it queues a quit on the loop. The caller
 * then joins the worker, releases hold and rethrows any exception from the work on its own thread.
 */
#include "app/BlockingRun.h"

#include "platform/WorkBudget.h"
#include "platform/XmlLibrary.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <exception>
#include <set>
#include <thread>

namespace zv {
namespace {

// Work that ends within this time shows no stop window.
constexpr int kStopOfferMs = 200;

// Keeps input and closes from every window but the stop window while work runs. Receivers
// are only compared, never called: events also reach objects that are being destroyed.
class InputBlocker : public QObject {
  public:
    explicit InputBlocker(std::atomic<bool>& stop) : stop_(stop) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    // Input for `window` (its window-system window first, then its widgets) goes through.
    void Allow(QWidget* window) {
        allowed_.clear();
        allowed_.insert(window);
        allowed_.insert(window->windowHandle());
        for (QWidget* child : window->findChildren<QWidget*>())
            allowed_.insert(child);
    }

  protected:
    // Returning true swallows the event. Escape is swallowed in every window, the stop window
    // included, and sets the stop flag. Other listed input is swallowed unless its receiver is
    // allowed, and nothing is allowed until the stop window shows.
    bool eventFilter(QObject* receiver, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                stop_ = true;
                return true;
            }
            [[fallthrough]];
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::Close:
            return allowed_.count(receiver) == 0;
        default:
            return false;
        }
    }

  private:
    std::atomic<bool>& stop_;
    std::set<const QObject*> allowed_;
};

} // namespace

void RunBlocking(QWidget* owner, const std::function<void()>& work,
                 const std::function<void(bool)>& hold) {
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    QEventLoop loop;
    InputBlocker blocker(stop);
    hold(true);
    std::thread worker([&] {
        QuietXmlErrorsOnThisThread();
        {
            StopRequests stopping(stop);
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // done is set before the quit is queued, so the timer and the check before exec see it.
        // The queued quit reaches the loop on the GUI thread.
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    QProgressDialog offer(QObject::tr("Making the page..."), QObject::tr("Stop"), 0, 0, owner);
    offer.setWindowTitle(QApplication::applicationName());
    offer.setMinimumDuration(0);
    offer.setAutoClose(false);
    offer.setAutoReset(false);
    offer.reset(); // hidden until the work has taken a moment
    QObject::connect(&offer, &QProgressDialog::canceled, &offer, [&stop] { stop = true; });
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, &offer, [&] {
        if (done)
            return;
        offer.show();
        blocker.Allow(&offer);
    });
    later.start(kStopOfferMs);
    if (!done)
        loop.exec();
    // The worker captures these locals by reference, so it must be joined before they go out of
    // scope. hold is released only after the join.
    worker.join();
    hold(false);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace zv
