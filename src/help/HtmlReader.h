#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zv {

// What a help file's HTML holds, read as a stream of events by libxml2's HTML parser, which
// takes tag soup as browsers do. Nothing is fetched and no tree is built, so however deep the
// nesting, memory follows the size of the text.
class HtmlHandler {
  public:
    virtual ~HtmlHandler() = default;

    // An element starts: its name in lower case, its attributes as name and value pairs
    // (UTF-8, entities resolved) ending in a null name.
    virtual void Start(const char* name, const char* const* attributes) = 0;
    virtual void End(const char* name) = 0;
    // Text outside scripts and style sheets, UTF-8, in pieces.
    virtual void Text(const char* text, size_t length) = 0;

    // Set by the handler when it has seen enough: reading stops.
    bool done = false;
};

// The character set to read `bytes` in: the one they declare near their start (a BOM, or a
// charset in a meta element or an XML declaration, when libxml2 knows it), else UTF-8 when
// they are valid UTF-8, else `fallback`.
std::string HtmlEncoding(std::string_view bytes, const std::string& fallback);

// Reads `bytes` as HTML in HtmlEncoding(bytes, fallback), reporting to `handler`.
void ReadHtml(const std::string& bytes, const std::string& fallback, HtmlHandler& handler);

// The value of attribute `name` (ASCII, any case) in a Start call's list, or null.
const char* Attribute(const char* const* attributes, const char* name);

} // namespace zv
