#pragma once

#include <string>
#include <vector>

namespace zv::cli {

// What the viewer's browser engine reported for one page it showed.
struct PageReport {
    std::string key; // the node key after the catalog's own
    // "script" (an error of the page's scripts), "request" (refused) or "dialog" (one the
    // page opened, closed unanswered)
    std::string kind;
    std::string text;
};

// The viewer program beside this tool (or the one ZAVIZEDU_VIEWER names, or the one of the
// build that made this tool); empty when there is none.
std::string FindViewer();

// Runs the viewer offscreen on the catalog, showing the objects of `keys` one after another,
// with a configuration folder of its own below `tempDir` so that the person's settings stay
// untouched. Throws std::runtime_error when the viewer cannot run or does not finish.
std::vector<PageReport> ProbePages(const std::string& viewer, const std::string& catalog,
                                   const std::vector<std::string>& keys,
                                   const std::string& tempDir);

} // namespace zv::cli
