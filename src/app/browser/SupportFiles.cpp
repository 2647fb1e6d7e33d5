/*
 * Gives the content type a page's file is served with, judged only by its name: first a fixed
 * table for types the engine is strict about, then the platform's MIME database by extension, then
 * a generic binary type.
 */
#include "app/browser/SupportFiles.h"

#include <QMimeDatabase>
#include <QString>

#include <utility>

namespace zv {

QByteArray MimeTypeOf(const std::string& path) {
    // The engine is strict about a few types (style sheets, scripts); say those ourselves.
    static const std::pair<const char*, const char*> kKnown[] = {
        {"htm", "text/html"},      {"html", "text/html"},  {"css", "text/css"},
        {"js", "text/javascript"}, {"xml", "text/xml"},    {"xsl", "text/xml"},
        {"svg", "image/svg+xml"},  {"png", "image/png"},   {"gif", "image/gif"},
        {"jpg", "image/jpeg"},     {"jpeg", "image/jpeg"}, {"bmp", "image/bmp"},
        {"ico", "image/x-icon"},   {"txt", "text/plain"},  {"pdf", "application/pdf"},
    };
    // Finds the last dot or slash: "dir.v2/readme" stops at the slash and has no extension, while
    // "a/b.CSS" gives "CSS", lowercased below to match "css".
    const size_t dot = path.find_last_of("./");
    if (dot != std::string::npos && path[dot] == '.') {
        const QString extension = QString::fromStdString(path.substr(dot + 1)).toLower();
        for (const auto& [name, type] : kKnown) {
            if (extension == QLatin1String(name))
                return type;
        }
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(path),
                                                           QMimeDatabase::MatchExtension);
    // An unknown extension gives the database's default type, which falls through to the generic
    // one.
    if (type.isValid() && !type.isDefault())
        return type.name().toUtf8();
    return "application/octet-stream";
}

} // namespace zv
