#include "catalog/ObjectIndex.h"

#include "platform/XmlDocument.h"

#include <libxml/xpath.h>

#include <algorithm>
#include <cmath>

namespace zv {
namespace {

const xmlChar* const kObjectId = reinterpret_cast<const xmlChar*>("OBJECTID");

// Calls `visit` for every element of `top`'s subtree in document order.
template <typename Visit> void ForEachElement(xmlNodePtr top, Visit visit) {
    if (top == nullptr || top->type != XML_ELEMENT_NODE)
        return;
    ForEachNodeBelow(top, [&visit](xmlNodePtr node) {
        if (node->type == XML_ELEMENT_NODE)
            visit(node);
    });
}

} // namespace

ObjectIndex::ObjectIndex(xmlNodePtr root) {
    Collect(root, entries_);
    // The walk gave document order; a stable sort by id keeps it among equal ids.
    std::stable_sort(entries_.begin(), entries_.end(), ById);
}

double ObjectIndex::IdOf(xmlNodePtr element) {
    if (element == nullptr || element->type != XML_ELEMENT_NODE)
        return NAN;
    for (xmlAttrPtr attr = element->properties; attr != nullptr; attr = attr->next) {
        if (attr->ns != nullptr || !xmlStrEqual(attr->name, kObjectId))
            continue;
        xmlNodePtr text = attr->children;
        // Almost always one text node: read it in place rather than copy the value.
        if (text != nullptr && text->type == XML_TEXT_NODE && text->next == nullptr)
            return xmlXPathCastStringToNumber(text->content);
        xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attr));
        double number = xmlXPathCastStringToNumber(
            value != nullptr ? value : reinterpret_cast<const xmlChar*>(""));
        xmlFree(value);
        return number;
    }
    return NAN;
}

void ObjectIndex::Collect(xmlNodePtr top, std::vector<Entry>& out) {
    ForEachElement(top, [&out](xmlNodePtr element) {
        double id = IdOf(element);
        if (!std::isnan(id))
            out.push_back({id, element});
    });
}

bool ObjectIndex::ById(const Entry& a, const Entry& b) {
    return a.id < b.id;
}

bool ObjectIndex::Before(const Entry& a, const Entry& b) {
    if (a.id != b.id)
        return a.id < b.id;
    // xmlXPathCmpNodes gives 1 when its first node comes first.
    return a.node != b.node && xmlXPathCmpNodes(a.node, b.node) == 1;
}

std::vector<ObjectIndex::Entry> ObjectIndex::EntriesOf(const std::vector<xmlNodePtr>& tops) {
    std::vector<Entry> entries;
    for (xmlNodePtr top : tops)
        Collect(top, entries);
    std::stable_sort(entries.begin(), entries.end(), ById);
    return entries;
}

void ObjectIndex::Add(const std::vector<xmlNodePtr>& tops) {
    Add(EntriesOf(tops));
}

void ObjectIndex::Add(std::vector<Entry> added) {
    if (added.empty())
        return;
    auto middle = entries_.insert(entries_.end(), added.begin(), added.end());
    std::inplace_merge(entries_.begin(), middle, entries_.end(), Before);
    // A subtree told about twice has its elements once: the copies are neighbours now.
    entries_.erase(std::unique(entries_.begin(), entries_.end(),
                               [](const Entry& a, const Entry& b) { return a.node == b.node; }),
                   entries_.end());
}

void ObjectIndex::Remove(xmlNodePtr top) {
    std::vector<Entry> leaving;
    Collect(top, leaving);
    if (leaving.empty())
        return;
    // Each leaving element is found by its id and marked; one pass then drops the marked.
    for (const Entry& gone : leaving) {
        auto range = std::equal_range(entries_.begin(), entries_.end(), gone, ById);
        auto it = std::find_if(range.first, range.second,
                               [&gone](const Entry& entry) { return entry.node == gone.node; });
        if (it != range.second)
            it->node = nullptr;
    }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const Entry& entry) { return entry.node == nullptr; }),
                   entries_.end());
}

std::vector<xmlNodePtr> ObjectIndex::Find(double id) const {
    std::vector<xmlNodePtr> nodes;
    if (std::isnan(id))
        return nodes;
    auto range = std::equal_range(entries_.begin(), entries_.end(), Entry{id, nullptr}, ById);
    for (auto it = range.first; it != range.second; ++it)
        nodes.push_back(it->node);
    return nodes;
}

} // namespace zv
