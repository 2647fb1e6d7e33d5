#pragma once

#include <string>
#include <string_view>

namespace zv {

// Inflates a zlib stream into `area` (whose size is the expected length). Whatever decodes
// before an error or the end of the area stays in it; the zlib status is returned.
int ZlibUncompressInto(std::string_view stream, std::string& area);

// A zlib stream (RFC 1950) of `data`.
std::string ZlibCompress(std::string_view data);

} // namespace zv
