#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace zv::cli {

// JSON values whose object fields keep the order they were added in.
using Json = nlohmann::ordered_json;

// Compact text, non-ASCII kept as UTF-8; bytes that are not UTF-8 become U+FFFD, since the
// tool's output must stay readable whatever a catalog holds.
inline std::string JsonText(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace zv::cli
