#include "app/browser/SupportFiles.h"

#include <QMimeDatabase>
#include <QString>

#include <filesystem>
#include <utility>

namespace zv {
namespace fs = std::filesystem;

namespace {

bool Inside(const std::string& path, const std::string& root) {
    if (root == "/")
        return true;
    return path.size() > root.size() + 1 && path.compare(0, root.size(), root) == 0 &&
           path[root.size()] == '/';
}

} // namespace

std::optional<std::string> AllowedFile(const std::string& requested,
                                       const std::vector<std::string>& roots) {
    if (requested.empty() || requested.front() != '/' || requested.find('\0') != std::string::npos)
        return std::nullopt;
    std::error_code ec;
    const fs::path file = fs::canonical(requested, ec);
    if (ec || !fs::is_regular_file(file, ec) || ec)
        return std::nullopt;
    for (const std::string& root : roots) {
        if (root.empty())
            continue;
        const fs::path canonicalRoot = fs::canonical(root, ec);
        if (ec || !fs::is_directory(canonicalRoot, ec))
            continue;
        if (Inside(file.string(), canonicalRoot.string()))
            return file.string();
    }
    return std::nullopt;
}

QByteArray MimeTypeOf(const std::string& path) {
    // The engine is strict about a few types (style sheets, scripts); say those ourselves.
    static const std::pair<const char*, const char*> kKnown[] = {
        {"htm", "text/html"},      {"html", "text/html"},  {"css", "text/css"},
        {"js", "text/javascript"}, {"xml", "text/xml"},    {"xsl", "text/xml"},
        {"svg", "image/svg+xml"},  {"png", "image/png"},   {"gif", "image/gif"},
        {"jpg", "image/jpeg"},     {"jpeg", "image/jpeg"}, {"bmp", "image/bmp"},
        {"ico", "image/x-icon"},   {"txt", "text/plain"},  {"pdf", "application/pdf"},
    };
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
    if (type.isValid() && !type.isDefault())
        return type.name().toUtf8();
    return "application/octet-stream";
}

} // namespace zv
