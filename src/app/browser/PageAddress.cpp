/*
 * Builds and reads the page scheme's addresses. The host always has the form p<pane>c<catalog>. A
 * written page uses the path "/" with a query of zv=page&n=<number>, and any other path names a
 * file. Parse reverses these builders: it reads the two host numbers, then takes the kind from the
 * query's zv value or from the path.
 */
#include "app/browser/PageAddress.h"

#include <QUrlQuery>

namespace zv::PageAddress {
namespace {

// Reads the decimal number at text[pos...], advancing pos; none when there is no digit.
std::optional<quint64> ReadNumber(const QString& text, qsizetype& pos) {
    const qsizetype start = pos;
    quint64 value = 0;
    // The cap of 18 digits keeps the value below 10^18, so it cannot overflow quint64. A longer
    // run stops early, and the digit left over makes the caller's end-of-text check fail.
    while (pos < text.size() && text[pos].isDigit() && pos - start < 18) {
        value = value * 10 + static_cast<quint64>(text[pos].digitValue());
        ++pos;
    }
    if (pos == start)
        return std::nullopt;
    return value;
}

Kind KindOf(const QString& name) {
    if (name == QLatin1String("page"))
        return Kind::Page;
    if (name == QLatin1String("data"))
        return Kind::Data;
    if (name == QLatin1String("user"))
        return Kind::User;
    if (name == QLatin1String("user-set"))
        return Kind::SetUser;
    if (name == QLatin1String("follow"))
        return Kind::Follow;
    if (name == QLatin1String("part"))
        return Kind::Part;
    // An absent or unrecognised zv value also lands here.
    return Kind::Unknown;
}

} // namespace

QString Host(int pane, int catalog) {
    return QStringLiteral("p%1c%2").arg(pane).arg(catalog);
}

QUrl PageUrl(int pane, int catalog, quint64 page) {
    QUrl url;
    url.setScheme(QLatin1String(kScheme));
    url.setHost(Host(pane, catalog));
    url.setPath(QStringLiteral("/"));
    url.setQuery(QStringLiteral("zv=page&n=%1").arg(page));
    return url;
}

QUrl FileUrl(int pane, int catalog, const QString& path) {
    return FileUrlOnHost(Host(pane, catalog), path);
}

QUrl FileUrlOnHost(const QString& host, const QString& path) {
    QUrl url;
    url.setScheme(QLatin1String(kScheme));
    url.setHost(host);
    // A relative path gets a leading slash, so "a/b.css" becomes "/a/b.css".
    url.setPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
    return url;
}

bool IsPageScheme(const QUrl& url) {
    return url.scheme().compare(QLatin1String(kScheme), Qt::CaseInsensitive) == 0;
}

std::optional<Target> Parse(const QUrl& url) {
    if (!IsPageScheme(url))
        return std::nullopt;
    // The host is lowercased, so "P2C5" parses as pane 2 and catalog 5. Anything after the catalog
    // digits, such as "p2c5x", is rejected.
    const QString host = url.host().toLower();
    qsizetype pos = 0;
    Target target;
    if (pos >= host.size() || host[pos++] != QLatin1Char('p'))
        return std::nullopt;
    auto pane = ReadNumber(host, pos);
    if (!pane || pos >= host.size() || host[pos++] != QLatin1Char('c'))
        return std::nullopt;
    auto catalog = ReadNumber(host, pos);
    if (!catalog || pos != host.size())
        return std::nullopt;
    target.pane = static_cast<int>(*pane);
    target.catalog = static_cast<int>(*catalog);

    // A query after a file path is ignored, as a web server would; only "/" carries the
    // bridge's and the written pages' queries.
    if (url.path() != QLatin1String("/") || !url.hasQuery()) {
        target.kind = Kind::File;
        target.path = url.path(QUrl::FullyDecoded);
        return target;
    }
    const QUrlQuery query(url);
    target.kind = KindOf(query.queryItemValue(QStringLiteral("zv")));
    if (target.kind == Kind::Page) {
        const QString number = query.queryItemValue(QStringLiteral("n"));
        qsizetype at = 0;
        auto page = ReadNumber(number, at);
        // A number with trailing text, such as n=12x, or an empty one makes the kind Unknown
        // instead of Page.
        if (!page || at != number.size())
            target.kind = Kind::Unknown;
        else
            target.page = *page;
    }
    return target;
}

} // namespace zv::PageAddress
