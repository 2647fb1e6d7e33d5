// A stored block's text read piece by piece is the text of the whole block inflated at once.
#include "catalog/BlockText.h"
#include "platform/CodePage.h"
#include "platform/Zlib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zv {
namespace {

// The whole block at once: inflated into its stated length (the rest left blank), then read
// in the catalog's code page.
std::string AllAtOnce(const std::string& stored, bool compressed, int64_t length) {
    if (!compressed)
        return AnsiCodePage::Default().ToUtf8(std::string(stored));
    std::string area(static_cast<size_t>(length), ' ');
    ZlibUncompressInto(stored, area);
    return AnsiCodePage::Default().ToUtf8(std::move(area));
}

std::string PieceByPiece(const std::string& stored, bool compressed, int64_t length,
                         size_t capacity) {
    BlockTextReader reader(stored, compressed, length);
    std::string text;
    std::vector<char> buffer(capacity);
    while (size_t count = reader.Read(buffer.data(), buffer.size()))
        text.append(buffer.data(), count);
    return text;
}

TEST(BlockTextTest, PiecesMakeTheWholeBlockWhateverTheStreamDoes) {
    // Longer than one piece, with windows-1252 bytes (two bytes each once read) throughout.
    std::string text;
    for (int i = 0; i < 30000; ++i)
        text += "<A N=\"" + std::to_string(i) + "\">caf\xE9 \x80</A>";
    const std::string stream = ZlibCompress(text);
    std::string corrupt = stream;
    corrupt[corrupt.size() / 2] = static_cast<char>(corrupt[corrupt.size() / 2] ^ 0x55);
    std::string badChecksum = stream;
    badChecksum.back() = static_cast<char>(badChecksum.back() ^ 1);
    const auto size = static_cast<int64_t>(text.size());
    struct Case {
        const char* name;
        std::string stored;
        bool compressed;
        int64_t length;
    };
    const std::vector<Case> cases = {
        {"compressed", stream, true, size},
        {"stored as it is", text, false, 0},
        {"stream shorter than stated", stream, true, size + 70000},
        {"stream longer than stated", stream, true, size / 3},
        {"cut short", stream.substr(0, stream.size() / 2), true, size},
        {"damaged in the middle", corrupt, true, size},
        {"bad checksum", badChecksum, true, size},
        {"not a stream at all", "plain bytes", true, 1000},
        {"empty", "", true, 0},
    };
    for (const Case& c : cases) {
        const std::string expected = AllAtOnce(c.stored, c.compressed, c.length);
        for (size_t capacity : {size_t{1}, size_t{7}, size_t{4000}, size_t{1} << 20})
            EXPECT_EQ(PieceByPiece(c.stored, c.compressed, c.length, capacity), expected)
                << c.name << ", " << capacity << " bytes at a time";
    }
}

} // namespace
} // namespace zv
