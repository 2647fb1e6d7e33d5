#include "app/browser/PanePage.h"

#include "app/browser/PageAddress.h"

#include <QLoggingCategory>

namespace zv {
namespace {

Q_LOGGING_CATEGORY(lcPageScript, "zavizedu.browser.script", QtWarningMsg)

} // namespace

bool PanePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (url.scheme().compare(QLatin1String(PageAddress::kTbxScheme), Qt::CaseInsensitive) == 0 ||
        url.toString().startsWith(QLatin1String("tbx:"), Qt::CaseInsensitive))
        return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void PanePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                        int line, const QString& source) {
    // Catalog scripts were written for another browser and complain often; their messages
    // are there for whoever turns the category on.
    Q_UNUSED(level);
    qCDebug(lcPageScript).noquote() << source << line << message;
}

} // namespace zv
