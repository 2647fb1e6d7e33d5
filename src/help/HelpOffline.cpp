/*
 * Keeps help pages off the network. The profile gets a request filter that it owns, which blocks
 * every request outside the help scheme, data:, blob: and about:. File access is also turned off
 * on top of MakeProfileOffline.
 */
#include "help/HelpOffline.h"

#include "help/HelpScheme.h"
#include "app/offline/OfflineEngine.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>

namespace zv {
void MakeOffline(QWebEngineProfile& profile) {
    profile.setUrlRequestInterceptor(new OfflineRequestFilter(&profile));
    MakeProfileOffline(profile);
    profile.settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
}

void OfflineRequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QString scheme = info.requestUrl().scheme();
    const bool own = scheme == QLatin1String(HelpScheme::kName) ||
                     scheme == QLatin1String("data") || scheme == QLatin1String("blob") ||
                     scheme == QLatin1String("about");
    if (!own)
        info.block(true);
}

} // namespace zv
