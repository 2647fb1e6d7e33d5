#pragma once

#include "view/ObjectRendering.h"

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zv {

class CExplorerPricelist;

// One object of a catalog: the document element, or an element with an object id.
struct CatalogObject {
    xmlNodePtr element = nullptr;
    std::string id; // its OBJECTID as written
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
    // The key of the tree node that shows the object (made when asked: a big catalog would
    // hold a copy of every path).
    std::string Key(size_t index) const;
    // The first object with the id (compared as the tree compares keys) right below `parent`.
    std::optional<size_t> ChildWithId(size_t parent, const std::string& id) const;
    // The object an element belongs to: its own, or that of the nearest ancestor that is one.
    std::optional<size_t> OwnerOf(xmlNodePtr element) const;
    // The levels a view renders the object from: the object, then the objects above it.
    ObjectLevels Levels(size_t index) const;
    // Elements whose OBJECTID is not a number (their ids), in document order.
    const std::vector<xmlNodePtr>& BadIds() const { return badIds_; }
    // Object ids shared by more than one element, each with its elements in document order.
    std::vector<std::pair<std::string, std::vector<size_t>>> DuplicateIds() const;

  private:
    static uint64_t ChildHash(size_t parent, const std::string& id);

    std::string catalogKey_;
    std::vector<CatalogObject> objects_;
    std::unordered_multimap<uint64_t, size_t> byParentAndId_;
    std::unordered_map<xmlNodePtr, size_t> byElement_;
    std::vector<xmlNodePtr> badIds_;
};

} // namespace zv
