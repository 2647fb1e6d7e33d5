#include "group/GroupFile.h"

#include "platform/CodePage.h"
#include "platform/RandomAccessFile.h"
#include "platform/Text.h"

#include <stdexcept>

namespace zv {

const char* const kGroupFileMarker = "ORX Zavizedu Group File";

namespace {

// Lines ended by LF or CR LF; a line break at the very end starts no further line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines = SplitText(text, "\n");
    if (lines.back().empty())
        lines.pop_back();
    for (std::string& line : lines) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
    }
    return lines;
}

} // namespace

std::optional<std::vector<std::string>> ReadGroupFile(const std::string& path) {
    RandomAccessFile file(path);
    // A list of paths; anything this large is not a group file worth reading into memory.
    constexpr int64_t kMaxSize = 16 * 1024 * 1024;
    if (file.Size() > kMaxSize)
        throw std::runtime_error("The group file is too large.");
    std::vector<std::string> lines =
        SplitLines(AnsiCodePage::Default().ToUtf8(file.ReadAt(0, file.Size())));
    const std::string marker = UpperAscii(kGroupFileMarker);
    if (lines.empty() || UpperAscii(lines.front().substr(0, marker.size())) != marker)
        return std::nullopt;
    lines.erase(lines.begin());
    return lines;
}

} // namespace zv
