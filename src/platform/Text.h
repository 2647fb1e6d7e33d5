#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zv {

// The blanks catalog text and XML trim: space, tab, carriage return and line feed.
inline constexpr std::string_view kBlanks = " \t\r\n";

// `text` without blanks at either end.
std::string_view TrimBlanksView(std::string_view text);
std::string TrimBlanks(const std::string& text);

// Only ASCII letters change: names and keywords in catalogs are ASCII, and the user's locale
// must not change how they compare.
std::string UpperAscii(std::string text);
std::string LowerAscii(std::string text);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);
bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix);

// The pieces of `text` between occurrences of `separator` (never empty), empty pieces kept;
// an empty text gives one empty piece.
std::vector<std::string> SplitText(const std::string& text, const std::string& separator);

} // namespace zv
