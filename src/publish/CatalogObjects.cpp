/*
 * Indexes the objects of a loaded catalog in one walk of its data document: the root first, then
 * every element with a numeric, nonzero OBJECTID, each linked to the object above it. Two maps are
 * kept beside the list. One maps each element to its index for OwnerOf, and the other maps a hash
 * of parent and folded id to the index for ChildWithId. Key and Levels follow the parent links
 * upward when they are called.
 */
#include "publish/CatalogObjects.h"

#include "catalog/CExplorerPricelist.h"
#include "catalog/IsTrue.h"
#include "catalog/KeyedCollection.h"
#include "platform/XmlDocument.h"

#include <algorithm>
#include <map>

namespace zv {

// The parent index is fed in byte by byte, lowest byte first, so the same id below two parents
// hashes differently. ChildWithId sorts out any collisions.
uint64_t CatalogObjects::ChildHash(size_t parent, const std::string& id) {
    // FNV-1a over the parent's index and the folded id.
    uint64_t hash = 1469598103934665603ull;
    auto add = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    for (size_t shift = 0; shift < 64; shift += 8)
        add(static_cast<unsigned char>(static_cast<uint64_t>(parent) >> shift));
    for (char c : FoldKey(id))
        add(static_cast<unsigned char>(c));
    return hash;
}

CatalogObjects::CatalogObjects(const CExplorerPricelist& catalog) : catalogKey_(catalog.Key()) {
    xmlNodePtr root = catalog.DocumentElement();
    if (root == nullptr)
        return;
    // The root is object 0 whatever its OBJECTID holds, and it has no parent.
    objects_.push_back({root, AttributeText(root, "OBJECTID"), std::nullopt});
    byElement_.emplace(root, 0);
    ForEachNodeBelow(root, [&](xmlNodePtr node) {
        if (node == root || node->type != XML_ELEMENT_NODE)
            return;
        std::optional<std::string> id = GetAttribute(node, "OBJECTID");
        if (!id)
            return;
        const std::optional<double> number = NumericValue(*id);
        if (!number) {
            badIds_.push_back(node);
            return;
        }
        // An OBJECTID whose numeric value is 0 makes no object; OwnerOf later gives such an
        // element the object above it.
        if (*number == 0)
            return;
        // Document order puts every object after the one above it.
        const size_t parent = *OwnerOf(node->parent);
        const size_t index = objects_.size();
        objects_.push_back({node, *id, parent});
        byElement_.emplace(node, index);
        byParentAndId_.emplace(ChildHash(parent, *id), index);
    });
}

std::string CatalogObjects::Key(size_t index) const {
    std::string key;
    // Walks upward and prepends ":id:" for every level except the root. For object 9 below object
    // 3 below the root, the key is the catalog key followed by ":3::9:". The root's key is the
    // catalog key alone.
    for (std::optional<size_t> level = index; level && objects_[*level].parent;
         level = objects_[*level].parent)
        key = ":" + objects_[*level].id + ":" + key;
    return catalogKey_ + key;
}

std::optional<size_t> CatalogObjects::ChildWithId(size_t parent, const std::string& id) const {
    std::optional<size_t> first;
    auto [from, to] = byParentAndId_.equal_range(ChildHash(parent, id));
    // Entries that share the hash are checked for the same parent and the same folded id, and the
    // smallest index wins, which is the first in document order.
    for (auto entry = from; entry != to; ++entry) {
        const CatalogObject& object = objects_[entry->second];
        if (object.parent == parent && FoldKey(object.id) == FoldKey(id) &&
            (!first || entry->second < *first))
            first = entry->second;
    }
    return first;
}

std::optional<size_t> CatalogObjects::OwnerOf(xmlNodePtr element) const {
    for (xmlNodePtr node = element; node != nullptr; node = node->parent) {
        auto found = byElement_.find(node);
        if (found != byElement_.end())
            return found->second;
    }
    return std::nullopt;
}

ObjectLevels CatalogObjects::Levels(size_t index) const {
    std::vector<size_t> chain;
    for (std::optional<size_t> level = index; level; level = objects_[*level].parent)
        chain.push_back(*level);
    ObjectLevels levels;
    levels.count = chain.size();
    // The chain is copied into each function, but objects_ is reached through this, so the levels
    // can be used only while this CatalogObjects lives.
    levels.element = [this, chain](size_t level) { return objects_[chain[level]].element; };
    levels.objectId = [this, chain](size_t level) { return objects_[chain[level]].id; };
    return levels;
}

std::vector<std::pair<std::string, std::vector<size_t>>> CatalogObjects::DuplicateIds() const {
    // Compared as numbers, as a link's object id selects them.
    std::map<double, std::vector<size_t>> byId;
    // The root at index 0 is skipped. Every other object was kept only with a numeric id, so the
    // dereference holds. Ids "7" and "07" share one key and are reported with the text of the
    // first.
    for (size_t index = 1; index < objects_.size(); ++index)
        byId[*NumericValue(objects_[index].id)].push_back(index);
    std::vector<std::pair<std::string, std::vector<size_t>>> shared;
    for (auto& [number, indexes] : byId) {
        if (indexes.size() > 1)
            shared.emplace_back(objects_[indexes.front()].id, std::move(indexes));
    }
    // In the order the first of each appears.
    std::sort(shared.begin(), shared.end(),
              [](const auto& a, const auto& b) { return a.second.front() < b.second.front(); });
    return shared;
}

} // namespace zv
