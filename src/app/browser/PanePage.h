#pragma once

#include <QWebEnginePage>

namespace zv {

// The web page of a browser pane: it never loads a TBX address (the page script hands those
// over; this is the safety net) and keeps page script messages out of the program's output.
class PanePage : public QWebEnginePage {
    Q_OBJECT

  public:
    using QWebEnginePage::QWebEnginePage;

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override;
};

} // namespace zv
