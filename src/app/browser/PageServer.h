#pragma once

#include "app/browser/PageAddress.h"

#include <QPointer>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

#include <vector>

namespace zv {

class BrowserContext;

// Answers the page scheme: written pages from memory, files from the folders of the page's
// catalog, and the page bridge (Data, user, followed links).
class PageServer : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

  public:
    explicit PageServer(BrowserContext& context);
    void requestStarted(QWebEngineUrlRequestJob* job) override;
    // Answers the bridge requests that waited while the documents were held.
    void AnswerWaiting();

  private:
    void Bridge(QWebEngineUrlRequestJob* job, const PageAddress::Target& target);

    BrowserContext& context_;
    std::vector<QPointer<QWebEngineUrlRequestJob>> waiting_;
};

// Fails every request: a scheme that must never load (TBX addresses).
class RefusingHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

  public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

// Keeps the panes offline: every request that is not to the page scheme, the program's own
// resources or a data:/blob: address the page made is refused (web, sockets, beacons,
// prefetches, form posts, any other scheme). A catalog page's file: requests go to the page
// scheme instead, where its catalog's folder rules apply.
class RequestGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

  public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

} // namespace zv
