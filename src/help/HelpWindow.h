#pragma once

#include <QMainWindow>
#include <QUrl>

class QSplitter;
class QWebEngineProfile;
class QWebEngineView;

namespace zv {

class HelpPanes;
class HelpScheme;

// The help window: shows a compiled help file (.chm) or an HTML page. A compiled file's
// contents, index and search are beside the page. Its title is the one the help file gives
// its window, else the shown page's title. A file that cannot be shown leaves a message in
// the window. Alt+Left and Alt+Right (and the mouse's back and forward buttons) go back and
// forward through the pages shown.
//
// With ZAVIZEDU_EXIT_WHEN_LOADED=1 the window prints its title and facts about the first page
// once that has loaded, then the program ends (for running without a screen).
class HelpWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit HelpWindow(const QString& file, QWidget* parent = nullptr);
    ~HelpWindow() override;

    QWebEngineView& View() { return *view_; }
    HelpPanes& Panes() { return *panes_; }

    // Shows the window in front of the others, restored if it was minimized.
    void BringToFront();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Open(const QString& file);
    void ShowMessage(const QString& text);
    void UpdateTitle();
    void Probe();

    QWebEngineProfile* profile_ = nullptr;
    HelpScheme* scheme_ = nullptr;
    QSplitter* splitter_ = nullptr;
    HelpPanes* panes_ = nullptr;
    QWebEngineView* view_ = nullptr;
    QUrl home_;
    QString fileName_;
    QString ownTitle_;
    bool probe_ = false;
};

} // namespace zv
