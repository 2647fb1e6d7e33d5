#pragma once

#include <optional>
#include <string>

namespace zv {

// Where the pages of a help window come from: the entries of a compiled help file, or the
// files beside an HTML page. Paths are absolute within the source ("/dir/page.htm"), UTF-8.
class HelpSource {
  public:
    virtual ~HelpSource() = default;

    // The bytes of the entry at `path`, or nothing when the source has no such entry.
    virtual std::optional<std::string> Read(const std::string& path) = 0;
    // The page shown first.
    virtual std::string StartPage() const = 0;
    // The title the help file gives its window; empty when it names none.
    virtual std::string Title() const = 0;
};

} // namespace zv
