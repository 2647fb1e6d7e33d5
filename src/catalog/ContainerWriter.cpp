/*
 * Builds the byte layout that ContainerReader reads back: "TBE ", an int16 compression flag, the
 * int32 control length, the control block, an int32 block count, 12-byte directory entries, and
 * then the stored blocks. All integers are little-endian. A compressed block or control block is
 * stored as its int32 uncompressed size followed by the zlib stream.
 */
#include "catalog/ContainerWriter.h"

#include "platform/Zlib.h"

#include <stdexcept>

namespace zv {

// Writes the low byte first, so 0x01020304 becomes 04 03 02 01; negative values go out as two's
// complement.
void ContainerWriter::AppendInt32(std::string& out, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void ContainerWriter::AppendInt16(std::string& out, int16_t value) {
    uint16_t v = static_cast<uint16_t>(value);
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

std::string ContainerWriter::StoredForm(const std::string& content, bool compressed) {
    if (!compressed)
        return content;
    std::string stored;
    AppendInt32(stored, static_cast<int32_t>(content.size()));
    stored += ZlibCompress(content);
    return stored;
}

std::string ContainerWriter::Build(const std::string& control, bool compressControl,
                                   const std::vector<Block>& blocks) {
    std::string controlStored = StoredForm(control, compressControl);
    // Leaves out the four-byte size prefix, as the reader expects when it places the directory.
    int32_t controlLength = static_cast<int32_t>(controlStored.size() - (compressControl ? 4 : 0));

    std::vector<std::string> stored;
    stored.reserve(blocks.size());
    for (const Block& block : blocks)
        stored.push_back(StoredForm(block.content, block.compressed));

    std::string out = "TBE ";
    AppendInt16(out, compressControl ? 1 : 0);
    AppendInt32(out, controlLength);
    out += controlStored;
    AppendInt32(out, static_cast<int32_t>(blocks.size()));
    // Gives the first block's 1-based position. For a 20-byte plain control block and 2 blocks,
    // out holds 34 bytes, so the first block sits at 34 + 24 + 1 = 59.
    int64_t position =
        static_cast<int64_t>(out.size()) + 12 * static_cast<int64_t>(blocks.size()) + 1;
    for (size_t i = 0; i < blocks.size(); ++i) {
        // The directory length excludes the size prefix, while the position advances by the full
        // stored size.
        int64_t length = static_cast<int64_t>(stored[i].size()) - (blocks[i].compressed ? 4 : 0);
        // Offsets are int32, so no block may end beyond INT32_MAX.
        if (position + static_cast<int64_t>(stored[i].size()) > INT32_MAX)
            throw std::runtime_error("catalog larger than the format allows");
        AppendInt32(out, blocks[i].id);
        AppendInt32(out, static_cast<int32_t>(position));
        AppendInt32(out, static_cast<int32_t>(length));
        position += static_cast<int64_t>(stored[i].size());
    }
    for (const std::string& s : stored)
        out += s;
    return out;
}

} // namespace zv
