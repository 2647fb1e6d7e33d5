/*
 * Resolves a side-data path to a plain XML file. The file itself is used when ScopedFile allows
 * it; otherwise its ".tbr" sibling is inflated chunk by chunk into a private file in the temporary
 * directory. NewFile owns that copy and deletes it unless Keep is called, which happens only after
 * InflateInto has checked the whole stream. PrepareSideData catches exceptions and returns empty,
 * with the reason in `failure` when given. SideDataExists makes the same choice of file without
 * reading anything.
 */
#include "catalog/SideDataFile.h"

#include "platform/Files.h"
#include "platform/RandomAccessFile.h"
#include "platform/ReadScope.h"
#include "platform/Zlib.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace zv {
namespace {

// The file starts with a 4-byte declared size; the zlib stream begins right after it.
constexpr int64_t kHeaderSize = 4;
constexpr size_t kChunkSize = 256 * 1024;

std::string DecodeBlanks(std::string path) {
    // For example, "a%20b%20c.xml" becomes "a b c.xml". The search resumes just after each
    // replaced blank.
    for (size_t at = path.find("%20"); at != std::string::npos; at = path.find("%20", at + 1))
        path.replace(at, 3, " ");
    return path;
}

// A new private file for the copy; a link planted at the name is removed, never followed.
class NewFile {
  public:
    explicit NewFile(const std::string& path) : path_(path) {
        struct stat st {};
        // lstat does not follow links, so whatever is at the name, link or not, is itself
        // unlinked. O_EXCL with O_NOFOLLOW then refuses any name that reappears before open. Mode
        // 0600 limits the copy to its owner.
        if (::lstat(path.c_str(), &st) == 0 && ::unlink(path.c_str()) != 0)
            throw std::runtime_error("cannot replace " + path);
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0)
            throw std::runtime_error("cannot create " + path);
    }
    ~NewFile() {
        if (fd_ >= 0)
            ::close(fd_);
        // Any return or exception before Keep removes the partial copy.
        if (!kept_)
            ::unlink(path_.c_str());
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    void Write(const unsigned char* bytes, size_t length) {
        while (length > 0) {
            ssize_t n = ::write(fd_, bytes, length);
            // An interrupted write is retried, a short write continues with the rest, and a write
            // of zero bytes counts as failure.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw std::runtime_error("cannot write " + path_);
            bytes += n;
            length -= static_cast<size_t>(n);
        }
    }
    // Closes the file and keeps it; until then a failure removes it.
    void Keep() {
        // fd_ is cleared first so the destructor never closes it twice. If close fails, kept_
        // stays false and the destructor removes the file.
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            throw std::runtime_error("cannot write " + path_);
        kept_ = true;
    }

  private:
    std::string path_;
    int fd_ = -1;
    bool kept_ = false;
};

// Streams the zlib data of `source` into `target`; false unless the stream ends exactly at the
// end of the file and gives exactly `expected` bytes.
bool InflateInto(const RandomAccessFile& source, NewFile& target, uint64_t expected) {
    ZlibInflater inflater;
    std::vector<unsigned char> out(kChunkSize);
    std::string in;
    int64_t position = kHeaderSize;
    uint64_t written = 0;
    while (!inflater.Ended()) {
        // A new chunk is read only once the inflater has used the previous one. A length of zero
        // or less means the file ended before the zlib stream did.
        if (inflater.InputUsed()) {
            int64_t length = std::min<int64_t>(kChunkSize, source.Size() - position);
            if (length <= 0)
                return false; // cut short
            in = source.ReadAt(position, length);
            position += length;
            inflater.Give(in);
        }
        const std::optional<size_t> produced = inflater.Inflate(out.data(), out.size());
        if (!produced)
            return false;
        written += *produced;
        // Checked before writing, so output beyond the declared size never reaches the disk. For
        // example, declared 1000 with 1200 produced returns false here.
        if (written > expected)
            return false;
        target.Write(out.data(), *produced);
    }
    // Trailing bytes inside the last chunk leave input unused, and trailing bytes beyond it leave
    // position short of the file size; either fails.
    return written == expected && inflater.InputUsed() && position == source.Size();
}

} // namespace

std::string PrepareSideData(const std::string& path, const std::vector<std::string>& folders,
                            const std::string& tempDir, std::string* failure) {
    try {
        std::string plain = DecodeBlanks(path);
        if (auto file = ScopedFile(plain, folders))
            return *file;
        // A file that exists but which ScopedFile refused does not fall back to its ".tbr". Names
        // under four characters have no extension to swap.
        if (FileExists(plain) || plain.size() < 4)
            return {}; // there, but not the catalog's to read
        // The last four characters are replaced, so "data.xml" looks for "data.tbr".
        const auto sideData = ScopedFile(plain.substr(0, plain.size() - 4) + ".tbr", folders);
        if (!sideData)
            return {};
        std::string target = tempDir;
        if (target.empty() || target.back() != '/')
            target += '/';
        target += kSideDataCopyName;

        RandomAccessFile source(*sideData);
        // The declared size is read before the copy is created; a negative size is refused.
        int32_t declared = source.ReadInt32At(0);
        NewFile copy(target);
        if (declared < 0 || !InflateInto(source, copy, static_cast<uint64_t>(declared)))
            return {};
        copy.Keep();
        return target;
    } catch (const std::exception& e) {
        if (failure != nullptr)
            *failure = "preparing the side data " + path + ": " + e.what();
        return {};
    }
}

bool SideDataExists(const std::string& path, const std::vector<std::string>& folders) {
    const std::string plain = DecodeBlanks(path);
    if (ScopedFile(plain, folders))
        return true;
    // Mirrors PrepareSideData's choice of file without opening the ".tbr".
    return !FileExists(plain) && plain.size() >= 4 &&
           ScopedFile(plain.substr(0, plain.size() - 4) + ".tbr", folders).has_value();
}

} // namespace zv
