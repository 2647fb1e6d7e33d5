#include "platform/PrivateTempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace zv {

PrivateTempDir::PrivateTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp");
    if (pattern.back() != '/')
        pattern += '/';
    pattern += "zavizedu-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary directory: " +
                                 std::string(std::strerror(errno)));
    path_ = buffer.data();
}

PrivateTempDir::~PrivateTempDir() {
    RemoveTree(path_);
}

void MakePrivateDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0)
        return;
    struct stat st {};
    if (errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid())
        return;
    throw std::runtime_error("cannot create directory " + path);
}

void RemoveTree(const std::string& path) {
    if (path.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored); // removes links, not their targets
}

} // namespace zv
