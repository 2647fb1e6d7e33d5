#pragma once

#include <QWebEnginePage>

namespace zv {

class UserGesture;

// The page of the help window: it stays on the help file's own pages. A web or mail address
// goes to the desktop only when a person just clicked that link or pressed a key on it
// (`gesture`); a script's click, a change of location and anything else (file: addresses among
// them) is refused.
class HelpPage : public QWebEnginePage {
    Q_OBJECT

  public:
    HelpPage(QWebEngineProfile* profile, UserGesture& gesture, QObject* parent);

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // Links meant for a new window open in this one.
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override;

  private:
    UserGesture& gesture_;
};

} // namespace zv
