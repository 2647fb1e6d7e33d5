#pragma once

#include "app/offline/OfflineEngine.h"

#include <QWebEngineUrlRequestInterceptor>

class QWebEngineProfile;

namespace zv {

// Help files come from anyone (a catalog's publisher among them), so their pages stay offline:
// they load only from the help file itself and reach no host, not even this one.

// Fits `profile` for help pages: every request that is not to the help scheme (or a data:,
// blob: or about: address the page made itself) is refused, and the profile is made offline
// (MakeProfileOffline) without file access.
void MakeOffline(QWebEngineProfile& profile);

class OfflineRequestFilter : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

  public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

} // namespace zv
