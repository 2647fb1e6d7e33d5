/*
 * Serves a help page and the other files in its folder from disk. Open resolves the page's real
 * folder and start page once. Each Read then maps a request path to a file under that folder,
 * refuses any path that leaves it, and reads the file whole through ReadWhole, which also caps the
 * size.
 */
#include "help/HelpFolder.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace zv {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kLargestFile = 64ull * 1024 * 1024;

std::optional<std::string> ReadWhole(const fs::path& file) {
    std::error_code error;
    // Directories, devices, unreadable files and files over 64 MiB give nothing. A failed size
    // query sets `error`, which the last test catches.
    if (!fs::is_regular_file(file, error) || fs::file_size(file, error) > kLargestFile || error)
        return std::nullopt;
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

} // namespace

std::unique_ptr<HelpFolder> HelpFolder::Open(const fs::path& page, std::string& error) {
    std::error_code failure;
    const fs::path file = fs::canonical(page, failure);
    // The page is read here only to prove it can be; the contents are dropped and read again when
    // the page is requested.
    if (failure || !ReadWhole(file)) {
        error = "The file is missing or cannot be read.";
        return nullptr;
    }
    std::unique_ptr<HelpFolder> folder(new HelpFolder);
    folder->root_ = file.parent_path();
    folder->startPage_ = "/" + file.filename().string();
    return folder;
}

std::optional<std::string> HelpFolder::Read(const std::string& path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
        return std::nullopt;
    const fs::path relative = fs::path(path).relative_path();
    for (const fs::path& part : relative) {
        if (part == "..")
            return std::nullopt;
    }
    // Links inside the folder may still lead out of it.
    std::error_code error;
    const fs::path file = fs::canonical(root_ / relative, error);
    if (error)
        return std::nullopt;
    // A link in the folder that points at /etc/x leaves "../etc/x" here, so it is refused.
    const fs::path inside = file.lexically_relative(root_);
    if (inside.empty() || *inside.begin() == "..")
        return std::nullopt;
    return ReadWhole(file);
}

} // namespace zv
