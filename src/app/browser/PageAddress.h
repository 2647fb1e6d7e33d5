#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace zv {

// Addresses of the program's own page scheme. Every page a pane shows from memory or from a
// catalog's folders has an address zvpage://p<pane>c<catalog>/...: the host names the pane
// (whose written pages and catalog resolver answer the request) and the catalog token (whose
// folders may be read). Pages of one catalog in one pane are thereby same-origin with the
// requests their scripts make for Data, user and links.
namespace PageAddress {

inline constexpr char kScheme[] = "zvpage";
// Registered so that the engine never mangles these addresses and never loads them.
inline constexpr char kTbxScheme[] = "tbx";

// What a request to the page scheme asks for. Bridge requests and written pages use the path
// "/" with a query (zv=...); "/" is a folder, never a file that could be served.
enum class Kind {
    File,    // the path is an absolute file path
    Page,    // a written page (number)
    Data,    // the catalog's data document
    User,    // the catalog's user data
    SetUser, // replace the user data (text in the payload header)
    Follow,  // the page followed a TBX address (text in the address header)
    Part,    // one more piece of a payload too long for one header
    Unknown,
};

struct Target {
    int pane = 0;
    int catalog = 0; // 0: no catalog
    Kind kind = Kind::Unknown;
    quint64 page = 0; // Kind::Page
    QString path;     // Kind::File, decoded
};

QString Host(int pane, int catalog);
QUrl PageUrl(int pane, int catalog, quint64 page);
QUrl FileUrl(int pane, int catalog, const QString& path);
// The same path under another host of the scheme (a file: address a page asked for).
QUrl FileUrlOnHost(const QString& host, const QString& path);
std::optional<Target> Parse(const QUrl& url);
bool IsPageScheme(const QUrl& url);

} // namespace PageAddress

// Request headers of the page bridge (values percent-encoded UTF-8).
namespace BridgeHeader {
inline constexpr char kUrl[] = "X-Zv-Url";
inline constexpr char kPayload[] = "X-Zv-Payload";
// Present when Part requests sent the beginning of the payload.
inline constexpr char kContinued[] = "X-Zv-Continued";
} // namespace BridgeHeader

} // namespace zv
