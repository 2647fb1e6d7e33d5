#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zv {

// Where the pages of a help window come from: the entries of a compiled help file, or the
// files beside an HTML page. Paths are absolute within the source ("/dir/page.htm"), UTF-8.
class HelpSource {
  public:
    virtual ~HelpSource() = default;

    // The bytes of the entry at `path`, or nothing when the source has no such entry.
    virtual std::optional<std::string> Read(const std::string& path) = 0;
    // The size of the entry at `path` without reading it, when the source can tell.
    virtual std::optional<size_t> Size(const std::string& path) {
        static_cast<void>(path);
        return std::nullopt;
    }
    // The page shown first.
    virtual std::string StartPage() const = 0;
    // The title the help file gives its window; empty when it names none.
    virtual std::string Title() const = 0;

    // The entries holding the table of contents and the index (sitemap files), empty when the
    // source has none.
    virtual std::string ContentsFile() const { return {}; }
    virtual std::string IndexFile() const { return {}; }
    // The character set of texts that declare none (an iconv name).
    virtual std::string Encoding() const { return "windows-1252"; }
    // The HTML pages of the source, at most `most` of them, in the source's own order.
    virtual std::vector<std::string> Pages(size_t most) {
        static_cast<void>(most);
        return {};
    }
};

} // namespace zv
