#pragma once

#include <QWebEnginePage>

namespace zv {

class UserGesture;

// The web page of a browser pane. It goes only to the program's own pages: a TBX address
// never loads (the page script hands those over; this is the safety net), and the web or any
// other scheme is refused, top level and in frames. A web link a person clicks opens in the
// desktop's browser; a script cannot open anything outside. Page script messages stay out of
// the program's output.
class PanePage : public QWebEnginePage {
    Q_OBJECT

  public:
    PanePage(QWebEngineProfile* profile, UserGesture& gesture, QObject* parent);

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override;

  private:
    UserGesture& gesture_;
};

} // namespace zv
