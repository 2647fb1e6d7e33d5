/*
 * Keeps the help page on the help file. Help, data: and about: addresses load in place and
 * everything else is refused. A request for a new window reuses this page.
 */
#include "help/HelpPage.h"

#include "help/HelpScheme.h"
#include "app/offline/WebLinks.h"

namespace zv {

HelpPage::HelpPage(QWebEngineProfile* profile, UserGesture& gesture, QObject* parent)
    : QWebEnginePage(profile, parent), gesture_(gesture) {}

bool HelpPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool) {
    const QString scheme = url.scheme();
    if (scheme == QLatin1String(HelpScheme::kName) || scheme == QLatin1String("data") ||
        scheme == QLatin1String("about"))
        return true;
    // A clicked web link is passed to OpenIfPersonFollowed together with the gesture; the page
    // itself still stays where it is.
    if (IsWebLink(url) && type == NavigationTypeLinkClicked)
        OpenIfPersonFollowed(*this, gesture_, url);
    return false;
}

QWebEnginePage* HelpPage::createWindow(WebWindowType) {
    return this;
}

void HelpPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                        const QString&) {
    // The scripts of help files are not ours to report on.
}

} // namespace zv
