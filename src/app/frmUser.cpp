/*
 * Shows a BrowserPane that fills a top-level window. Pane hands out the browser, first waiting
 * once for the blank page to load; Show sets the caption and size and brings the window up;
 * resizeEvent keeps the pane over the whole window.
 */
#include "app/frmUser.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace zv {

frmUser::frmUser(BrowserPane::CatalogResolver resolver, QWidget* owner)
    : QWidget(owner, Qt::Window) {
    setObjectName("frmUser");
    resize(640, 480);
    brUser_ = new BrowserPane("user", std::move(resolver), this);
    brUser_->setObjectName("brUser");
}

Browser& frmUser::Pane() {
    if (!loaded_) {
        // Set before the wait, so a call made while the nested loop runs returns at once instead
        // of navigating again.
        loaded_ = true;
        // The window starts on the blank page; its title becomes the first caption.
        QEventLoop wait;
        connect(brUser_, &BrowserPane::pageLoaded, &wait, &QEventLoop::quit);
        // Five seconds at most: a pane that never reports pageLoaded still lets Pane return.
        QTimer::singleShot(5000, &wait, &QEventLoop::quit);
        brUser_->Navigate("about:blank", nullptr);
        wait.exec();
    }
    return *brUser_;
}

void frmUser::Show(int width, int height, const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
    // A page names the size; the screen bounds it.
    const QScreen* screen =
        this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QSize room = screen->availableGeometry().size();
        width = std::min(width, room.width());
        height = std::min(height, room.height());
    }
    // With 1280x720 of room, a request for 1600x900 becomes 1280x720; zero or negative sizes
    // become 1.
    resize(std::max(width, 1), std::max(height, 1));
    show();
    raise();
}

void frmUser::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    brUser_->setGeometry(rect());
}

} // namespace zv
