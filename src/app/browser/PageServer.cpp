#include "app/browser/PageServer.h"

#include "app/browser/BrowserContext.h"
#include "app/browser/PageAddress.h"
#include "app/browser/SupportFiles.h"
#include "catalog/CExplorerPricelist.h"
#include "platform/ReadScope.h"
#include "platform/XmlDocument.h"

#include <QBuffer>
#include <QFile>
#include <QLoggingCategory>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>

namespace zv {
namespace {

Q_LOGGING_CATEGORY(lcRefused, "zavizedu.browser.refused", QtWarningMsg)

// The most a page's user data may take on its way to the viewer (percent-encoded).
constexpr qsizetype kMaxPayload = 64 * 1024 * 1024;

void ReplyWith(QWebEngineUrlRequestJob* job, const QByteArray& type, QByteArray body) {
    auto* buffer = new QBuffer(job); // the job owns the device until it is done with it
    buffer->setData(std::move(body));
    buffer->open(QIODevice::ReadOnly);
    job->reply(type, buffer);
}

QByteArray Header(const QWebEngineUrlRequestJob* job, const char* name) {
    const auto headers = job->requestHeaders();
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return {};
}

bool HasHeader(const QWebEngineUrlRequestJob* job, const char* name) {
    const auto headers = job->requestHeaders();
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Whether the request comes from a page of the same address host. The scheme lets pages of
// other origins read its answers, so this is what keeps a web page shown in a pane, or another
// catalog's page, from reading a catalog's files and pages or driving its bridge.
bool FromOwnOrigin(const QWebEngineUrlRequestJob* job) {
    const QUrl initiator = job->initiator();
    return PageAddress::IsPageScheme(initiator) &&
           initiator.host().compare(job->requestUrl().host(), Qt::CaseInsensitive) == 0;
}

// Pages and files also go to navigations the program starts (they have no initiator).
bool FromOwnOriginOrProgram(const QWebEngineUrlRequestJob* job) {
    return !job->initiator().isValid() || job->initiator().isEmpty() || FromOwnOrigin(job);
}

// Replaces the catalog's user data by the page's; text that is not XML changes nothing.
void StoreUserData(CExplorerPricelist* catalog, const QByteArray& xml) {
    if (catalog == nullptr || xml.isEmpty())
        return;
    const std::string text = xml.toStdString();
    if (NewParser()->LoadXml(text))
        catalog->UserData().LoadXml(text);
}

} // namespace

PageServer::PageServer(BrowserContext& context) : context_(context) {}

void PageServer::requestStarted(QWebEngineUrlRequestJob* job) {
    const auto target = PageAddress::Parse(job->requestUrl());
    if (!target) {
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
        return;
    }
    BrowserContext::PaneLink* pane = context_.Pane(target->pane);
    if (!FromOwnOriginOrProgram(job)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    if (pane == nullptr) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    switch (target->kind) {
    case PageAddress::Kind::Page:
        if (const QByteArray* html = context_.FindPage(*pane, target->page, target->catalog))
            ReplyWith(job, "text/html; charset=utf-8", *html);
        else
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    case PageAddress::Kind::File: {
        const auto file =
            ScopedFile(target->path.toStdString(), context_.Roots(target->catalog, pane->resolver));
        if (!file) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        auto* device = new QFile(QString::fromStdString(*file), job);
        if (!device->open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        job->reply(MimeTypeOf(*file), device);
        return;
    }
    case PageAddress::Kind::Unknown:
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    default:
        Bridge(job, *target);
    }
}

void PageServer::AnswerWaiting() {
    std::vector<QPointer<QWebEngineUrlRequestJob>> waiting;
    waiting.swap(waiting_);
    for (const QPointer<QWebEngineUrlRequestJob>& job : waiting) {
        if (job) // the page may have gone meanwhile
            requestStarted(job);
    }
}

void PageServer::Bridge(QWebEngineUrlRequestJob* job, const PageAddress::Target& target) {
    if (!FromOwnOrigin(job)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    if (context_.DocumentsHeld()) {
        waiting_.emplace_back(job); // the page's script waits for its answer
        return;
    }
    BrowserContext::PaneLink& pane = *context_.Pane(target.pane);
    const PageAddress::Kind kind = target.kind;
    CExplorerPricelist* catalog = context_.Catalog(target.catalog, pane.resolver);

    if (kind == PageAddress::Kind::Data || kind == PageAddress::Kind::User) {
        if (catalog == nullptr) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        const XmlDocument& document =
            kind == PageAddress::Kind::Data ? catalog->DataFile() : catalog->UserData();
        if (document.Empty()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        ReplyWith(job, "application/xml", QByteArray::fromStdString(document.Xml()));
        return;
    }

    // Headers carry percent-encoded text; a long payload comes in pieces first.
    QByteArray payload = Header(job, BridgeHeader::kPayload);
    if (kind == PageAddress::Kind::Part) {
        if (pane.partialPayload.size() + payload.size() > kMaxPayload) {
            pane.partialPayload.clear(); // a page cannot make the program hold without end
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        pane.partialPayload += payload;
        ReplyWith(job, "text/plain", {});
        return;
    }
    if (HasHeader(job, BridgeHeader::kContinued))
        payload.prepend(pane.partialPayload);
    pane.partialPayload.clear();
    const QByteArray userXml = QByteArray::fromPercentEncoding(payload);

    if (kind == PageAddress::Kind::SetUser) {
        StoreUserData(catalog, userXml);
        ReplyWith(job, "text/plain", {});
        return;
    }
    if (kind == PageAddress::Kind::Follow) {
        // The page's user data first: the command that follows may read it.
        StoreUserData(catalog, userXml);
        const QString url =
            QString::fromUtf8(QByteArray::fromPercentEncoding(Header(job, BridgeHeader::kUrl)));
        ReplyWith(job, "text/plain", {});
        if (pane.follow)
            pane.follow(url);
        return;
    }
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

void RefusingHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
}

void RequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl url = info.requestUrl();
    const QString scheme = url.scheme().toLower();
    // The program's own pages and resources, and what a page made itself in memory.
    if (PageAddress::IsPageScheme(url) || scheme == QLatin1String("qrc") ||
        scheme == QLatin1String("data") || scheme == QLatin1String("blob"))
        return;
    QUrl from = info.initiator();
    if (!PageAddress::IsPageScheme(from))
        from = info.firstPartyUrl();
    // A catalog page's file: addresses are served by the page scheme, by its catalog's rules.
    if (url.isLocalFile() && PageAddress::IsPageScheme(from)) {
        info.redirect(PageAddress::FileUrlOnHost(from.host(), url.path(QUrl::FullyDecoded)));
        return;
    }
    qCInfo(lcRefused).noquote() << "refused" << url.toString(QUrl::RemoveUserInfo);
    info.block(true);
}

} // namespace zv
