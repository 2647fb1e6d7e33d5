#pragma once

#include <string>
#include <vector>

namespace zv {

struct PageLink {
    std::string text; // the link's text, blanks folded
    std::string href; // the address as a browser reads it from the markup
};

// The <a href> links of an HTML page, in document order.
std::vector<PageLink> PageLinks(const std::string& html);

} // namespace zv
