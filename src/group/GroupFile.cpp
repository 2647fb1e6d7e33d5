#include "group/GroupFile.h"

#include "catalog/IsTrue.h"
#include "platform/CodePage.h"
#include "platform/RandomAccessFile.h"

#include <stdexcept>

namespace zv {

const char* const kGroupFileMarker = "ORX Zavizedu Group File";

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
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
