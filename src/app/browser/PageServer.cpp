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

// Fails a request and says why, one line for each refusal.
void Refuse(QWebEngineUrlRequestJob* job, QWebEngineUrlRequestJob::Error error,
            const char* reason) {
    qCInfo(lcRefused).noquote() << "refused" << job->requestUrl().toString(QUrl::RemoveUserInfo)
                                << "-" << reason;
    job->fail(error);
}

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
    else
        qCInfo(lcRefused).noquote() << "user data from the page refused - not XML";
}

} // namespace

PageServer::PageServer(BrowserContext& context) : context_(context) {}

void PageServer::requestStarted(QWebEngineUrlRequestJob* job) {
    const auto target = PageAddress::Parse(job->requestUrl());
    if (!target) {
        Refuse(job, QWebEngineUrlRequestJob::UrlInvalid, "not an address of the page scheme");
        return;
    }
    BrowserContext::PaneLink* pane = context_.Pane(target->pane);
    if (!FromOwnOriginOrProgram(job)) {
        Refuse(job, QWebEngineUrlRequestJob::RequestDenied,
               "asked for by a page of another origin");
        return;
    }
    if (pane == nullptr) {
        Refuse(job, QWebEngineUrlRequestJob::UrlNotFound, "no such pane");
        return;
    }
    switch (target->kind) {
    case PageAddress::Kind::Page:
        if (const QByteArray* html = context_.FindPage(*pane, target->page, target->catalog))
            ReplyWith(job, "text/html; charset=utf-8", *html);
        else
            Refuse(job, QWebEngineUrlRequestJob::UrlNotFound, "no such page in the pane");
        return;
    case PageAddress::Kind::File: {
        const auto file =
            ScopedFile(target->path.toStdString(), context_.Roots(target->catalog, pane->resolver));
        if (!file) {
            Refuse(job, QWebEngineUrlRequestJob::RequestDenied, "not a file of the catalog");
            return;
        }
        auto* device = new QFile(QString::fromStdString(*file), job);
        if (!device->open(QIODevice::ReadOnly)) {
            Refuse(job, QWebEngineUrlRequestJob::UrlNotFound, "the file cannot be opened");
            return;
        }
        job->reply(MimeTypeOf(*file), device);
        return;
    }
    case PageAddress::Kind::Unknown:
        Refuse(job, QWebEngineUrlRequestJob::UrlNotFound, "no such kind of request");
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
        Refuse(job, QWebEngineUrlRequestJob::RequestDenied,
               "the bridge answers only pages of the same catalog");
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
            Refuse(job, QWebEngineUrlRequestJob::UrlNotFound, "the catalog is not open");
            return;
        }
        const XmlDocument& document =
            kind == PageAddress::Kind::Data ? catalog->DataFile() : catalog->UserData();
        if (document.Empty()) {
            Refuse(job, QWebEngineUrlRequestJob::UrlNotFound, "the catalog has no such document");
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
            Refuse(job, QWebEngineUrlRequestJob::RequestDenied,
                   "the page's data is larger than the bridge takes");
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
    Refuse(job, QWebEngineUrlRequestJob::UrlNotFound, "no such bridge request");
}

void RefusingHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    Refuse(job, QWebEngineUrlRequestJob::RequestDenied, "TBX addresses are commands, never loaded");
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
    qCInfo(lcRefused).noquote() << "refused" << url.toString(QUrl::RemoveUserInfo)
                                << "- not the program's own, nor a file of a catalog page";
    info.block(true);
}

} // namespace zv
