#pragma once

#include <string>
#include <vector>

namespace zv {

class CExplorerPricelist;

// A browser pane as the viewer's logic sees it. The Qt pane and the headless session both
// implement it.
class Browser {
  public:
    virtual ~Browser() = default;

    // Replaces the current page with `html` in place. The page's scripts see `catalog`'s data
    // document as Data and its user data as user (none when `catalog` is null).
    virtual void Write(const std::string& html, CExplorerPricelist* catalog) = 0;
    // Shows a file (a path) or an address. A file of `catalog` is shown only when the
    // catalog may read it, and its page then reads by that catalog's rules.
    virtual void Navigate(const std::string& url, CExplorerPricelist* catalog) = 0;
    // Shows the program's own start page.
    virtual void NavigateDefault() = 0;
    // Whether a page is still being loaded.
    virtual bool Loading() const = 0;
    // Runs a script text in the current page; errors (no page, no such function) are ignored.
    virtual void RunScript(const std::string& code) = 0;
    // The markup of each meta element of the current page.
    virtual std::vector<std::string> MetaElements() const = 0;
    // The current page's title.
    virtual std::string Title() const = 0;
    // Hands the page's tbxOpen function a document made from `xml` (empty: an empty
    // document); nothing happens when the page has no such function.
    virtual void CallTbxOpen(const std::string& xml) = 0;
    // Prints the page (the print dialog first) with this text at the top and the bottom of
    // every printed page.
    virtual void Print(const std::string& header, const std::string& footer) = 0;
    // Copies the page's selection to the clipboard the browser's own way (nothing selected:
    // the clipboard is left as the browser leaves it).
    virtual void CopySelection() = 0;
};

} // namespace zv
