/*
 * Splits text at every occurrence of a separator and keeps empty pieces, with the same loop as
 * SplitText in the text helpers.
 */
#include "platform/TextSplit.h"

namespace zv {

std::vector<std::string> SplitText(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return pieces;
        start = end + separator.size();
    }
}

} // namespace zv
