#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zv {

// Lays out a catalog file: "TBE ", the control block (plain or compressed), the block
// directory, then the blocks in the order given. Positions in the directory are 1-based.
class ContainerWriter {
  public:
    struct Block {
        int32_t id = 0;
        std::string content; // as it should read back (before compression)
        bool compressed = false;
    };

    static std::string Build(const std::string& control, bool compressControl,
                             const std::vector<Block>& blocks);

    // The stored form of one block: the content, or int32 size + zlib stream.
    static std::string StoredForm(const std::string& content, bool compressed);
    static void AppendInt32(std::string& out, int32_t value);
    static void AppendInt16(std::string& out, int16_t value);
};

} // namespace zv
