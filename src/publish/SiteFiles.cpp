/*
 * Writes the files of an exported site below one root folder. Write checks each segment of a name
 * against a small character set, then makes the parent folders one at a time under the root,
 * confirming each with lstat. Only then does it open the file with O_NOFOLLOW, so neither a folder
 * nor the final file is reached through a symbolic link. Copy reads a whole source file into
 * memory and goes through the same Write path. PrepareOutputFolder readies the root before any of
 * these writes.
 */
#include "publish/SiteFiles.h"

#include "platform/Files.h"
#include "platform/Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace zv {
namespace {

std::runtime_error WriteError(const std::string& path, int error) {
    return std::runtime_error("cannot write " + path + ": " + std::strerror(error));
}

// Rejects a segment that is empty, made only of dots (".", ".." or "..."), or longer than 200
// bytes. It also rejects any byte outside the set, so non-ASCII bytes fail. For example "a b.txt"
// passes, while for ".." find_first_not_of('.') gives npos and the segment is refused.
bool PlainSegment(const std::string& segment) {
    if (segment.empty() || segment.find_first_not_of('.') == std::string::npos ||
        segment.size() > 200)
        return false;
    for (char c : segment) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' || c == ' ';
        if (!plain)
            return false;
    }
    return true;
}

} // namespace

// Trailing slashes are trimmed but a lone "/" is kept, so "out//" becomes "out" and joining it
// with "/" plus a name gives a single separator.
SiteFiles::SiteFiles(std::string root) : root_(std::move(root)) {
    while (root_.size() > 1 && root_.back() == '/')
        root_.pop_back();
}

bool SiteFiles::IsPlainName(const std::string& name) {
    if (name.empty())
        return false;
    // Every segment SplitText yields must pass, so a name is refused as a whole if any one of its
    // folders fails.
    for (const std::string& segment : SplitText(name, "/")) {
        if (!PlainSegment(segment))
            return false;
    }
    return true;
}

void SiteFiles::MakeFolders(const std::string& name) const {
    std::string path = root_;
    const std::vector<std::string> segments = SplitText(name, "/");
    // The last segment is the file name, so it is skipped. For "cat/pages/a.html" this makes
    // root/cat and then root/cat/pages.
    for (size_t at = 0; at + 1 < segments.size(); ++at) {
        path += "/" + segments[at];
        // EEXIST is tolerated so that writes can share folders, but an existing entry might be a
        // file or a link; the lstat check that follows covers that.
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
            throw WriteError(path, errno);
        struct stat st {};
        // A link planted where a folder of ours goes is not followed.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            throw std::runtime_error("cannot write " + path + ": it is not a folder");
    }
}

void SiteFiles::Write(const std::string& name, const std::string& bytes) const {
    if (!IsPlainName(name))
        throw std::runtime_error("refused to write a file named " + name);
    MakeFolders(name);
    const std::string path = root_ + "/" + name;
    // O_TRUNC replaces an earlier file of the same name, and O_NOFOLLOW makes the open fail when
    // the last component is a symbolic link.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        throw WriteError(path, errno);
    size_t written = 0;
    // write may take fewer bytes than asked, so the loop resumes at the offset. EINTR is retried,
    // and a zero return is reported as ENOSPC so the loop cannot spin forever.
    while (written < bytes.size()) {
        const ssize_t step = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0) {
            const int error = step < 0 ? errno : ENOSPC;
            ::close(fd);
            throw WriteError(path, error);
        }
        written += static_cast<size_t>(step);
    }
    // Errors from earlier writes can first show up at close, so its result is checked too.
    if (::close(fd) != 0)
        throw WriteError(path, errno);
}

void SiteFiles::Copy(const std::string& name, const std::string& source) const {
    Write(name, ReadWholeFile(source));
}

void PrepareOutputFolder(const std::string& folder, bool overwrite) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Using the error_code form means a missing folder does not throw. status follows links, so a
    // link to a folder counts as a folder.
    const fs::file_status status = fs::status(folder, error);
    if (fs::exists(status) && !fs::is_directory(status))
        throw std::runtime_error(folder + " is a file, not a folder");
    if (!fs::exists(status)) {
        fs::create_directories(folder, error);
        if (error)
            throw std::runtime_error("cannot create the folder " + folder + ": " + error.message());
        return;
    }
    // A directory_iterator that cannot open the folder compares equal to the end iterator, and
    // sets the error that is checked next.
    if (!overwrite && fs::directory_iterator(folder, error) != fs::directory_iterator())
        throw std::runtime_error(folder + " is not empty (give --force to write into it)");
    if (error)
        throw std::runtime_error("cannot read the folder " + folder + ": " + error.message());
}

} // namespace zv
