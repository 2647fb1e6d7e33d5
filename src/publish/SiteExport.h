#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace zv {

class CExplorerPricelist;

struct ExportOptions {
    std::vector<std::string> views; // by name; none: the view opening the catalog shows
    bool allViews = false;
    unsigned jobs = 0;                                       // threads; 0: one a core
    std::function<void(size_t done, size_t total)> progress; // pages of the catalog at hand
};

struct ExportReport {
    size_t pages = 0;
    // Pages a view's stylesheet could not make (each written as a page that says so).
    size_t failedPages = 0;
};

// Writes loaded catalogs as one static site into `folder` (which exists): for each catalog a
// folder with one page per object and view, rendered as the viewer renders it, with the path
// from the root and the object's children on top; links rewritten to pages, choice pages,
// sibling catalogs or the browser's print, and made inert with a note where they need the
// viewer; support files and the files beside the catalog that pages use copied once; a
// search page over the search schema; an index page. Names from a catalog never become
// paths. Throws std::runtime_error when a file cannot be written, std::invalid_argument for
// a view a catalog does not have.
ExportReport ExportSite(const std::vector<const CExplorerPricelist*>& catalogs,
                        const std::string& folder, const ExportOptions& options);

} // namespace zv
