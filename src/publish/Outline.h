#pragma once

#include "publish/CatalogObjects.h"
#include "publish/ThreadStylesheets.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zv {

class CExplorerPricelist;

// The whole outline of a catalog as the tree would show it once every node is expanded.
struct Outline {
    struct Node {
        size_t object = 0;
        std::optional<size_t> parent; // node index
        std::string label;
        std::string image;            // tree image names as the outline gives them ("" for none)
        std::string expandedImage;    // ALT_IMG
        std::vector<size_t> children; // node indexes, in list order
    };
    // A problem met on the way: the object it belongs to (none for the catalog) and why.
    struct Problem {
        std::optional<size_t> object;
        std::string text;
    };

    std::vector<Node> nodes;                         // the root first, then level by level
    std::vector<std::optional<size_t>> nodeOfObject; // for every object
    std::vector<Problem> problems;
};

// Walks the outline from its root through every node that says it has children, running the
// tree stylesheets on `workers` threads (one set of stylesheets each). Entries the tree would
// leave out (no object id, a key already shown, content nodes) are left out; an entry whose
// object is not in the data document is a problem.
Outline BuildOutline(const CExplorerPricelist& catalog, const CatalogObjects& objects,
                     const std::vector<ThreadStylesheets>& sheets);

} // namespace zv
