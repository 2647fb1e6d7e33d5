#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QTimer>

namespace zv {

class frmMain;

// For running without a screen and for measuring start-up: with ZAVIZEDU_SCREENSHOT=FILE the
// window is saved to FILE once its first page has loaded and the pane shows it, with
// ZAVIZEDU_EXIT_WHEN_LOADED=1 the time from process start to the page's load is printed; in
// both cases the program then ends. Without either variable it does nothing.
class StartupProbe : public QObject {
    Q_OBJECT

  public:
    explicit StartupProbe(frmMain& window);

    // Start-up has put its first content into the window; watch for the page to finish.
    void Armed();

  private:
    void Check();
    // The pane's picture has something on it and is the same as at the last poll.
    bool PaneSettled();
    void Finish();

    frmMain& window_;
    QString screenshot_;
    bool exitWhenLoaded_ = false;
    QTimer poll_;
    int idlePolls_ = 0;
    double loadedMs_ = -1;
    // Runs from the page's load to the pane showing it.
    QElapsedTimer settling_;
    QImage lastPane_;
};

} // namespace zv
