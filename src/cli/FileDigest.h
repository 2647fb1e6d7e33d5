#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zv::cli {

struct FileDigest {
    int64_t size = 0;
    std::string sha256; // lower-case hex
};

// Size and SHA-256 of a file, or none when it cannot be read.
std::optional<FileDigest> DigestOf(const std::string& path);

} // namespace zv::cli
