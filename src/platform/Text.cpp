/*
 * Text helpers that change and compare only ASCII letters and never consult the locale. They trim
 * blanks, change case, compare without regard to case through one pair of character maps, and
 * split text at a separator.
 */
#include "platform/Text.h"

#include <algorithm>

namespace zv {
namespace {

char UpperChar(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char LowerChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// For "  ab \n", first is 2 and the last non-blank is 3, giving "ab"; an empty or all-blank text
// gives an empty view. The view points into `text`, which must outlive it.
std::string_view TrimBlanksView(std::string_view text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string TrimBlanks(const std::string& text) {
    return std::string(TrimBlanksView(text));
}

std::string UpperAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), UpperChar);
    return text;
}

std::string LowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), LowerChar);
    return text;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Texts of different sizes differ at once; otherwise each pair of characters is compared after
    // both are mapped to upper case.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return UpperChar(x) == UpperChar(y);
           });
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

// "a,,b" split at "," gives "a", "" and "b". An empty separator would be found at `start` every
// time and the loop would never advance, so callers must pass a non-empty one.
std::vector<std::string> SplitText(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        // At the last piece `end` is npos, and substr takes the rest of the text.
        pieces.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return pieces;
        start = end + separator.size();
    }
}

} // namespace zv
