#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zv {

// The first line of every group file starts with this text, then "=" and the count.
extern const char* const kGroupFileMarker;

// The catalog paths a group file lists, in order, converted from the ANSI code page; none
// when its first line does not start with the marker (in any case). Lines may end in CR LF
// or LF. Throws std::runtime_error when the file cannot be read.
std::optional<std::vector<std::string>> ReadGroupFile(const std::string& path);

} // namespace zv
