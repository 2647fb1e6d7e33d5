#pragma once

#include "app/browser/PageAddress.h"

#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

namespace zv {

class BrowserContext;

// Answers the page scheme: written pages from memory, files from the folders of the page's
// catalog, and the page bridge (Data, user, followed links).
class PageServer : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

  public:
    explicit PageServer(BrowserContext& context);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

  private:
    void Bridge(QWebEngineUrlRequestJob* job, const PageAddress::Target& target);

    BrowserContext& context_;
};

// Fails every request: a scheme that must never load (TBX addresses).
class RefusingHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

  public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

// Sends file: requests of our pages to the page scheme, where the folder rules apply; without
// this a page could read any file of the user through file: addresses.
class FileRedirector : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

  public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

} // namespace zv
