/*
 * Wraps a read-only descriptor for positioned reads of a regular file, with little-endian integer
 * readers built on ReadAt. The size is taken once at open, and every read is checked against it.
 */
#include "platform/RandomAccessFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zv {

RandomAccessFile::RandomAccessFile(const std::string& path) {
    // A pipe put where a file should be must not block the open; it is refused below.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0)
        throw FileReadError("cannot open " + path + ": " + std::strerror(errno));
    struct stat st {};
    // fstat checks the file actually opened, not whatever the name points to later.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw FileReadError("not a regular file: " + path);
    }
    size_ = st.st_size;
}

RandomAccessFile::~RandomAccessFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::string RandomAccessFile::ReadAt(int64_t position, int64_t length) const {
    // Comparing length with size_ - position avoids overflowing position + length. For example,
    // size 10, position 8 and length 3 give 3 > 2, so the read is refused.
    if (position < 0 || length < 0 || position > size_ || length > size_ - position)
        throw FileReadError("read past the end of the file");
    std::string bytes(static_cast<size_t>(length), '\0');
    int64_t done = 0;
    while (done < length) {
        ssize_t n = ::pread(fd_, bytes.data() + done, static_cast<size_t>(length - done),
                            static_cast<off_t>(position + done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes means the file ended early, for example because it shrank after the open.
        if (n <= 0)
            throw FileReadError("read error");
        done += n;
    }
    return bytes;
}

int32_t Int32LittleEndian(const char* bytes) {
    // Each char goes through uint8_t first so that a high byte is not sign-extended; bytes 01 00
    // 00 80 give 0x80000001, which is -2147483647.
    auto byte = [bytes](int i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])); };
    return static_cast<int32_t>(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24);
}

int32_t RandomAccessFile::ReadInt32At(int64_t position) const {
    return Int32LittleEndian(ReadAt(position, 4).data());
}

int16_t RandomAccessFile::ReadInt16At(int64_t position) const {
    std::string b = ReadAt(position, 2);
    // Bytes FE FF give 0xFFFE, which reads back as -2.
    uint16_t v =
        static_cast<uint16_t>(static_cast<uint8_t>(b[0]) | static_cast<uint8_t>(b[1]) << 8);
    return static_cast<int16_t>(v);
}

} // namespace zv
