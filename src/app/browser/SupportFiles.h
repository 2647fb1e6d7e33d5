#pragma once

#include <QByteArray>

#include <optional>
#include <string>
#include <vector>

namespace zv {

// The canonical path of the file `requested` names when it is a regular file inside one of
// `roots` once every link and "." or ".." is resolved; none otherwise (missing, a folder,
// outside, or a relative name).
std::optional<std::string> AllowedFile(const std::string& requested,
                                       const std::vector<std::string>& roots);

// The content type a page's file is served with, from its name.
QByteArray MimeTypeOf(const std::string& path);

} // namespace zv
