#include "app/browser/PanePage.h"

#include "app/browser/PageAddress.h"
#include "app/offline/WebLinks.h"

#include <QLoggingCategory>

namespace zv {
namespace {

Q_LOGGING_CATEGORY(lcPageScript, "zavizedu.browser.script", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNavigation, "zavizedu.browser.refused", QtWarningMsg)

bool IsScheme(const QUrl& url, const char* name) {
    return url.scheme().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

PanePage::PanePage(QWebEngineProfile* profile, UserGesture& gesture, QObject* parent)
    : QWebEnginePage(profile, parent), gesture_(gesture) {}

bool PanePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    // The viewer keeps the history: the page's own back and forward would move the page
    // while the tree, the status and printing stay with the object shown.
    if (type == NavigationTypeBackForward) {
        qCInfo(lcNavigation).noquote()
            << "history navigation refused - the viewer keeps the history";
        return false;
    }
    if (PageAddress::IsPageScheme(url) || IsScheme(url, "qrc") || IsScheme(url, "about"))
        return true;
    // Frames the page fills itself; the engine keeps data: addresses out of the top level.
    if (!isMainFrame && (IsScheme(url, "data") || IsScheme(url, "blob")))
        return true;
    if (isMainFrame && type == NavigationTypeLinkClicked && IsWebLink(url)) {
        OpenIfPersonFollowed(*this, gesture_, url);
        return false;
    }
    qCInfo(lcNavigation).noquote() << "navigation refused" << url.toString(QUrl::RemoveUserInfo)
                                   << "- not a page of the viewer";
    return false;
}

void PanePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                        int line, const QString& source) {
    // Catalog scripts were written for another browser and complain often; their messages
    // are there for whoever turns the category on (zavizedu-cli check --pages does).
    const char* kind = level == ErrorMessageLevel     ? "error"
                       : level == WarningMessageLevel ? "warning"
                                                      : "info";
    qCDebug(lcPageScript).noquote() << kind << source + ":" + QString::number(line) << message;
}

} // namespace zv
