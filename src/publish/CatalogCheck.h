#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace zv {

class CExplorerPricelist;
class CView;

// One thing wrong with a catalog, as its publisher needs to find it.
struct CheckProblem {
    std::string kind;     // "load", "stylesheet", "broken-link", ... (see CatalogCheck.cpp)
    bool warning = false; // works, but perhaps not as meant (a link that gives a pick list)
    std::string object;   // the OBJECTID of the object it is on; empty for the catalog
    std::string view;     // the view whose page shows it; empty when no page is involved
    std::string text;
};

struct CheckOptions {
    std::vector<std::string> views; // by name; none: see ViewsToUse
    bool allViews = false;
    unsigned jobs = 0; // threads; 0: one a core
    size_t pages = 0;  // how many objects to pick, spread over the outline, for a browser
    // Told now and then how many of the object pages are done, of how many.
    std::function<void(size_t done, size_t total)> progress;
};

// The views a command works on: the named ones, every view, or without either the views the
// View menu shows. Throws std::invalid_argument for a name the catalog has no view of.
std::vector<const CView*> ViewsToUse(const CExplorerPricelist& catalog,
                                     const std::vector<std::string>& names, bool allViews);

struct CheckReport {
    std::vector<CheckProblem> problems;
    size_t objects = 0;             // how many objects were checked
    std::vector<std::string> views; // the names of the views checked
    // The objects picked for a browser: object id and node key after the catalog's own key.
    std::vector<std::pair<std::string, std::string>> pageSample;
};

// Everything found wrong with a catalog after its load: the load's messages, then the
// catalog's own problems (fragments, object ids, outline, search schema), then object by
// object in document order each view's page: failing stylesheets, objects no level renders,
// and the addresses in the page. `loaded` is what Load returned: a catalog that did not load
// has only its load's messages.
CheckReport CheckCatalog(const CExplorerPricelist& catalog, bool loaded,
                         const CheckOptions& options);

} // namespace zv
