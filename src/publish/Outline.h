#pragma once

#include "publish/CatalogObjects.h"
#include "publish/ThreadStylesheets.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zv {

class CExplorerPricelist;

// The whole outline of a catalog as the tree would show it once every node is expanded.
// Kept small: a big catalog has a node for every object.
struct Outline {
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Node {
        uint32_t object = 0;
        uint32_t parent = kNone; // node index
        // The node's children are the nodes [firstChild, firstChild + childCount), in list order.
        uint32_t firstChild = 0;
        uint32_t childCount = 0;
        uint16_t image = 0; // into images; 0 for none
        uint16_t expandedImage = 0;
        std::string label; // only when labels were asked for
    };
    // A problem met on the way: the object it belongs to (none for the catalog) and why.
    struct Problem {
        std::optional<size_t> object;
        std::string text;
    };

    std::vector<std::string> images{""}; // tree image names as the outline gives them
    std::vector<Node> nodes;             // the root first, then level by level
    std::vector<uint32_t> nodeOfObject;  // for every object; kNone when the outline misses it
    std::vector<Problem> problems;
};

// Walks the outline from its root through every node that says it has children, running the
// tree stylesheets on as many threads as there are sets of stylesheets. Entries the tree would
// leave out (no object id, a key already shown, content nodes) are left out; an entry whose
// object is not in the data document, or whose name is not its element's, is a problem.
Outline BuildOutline(const CExplorerPricelist& catalog, const CatalogObjects& objects,
                     const std::vector<ThreadStylesheets>& sheets, bool labels);

} // namespace zv
