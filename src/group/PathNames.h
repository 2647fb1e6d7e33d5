#pragma once

#include <string>

namespace zv {

// The text after the last "/"; a "/" at the very end does not count, so "/a/b/" gives "b/".
// A name without "/" is returned whole.
std::string FileNameOfPath(const std::string& path);

// The text after the last "." that is not the last character, or empty.
std::string ExtensionOf(const std::string& name);

// The folder part of a path up to and including its last "/", or empty.
std::string DirectoryOfPath(const std::string& path);

// The path made whole from the current folder when it is relative (no links resolved).
std::string AbsolutePath(const std::string& path);

} // namespace zv
