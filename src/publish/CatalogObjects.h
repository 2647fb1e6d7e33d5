#pragma once

#include "view/ObjectRendering.h"

#include <libxml/tree.h>

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zv {

class CExplorerPricelist;

// One object of a catalog: the document element, or an element with an object id.
struct CatalogObject {
    xmlNodePtr element = nullptr;
    std::string id;  // its OBJECTID as written
    std::string key; // the key of the tree node that shows it
    // The object above it (the nearest ancestor with an object id, else the root); none for
    // the root.
    std::optional<size_t> parent;
};

// Every object of a loaded catalog, in document order, the root first: what publishing
// tools go through. Elements whose OBJECTID is 0 belong to the object above them, as in the
// tree; one that is not a number is no object and is reported.
class CatalogObjects {
  public:
    explicit CatalogObjects(const CExplorerPricelist& catalog);

    size_t Count() const { return objects_.size(); }
    const CatalogObject& operator[](size_t index) const { return objects_[index]; }
    std::optional<size_t> IndexOfKey(const std::string& key) const;
    // The object an element belongs to: its own, or that of the nearest ancestor that is one.
    std::optional<size_t> OwnerOf(xmlNodePtr element) const;
    // The levels a view renders the object from: the object, then the objects above it.
    ObjectLevels Levels(size_t index) const;
    // Elements whose OBJECTID is not a number (their ids), in document order.
    const std::vector<xmlNodePtr>& BadIds() const { return badIds_; }
    // Object ids shared by more than one element, each with its elements in document order.
    std::vector<std::pair<std::string, std::vector<size_t>>> DuplicateIds() const;

  private:
    std::vector<CatalogObject> objects_;
    std::unordered_map<std::string, size_t> byKey_; // folded keys, first of each
    std::unordered_map<xmlNodePtr, size_t> byElement_;
    std::vector<xmlNodePtr> badIds_;
};

} // namespace zv
