/*
 * Keeps the help view on help-scheme, data: and about: addresses, hands clicked http, https and
 * mailto links to the desktop, refuses every other request, and drops the console output of page
 * scripts.
 */
#include "app/help/HelpPage.h"

#include "app/help/HelpScheme.h"

#include <QDesktopServices>

namespace zv {

bool HelpPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool) {
    const QString scheme = url.scheme();
    if (scheme == QLatin1String(HelpScheme::kName) || scheme == QLatin1String("data") ||
        scheme == QLatin1String("about"))
        return true;
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                     scheme == QLatin1String("mailto");
    // A web address reached any other way than a link click, such as a script's redirect, is
    // refused without being opened.
    if (web && type == NavigationTypeLinkClicked)
        QDesktopServices::openUrl(url);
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
