/*
 * Streams a stored block as UTF-8 in pieces of 64 KiB. NextPiece copies or inflates the next piece
 * of block bytes and converts it through the default code page; Read hands out that text and asks
 * for another piece each time the current one runs dry.
 */
#include "catalog/BlockText.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <cstring>

namespace zv {
namespace {

constexpr size_t kPiece = 64 * 1024;

} // namespace

BlockTextReader::BlockTextReader(std::string_view stored, bool compressed, int64_t length)
    : stored_(stored), compressed_(compressed),
      remaining_(compressed ? static_cast<size_t>(std::max<int64_t>(length, 0)) : stored.size()) {
    if (compressed_)
        inflater_.Give(stored_);
}

bool BlockTextReader::NextPiece() {
    if (remaining_ == 0)
        return false;
    const size_t size = std::min(kPiece, remaining_);
    piece_.resize(size);
    size_t filled = 0;
    if (!compressed_) {
        std::memcpy(piece_.data(), stored_.data() + storedAt_, size);
        storedAt_ += size;
        filled = size;
    } else {
        auto* out = reinterpret_cast<unsigned char*>(piece_.data());
        while (filled < size && !inflater_.Ended() && !inflater_.Failed())
            filled += inflater_.InflateSome(out + filled, size - filled);
        // A stream that ended early or broke off leaves the rest blank.
        std::fill(piece_.begin() + static_cast<ptrdiff_t>(filled), piece_.end(), ' ');
    }
    // Counted in block bytes whether or not the stream filled them: a stated length of 150000
    // gives pieces of 65536, 65536 and 18928.
    remaining_ -= size;
    text_ = AnsiCodePage::Default().ToUtf8(std::move(piece_));
    textAt_ = 0;
    return true;
}

size_t BlockTextReader::Read(char* out, size_t capacity) {
    while (textAt_ == text_.size()) {
        if (!NextPiece())
            return 0;
    }
    const size_t count = std::min(capacity, text_.size() - textAt_);
    std::memcpy(out, text_.data() + textAt_, count);
    textAt_ += count;
    return count;
}

} // namespace zv
