#include "publish/Outline.h"

#include "catalog/CExplorerPricelist.h"
#include "catalog/IsTrue.h"
#include "catalog/KeyedCollection.h"
#include "platform/Text.h"
#include "platform/XmlDocument.h"
#include "publish/ObjectWork.h"
#include "tree/NodeKeys.h"

#include <memory>
#include <unordered_set>

namespace zv {
namespace {

// A flag of the outline: absent is false, otherwise True/False or a number.
bool Flag(xmlNodePtr element, const char* name) {
    try {
        std::optional<std::string> value = GetAttribute(element, name);
        return value && BooleanValue(value);
    } catch (const std::exception&) {
        return false;
    }
}

Outline::Node NodeFrom(xmlNodePtr entry, size_t object, std::optional<size_t> parent) {
    Outline::Node node;
    node.object = object;
    node.parent = parent;
    node.label = AttributeText(entry, "LABEL");
    node.image = AttributeText(entry, "IMG");
    node.expandedImage = AttributeText(entry, "ALT_IMG");
    return node;
}

std::string Describe(const CatalogObject& object) {
    return NodeName(object.element) + " " + object.id;
}

// The viewer finds a node's object by the entry's name and id: an entry named otherwise than
// its element leaves the node with nothing to show.
void CheckName(xmlNodePtr entry, const CatalogObject& object, size_t index,
               std::vector<Outline::Problem>& problems) {
    if (NodeName(entry) != NodeName(object.element))
        problems.push_back({index, "the outline names " + Describe(object) + " " + NodeName(entry) +
                                       ": the viewer finds nothing to show "
                                       "for it"});
}

} // namespace

Outline BuildOutline(const CExplorerPricelist& catalog, const CatalogObjects& objects,
                     const std::vector<ThreadStylesheets>& sheets) {
    Outline outline;
    outline.nodeOfObject.assign(objects.Count(), std::nullopt);
    if (objects.Count() == 0)
        return outline;
    xmlNodePtr rootEntry = nullptr;
    std::unique_ptr<XmlDocument> treeRoot;
    std::vector<std::string> notes;
    try {
        treeRoot = catalog.TreeRoot(&notes);
        xmlNodePtr top = treeRoot->DocumentElement();
        std::vector<xmlNodePtr> entries =
            top == nullptr ? std::vector<xmlNodePtr>{} : ChildElements(top);
        if (!entries.empty())
            rootEntry = entries.front();
        else
            outline.problems.push_back({0, "the outline's root stylesheet gives no root element"});
    } catch (const std::exception& e) {
        outline.problems.push_back({0, std::string("the outline's root: ") + e.what()});
    }
    for (const std::string& note : notes)
        outline.problems.push_back({0, "the outline's root: " + note});
    if (rootEntry == nullptr)
        return outline;
    outline.nodes.push_back(NodeFrom(rootEntry, 0, std::nullopt));
    outline.nodeOfObject[0] = 0;
    CheckName(rootEntry, objects[0], 0, outline.problems);

    std::unordered_set<std::string> shownKeys{FoldKey(objects[0].key)};
    std::vector<size_t> frontier;
    if (Flag(rootEntry, "CHILD"))
        frontier.push_back(0);
    while (!frontier.empty()) {
        struct Listed {
            std::unique_ptr<XmlDocument> list;
            std::vector<std::string> notes;
            std::string failure;
        };
        std::vector<Listed> lists(frontier.size());
        ForEachIndex(frontier.size(), static_cast<unsigned>(sheets.size()),
                     [&](unsigned worker, size_t index) {
                         Listed& listed = lists[index];
                         const CatalogObject& parent =
                             objects[outline.nodes[frontier[index]].object];
                         try {
                             listed.list = catalog.ChildrenOf(parent.element, sheets[worker].Tree(),
                                                              nullptr, &listed.notes);
                         } catch (const std::exception& e) {
                             listed.failure = e.what();
                         }
                     });
        std::vector<size_t> next;
        for (size_t index = 0; index < frontier.size(); ++index) {
            const size_t parentNode = frontier[index];
            const size_t parentObject = outline.nodes[parentNode].object;
            Listed& listed = lists[index];
            for (const std::string& note : listed.notes)
                outline.problems.push_back({parentObject, note});
            if (!listed.failure.empty())
                outline.problems.push_back(
                    {parentObject, "the tree stylesheet failed: " + listed.failure});
            if (!listed.list || listed.list->DocumentElement() == nullptr)
                continue;
            for (xmlNodePtr entry : ChildElements(listed.list->DocumentElement())) {
                if (UpperAscii(NodeName(entry)) == "CONTENT")
                    continue;
                const std::string key = ChildNodeKey(objects[parentObject].key, entry);
                if (!HasObjectId(key) || !shownKeys.insert(FoldKey(key)).second)
                    continue;
                const std::optional<size_t> object = objects.IndexOfKey(key);
                if (!object) {
                    outline.problems.push_back(
                        {parentObject, "the outline lists " + NodeName(entry) + " " +
                                           AttributeText(entry, "OBJECTID") + " below " +
                                           Describe(objects[parentObject]) +
                                           ", which is not there in the data"});
                    continue;
                }
                CheckName(entry, objects[*object], *object, outline.problems);
                const size_t node = outline.nodes.size();
                outline.nodes.push_back(NodeFrom(entry, *object, parentNode));
                outline.nodes[parentNode].children.push_back(node);
                if (!outline.nodeOfObject[*object])
                    outline.nodeOfObject[*object] = node;
                if (Flag(entry, "CHILD"))
                    next.push_back(node);
            }
        }
        frontier = std::move(next);
    }
    return outline;
}

} // namespace zv
