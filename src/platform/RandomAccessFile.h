#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zv {

// The little-endian two's-complement int32 stored at `bytes`.
int32_t Int32LittleEndian(const char* bytes);

// A read that the file cannot satisfy (past its end, negative position, I/O failure).
class FileReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A file opened for binary reading at 0-based positions; closed when the object goes.
class RandomAccessFile {
  public:
    explicit RandomAccessFile(const std::string& path); // throws FileReadError
    ~RandomAccessFile();
    RandomAccessFile(const RandomAccessFile&) = delete;
    RandomAccessFile& operator=(const RandomAccessFile&) = delete;

    int64_t Size() const { return size_; }
    // Exactly `length` bytes at `position`, or FileReadError.
    std::string ReadAt(int64_t position, int64_t length) const;
    int32_t ReadInt32At(int64_t position) const;
    int16_t ReadInt16At(int64_t position) const;

  private:
    int fd_ = -1;
    int64_t size_ = 0;
};

} // namespace zv
