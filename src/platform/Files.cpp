/*
 * Writes and reads whole files with POSIX calls, turning every failure into an exception. WriteAll
 * is the loop under both writers. WriteNewFile removes whatever has the name and creates the file
 * afresh. WriteFileAtomically builds the content in a temporary file beside the target and renames
 * it over the target. ReadWholeFile reads through RandomAccessFile, so it throws FileReadError.
 */
#include "platform/Files.h"

#include "platform/RandomAccessFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace zv {
namespace {

// A write may take fewer bytes than asked, so the loop resumes from `done`; an interrupted call is
// retried, and a zero or negative count ends in an exception.
void WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error(std::strerror(errno));
        done += static_cast<size_t>(n);
    }
}

} // namespace

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void WriteNewFile(const std::string& path, const std::string& bytes) {
    struct stat st {};
    // Whatever has the name, a link included, is unlinked first so the exclusive open can succeed;
    // O_EXCL with O_NOFOLLOW then refuses anything that appears there meanwhile instead of writing
    // through it.
    if (::lstat(path.c_str(), &st) == 0 && ::unlink(path.c_str()) != 0)
        throw std::runtime_error("cannot replace " + path);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    // A failed write closes and removes the new file, so no partial file stays behind.
    try {
        WriteAll(fd, bytes);
    } catch (const std::exception& e) {
        ::close(fd);
        ::unlink(path.c_str());
        throw std::runtime_error("cannot write " + path + ": " + e.what());
    }
    if (::close(fd) != 0)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadWholeFile(const std::string& path) {
    RandomAccessFile file(path);
    return file.ReadAt(0, file.Size());
}

void WriteFileAtomically(const std::string& path, const std::string& bytes) {
    std::string pattern = path + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // The temporary file sits beside the target so the rename stays on one file system and
    // replaces the target in one step; mkstemp creates it with mode 0600.
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw std::runtime_error("cannot create a file beside " + path + ": " +
                                 std::strerror(errno));
    try {
        WriteAll(fd, bytes);
        // Syncing before the rename puts the new bytes on disk before the name points at them.
        if (::fsync(fd) != 0)
            throw std::runtime_error(std::strerror(errno));
    } catch (const std::exception& e) {
        ::close(fd);
        ::unlink(name.data());
        throw std::runtime_error("cannot write " + path + ": " + e.what());
    }
    ::fchmod(fd, 0644);
    // The mode has just been widened from mkstemp's 0600 to 0644; a failed close or rename removes
    // the temporary file and leaves the target as it was.
    if (::close(fd) != 0 || std::rename(name.data(), path.c_str()) != 0) {
        ::unlink(name.data());
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    }
}

} // namespace zv
