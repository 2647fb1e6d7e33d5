#pragma once

#include "catalog/BlockText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zv {

// One fragment of a split data document, kept as stored until it is merged.
class CFragment {
  public:
    bool Loaded() const { return loaded_; }
    void SetLoaded(bool value) { loaded_ = value; }
    void SetData(std::string bytes) {
        storedLength_ = bytes.size();
        data_ = std::move(bytes);
    }
    bool Compressed() const { return compressed_; }
    void SetCompressed(bool value) { compressed_ = value; }
    void SetUnCompressedLength(int32_t value) { unCompressedLength_ = value; }
    int32_t UnCompressedLength() const { return unCompressedLength_; }
    // Bytes of text the fragment holds before the code page, known after its data is freed.
    size_t TextLength() const {
        return compressed_ ? static_cast<size_t>(std::max(unCompressedLength_, 0)) : storedLength_;
    }
    // The fragment's text (decompressed when stored compressed), as UTF-8, piece by piece;
    // the fragment must stay as it is while the reader is used.
    BlockTextReader Text() const;
    // Frees the stored bytes, once they have been read.
    void ReleaseData();
    int32_t ObjectId() const { return objectId_; }
    void SetObjectId(int32_t value) { objectId_ = value; }

  private:
    std::string data_;
    size_t storedLength_ = 0;
    int32_t objectId_ = 0;
    bool compressed_ = false;
    int32_t unCompressedLength_ = 0;
    bool loaded_ = false;
};

} // namespace zv
