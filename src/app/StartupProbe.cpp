#include "app/StartupProbe.h"

#include "app/browser/BrowserPane.h"
#include "app/frmMain.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace zv {
namespace {

// A page that never shows a settled picture (an animation, a page all of one colour) is
// saved as it stands after this long.
constexpr qint64 kSettleMs = 5000;

// Milliseconds since this process started, from the kernel's own record of the start.
double SinceProcessStart() {
    QFile stat("/proc/self/stat");
    QFile uptime("/proc/uptime");
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QString line = QString::fromLatin1(stat.readAll());
    // Fields after the command name (which may hold blanks) start behind the last ')'.
    const QStringList fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    const double startTicks = fields[19].toDouble();
    const double up = QString::fromLatin1(uptime.readAll()).split(' ').value(0).toDouble();
    return (up - startTicks / static_cast<double>(sysconf(_SC_CLK_TCK))) * 1000.0;
}

bool IsOneColour(const QImage& picture) {
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    if (pixels.isNull())
        return true;
    const QRgb first = pixels.pixel(0, 0);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        if (std::any_of(line, line + pixels.width(), [first](QRgb p) { return p != first; }))
            return false;
    }
    return true;
}

} // namespace

StartupProbe::StartupProbe(frmMain& window) : window_(window) {
    screenshot_ = qEnvironmentVariable("ZAVIZEDU_SCREENSHOT");
    exitWhenLoaded_ = qEnvironmentVariable("ZAVIZEDU_EXIT_WHEN_LOADED") == "1";
    poll_.setInterval(20);
    connect(&poll_, &QTimer::timeout, this, &StartupProbe::Check);
}

void StartupProbe::Armed() {
    if (screenshot_.isEmpty() && !exitWhenLoaded_)
        return;
    poll_.start();
}

void StartupProbe::Check() {
    if (!settling_.isValid()) {
        BrowserPane& pane = window_.Detail();
        const bool showsContent = pane.url().isValid() && pane.url().toString() != "about:blank";
        idlePolls_ = showsContent && !pane.Loading() ? idlePolls_ + 1 : 0;
        // Two quiet polls in a row: the page has loaded and nothing new has started.
        if (idlePolls_ < 2)
            return;
        loadedMs_ = SinceProcessStart();
        if (screenshot_.isEmpty()) {
            Finish();
            return;
        }
        settling_.start();
    }
    // The engine draws the page in a process of its own and hands the picture to the pane
    // some time after the load has ended (longer on a busy machine): a grab before that
    // shows an empty pane.
    if (PaneSettled() || settling_.elapsed() > kSettleMs)
        Finish();
}

bool StartupProbe::PaneSettled() {
    const QImage picture = window_.Detail().grab().toImage();
    const bool settled = !IsOneColour(picture) && picture == lastPane_;
    lastPane_ = picture;
    return settled;
}

void StartupProbe::Finish() {
    poll_.stop();
    if (exitWhenLoaded_)
        std::printf("first page loaded %.0f ms after process start\n", loadedMs_);
    if (!screenshot_.isEmpty()) {
        const bool saved = window_.grab().save(screenshot_);
        std::printf(saved ? "screenshot left at %s\n" : "could not write a screenshot to %s\n",
                    screenshot_.toLocal8Bit().constData());
    }
    std::fflush(stdout);
    window_.close();
    QApplication::quit();
}

} // namespace zv
