#pragma once

#include "platform/Zlib.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

// A stored block's text as UTF-8, given piece by piece so that a big block is never held
// whole, inflated or not: the same text as inflating the whole stream into its stated length
// (what the stream does not fill, having ended early or broken off, is blank) and reading
// that in the catalog's code page.
class BlockTextReader {
  public:
    // `stored` must outlive the reader; `length` is the stated uncompressed length of a
    // compressed block and is not used for one stored as it is.
    BlockTextReader(std::string_view stored, bool compressed, int64_t length);

    // Writes the next at most `capacity` bytes of the text to `out`; how many, 0 at its end.
    size_t Read(char* out, size_t capacity);

  private:
    // The next piece of the block's bytes, made text in `text_`; false at the end.
    bool NextPiece();

    std::string_view stored_;
    bool compressed_;
    size_t remaining_; // bytes of the block still to come, before the code page
    size_t storedAt_ = 0;
    ZlibInflater inflater_;
    std::string piece_;
    std::string text_;
    size_t textAt_ = 0;
};

} // namespace zv
