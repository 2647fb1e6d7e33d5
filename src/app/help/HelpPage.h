#pragma once

#include <QWebEnginePage>

namespace zv {

// The page of the help window: it stays on the help file's own pages. Web addresses a person
// follows go to the desktop's browser; anything else (file: addresses among them) is refused.
class HelpPage : public QWebEnginePage {
    Q_OBJECT

  public:
    using QWebEnginePage::QWebEnginePage;

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // Links meant for a new window open in this one.
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override;
};

} // namespace zv
