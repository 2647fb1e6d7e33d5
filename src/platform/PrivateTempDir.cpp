/*
 * Creates, locks and removes private temporary directories for each run, and clears those left by
 * runs that died. A run's directory holds a .lock file locked with flock for as long as the object
 * lives. RemoveAbandonedTempDirs treats a directory whose lock it can take as abandoned. TempBase
 * and IsRunDirectoryName fix where these directories live and how they are named, for both sides.
 */
#include "platform/PrivateTempDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace zv {
namespace {

constexpr const char* kPrefix = "zavizedu-";
constexpr size_t kUniquePart = 6; // the XXXXXX of mkdtemp

} // namespace

std::string TempBase() {
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    std::string folder = std::string(base != nullptr && *base != '\0' ? base : "/tmp");
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

bool IsRunDirectoryName(const std::string& name) {
    // The prefix (9 characters) followed by exactly the six that mkdtemp fills in, 15 in all; a
    // name of any other length is not a run directory.
    return name.size() == std::strlen(kPrefix) + kUniquePart && name.rfind(kPrefix, 0) == 0;
}

PrivateTempDir::PrivateTempDir() {
    std::string pattern = TempBase() + kPrefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp fills in the XXXXXX and creates the directory with mode 0700.
    if (::mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary directory: " +
                                 std::string(std::strerror(errno)));
    path_ = buffer.data();
    // The lock is taken under another name and then put in place, so that ".lock" is never
    // seen unlocked while this run lives.
    const std::string pending = path_ + "/.lock-new";
    lockFd_ = ::open(pending.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0 ||
        ::rename(pending.c_str(), (path_ + "/.lock").c_str()) != 0) {
        // errno is saved before close and the removal can change it.
        const int error = errno;
        if (lockFd_ >= 0)
            ::close(lockFd_);
        RemoveTree(path_);
        throw std::runtime_error("cannot lock a temporary directory: " +
                                 std::string(std::strerror(error)));
    }
}

PrivateTempDir::~PrivateTempDir() {
    // The tree is removed while the lock is still held, so no other run finds the directory
    // unlocked and removes it at the same time.
    RemoveTree(path_);
    ::close(lockFd_);
}

void RemoveAbandonedTempDirs() {
    const std::string base = TempBase();
    DIR* folder = ::opendir(base.c_str());
    if (folder == nullptr)
        return;
    std::vector<std::string> abandoned;
    while (dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (!IsRunDirectoryName(name))
            continue;
        const std::string path = base + name;
        struct stat st {};
        // lstat keeps a link named like ours from being followed; only real directories owned by
        // this user are considered.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        const int fd = ::open((path + "/.lock").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue; // not one of ours, or one still being made
        // Taking the lock at once means no living run holds it; closing the descriptor releases it
        // again.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            abandoned.push_back(path);
        ::close(fd);
    }
    ::closedir(folder);
    // Removal waits until the listing is closed, so entries are not deleted while readdir walks
    // them.
    for (const std::string& path : abandoned)
        RemoveTree(path);
}

void MakePrivateDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0)
        return;
    struct stat st {};
    // lstat refuses a link to a directory, and an existing directory must belong to this user.
    if (errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid())
        return;
    throw std::runtime_error("cannot create directory " + path);
}

void RemoveTree(const std::string& path) {
    // An empty path does nothing.
    if (path.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored); // removes links, not their targets
}

} // namespace zv
