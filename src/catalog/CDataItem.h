/*
 * Plain set and get pairs for one directory entry's id, position, length and compression flag.
 */
#pragma once

#include <cstdint>
#include <string>

namespace zv {

// One entry of a catalog file's block directory.
class CDataItem {
  public:
    bool Compressed() const { return compressed_; }
    void SetCompressed(bool value) { compressed_ = value; }
    std::string Key() const { return KeyOf(id_); }
    void SetId(int32_t value) { id_ = value; }
    int32_t Id() const { return id_; }
    void SetOffset(int32_t value) { offset_ = value; }
    int32_t Offset() const { return offset_; } // 1-based file position
    void SetLength(int32_t value) { length_ = value; }
    int32_t Length() const { return length_; }

    // Id 42 gives the key "k42"; Key gives the same string for the entry's own id.
    static std::string KeyOf(int32_t id) { return "k" + std::to_string(id); }

  private:
    int32_t id_ = 0;
    int32_t offset_ = 0;
    int32_t length_ = 0;
    bool compressed_ = false;
};

} // namespace zv
