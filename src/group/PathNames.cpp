/*
 * Splits slash-separated paths into name, extension and folder by plain text search, and makes
 * relative paths absolute through std::filesystem.
 */
#include "group/PathNames.h"

#include <filesystem>
#include <system_error>

namespace zv {

std::string FileNameOfPath(const std::string& path) {
    if (path.size() < 2)
        return path;
    // Searching from the second-last character skips a trailing slash: "/a/b/" finds the slash at
    // 2 and gives "b/".
    size_t slash = path.rfind('/', path.size() - 2);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtensionOf(const std::string& name) {
    if (name.size() < 2)
        return "";
    size_t dot = name.rfind('.', name.size() - 2);
    return dot == std::string::npos ? "" : name.substr(dot + 1);
}

std::string DirectoryOfPath(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path.front() == '/')
        return path;
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(path, error);
    // On error the path comes back unchanged.
    return error ? path : whole.lexically_normal().string();
}

} // namespace zv
