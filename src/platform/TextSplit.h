#pragma once

#include <string>
#include <vector>

namespace zv {

// The pieces of `text` between occurrences of `separator` (never empty), empty pieces kept;
// an empty text gives one empty piece.
std::vector<std::string> SplitText(const std::string& text, const std::string& separator);

} // namespace zv
