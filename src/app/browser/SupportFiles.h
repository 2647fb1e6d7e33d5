#pragma once

#include <QByteArray>

#include <string>

namespace zv {

// The content type a page's file is served with, from its name.
QByteArray MimeTypeOf(const std::string& path);

} // namespace zv
