#include "publish/CatalogObjects.h"

#include "catalog/CExplorerPricelist.h"
#include "catalog/IsTrue.h"
#include "catalog/KeyedCollection.h"
#include "platform/XmlDocument.h"

#include <algorithm>
#include <map>

namespace zv {

CatalogObjects::CatalogObjects(const CExplorerPricelist& catalog) {
    xmlNodePtr root = catalog.DocumentElement();
    if (root == nullptr)
        return;
    objects_.push_back({root, AttributeText(root, "OBJECTID"), catalog.Key(), std::nullopt});
    byElement_.emplace(root, 0);
    byKey_.emplace(FoldKey(catalog.Key()), 0);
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
        if (*number == 0)
            return;
        // Document order puts every object after the one above it.
        const size_t parent = *OwnerOf(node->parent);
        const size_t index = objects_.size();
        objects_.push_back({node, *id, objects_[parent].key + ":" + *id + ":", parent});
        byElement_.emplace(node, index);
        byKey_.emplace(FoldKey(objects_.back().key), index);
    });
}

std::optional<size_t> CatalogObjects::IndexOfKey(const std::string& key) const {
    auto found = byKey_.find(FoldKey(key));
    if (found == byKey_.end())
        return std::nullopt;
    return found->second;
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
    levels.element = [this, chain](size_t level) { return objects_[chain[level]].element; };
    levels.objectId = [this, chain](size_t level) { return objects_[chain[level]].id; };
    return levels;
}

std::vector<std::pair<std::string, std::vector<size_t>>> CatalogObjects::DuplicateIds() const {
    // Compared as numbers, as a link's object id selects them.
    std::map<double, std::vector<size_t>> byId;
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
