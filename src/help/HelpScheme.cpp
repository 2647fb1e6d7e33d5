/*
 * Serves the help file's entries to the web engine under a custom scheme with host "doc". Register
 * must run before the application object is created, as Qt requires for custom schemes. Address
 * builds the URLs that requestStarted later turns back into entry paths for the HelpSource it
 * owns.
 */
#include "help/HelpScheme.h"

#include "help/HelpSource.h"

#include <QBuffer>
#include <QMimeDatabase>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace zv {
namespace {

const QString kHost = QStringLiteral("doc");

} // namespace

void HelpScheme::Register() {
    QWebEngineUrlScheme scheme(kName);
    // Host syntax makes the addresses hierarchical, so that relative links resolve.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl HelpScheme::Address(const std::string& path) {
    QUrl url;
    url.setScheme(QString::fromLatin1(kName));
    url.setHost(kHost);
    url.setPath(QString::fromStdString(path), QUrl::DecodedMode);
    return url;
}

HelpScheme::HelpScheme(std::unique_ptr<HelpSource> source, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), source_(std::move(source)) {}

HelpScheme::~HelpScheme() = default;

void HelpScheme::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    if (url.host() != kHost || source_ == nullptr) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const std::string path = url.path(QUrl::FullyDecoded).toStdString();
    std::optional<std::string> data = source_->Read(path);
    if (!data) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const qint64 size = static_cast<qint64>(data->size());
    // inFlight_ sums the sizes of replies whose buffers are still alive. A reply that would push
    // the sum past kMaxInFlight is refused, not queued.
    if (inFlight_ + size > kMaxInFlight) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // The type comes from the file extension alone, so "a.htm" is served as text/html whatever its
    // bytes hold.
    const QByteArray type = QMimeDatabase()
                                .mimeTypeForFile(url.fileName(), QMimeDatabase::MatchExtension)
                                .name()
                                .toUtf8();
    auto* buffer = new QBuffer(job); // freed with the job
    buffer->setData(QByteArray::fromStdString(*data));
    // Frees the string copy, so only the buffer's bytes stay counted in inFlight_.
    data.reset();
    inFlight_ += size;
    connect(buffer, &QObject::destroyed, this, [this, size] { inFlight_ -= size; });
    job->reply(type, buffer);
}

} // namespace zv
