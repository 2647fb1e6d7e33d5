/*
 * Builds the full tree outline of a catalog breadth first. The root entry comes from the catalog's
 * tree root. Each level's frontier holds the nodes whose entry has a true CHILD flag, and their
 * child lists are made in parallel for kParentsAtATime parents at a time, with one stylesheet set
 * per thread. Each batch is then merged on the calling thread in frontier order. Node numbering
 * therefore does not depend on timing, and each parent's children sit side by side in nodes.
 */
#include "publish/Outline.h"

#include "catalog/CExplorerPricelist.h"
#include "catalog/IsTrue.h"
#include "catalog/KeyedCollection.h"
#include "platform/Text.h"
#include "platform/XmlDocument.h"
#include "publish/ObjectWork.h"
#include "tree/NodeKeys.h"

#include <algorithm>
#include <map>
#include <memory>

namespace zv {
namespace {

// A flag of the outline: absent is false, otherwise True/False or a number.
bool Flag(xmlNodePtr element, const char* name) {
    try {
        std::optional<std::string> value = GetAttribute(element, name);
        // Any exception while reading or interpreting the value counts as false, so a bad flag
        // ends the walk below that one entry and not the whole outline.
        return value && BooleanValue(value);
    } catch (const std::exception&) {
        return false;
    }
}

// Tree image names are few; nodes hold their position in the outline's list.
uint16_t ImageIndex(Outline& outline, std::map<std::string, uint16_t>& known,
                    const std::string& name) {
    // Index 0 is the empty name the list starts with, so a missing image never clashes with a real
    // one. Names "a", "b", "a" get 1, 2, 1.
    if (name.empty())
        return 0;
    auto found = known.find(name);
    if (found != known.end())
        return found->second;
    // Once the list holds UINT16_MAX names, every further new name gets 0, shown as no image, so
    // the index never wraps.
    if (outline.images.size() >= UINT16_MAX)
        return 0;
    const auto index = static_cast<uint16_t>(outline.images.size());
    outline.images.push_back(name);
    known.emplace(name, index);
    return index;
}

// Parents whose lists are made at a time: a list of thousands of entries is a document of
// its own, and a whole level of them at once would double a big catalog's memory.
constexpr size_t kParentsAtATime = 16;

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
                     const std::vector<ThreadStylesheets>& sheets, bool labels) {
    Outline outline;
    // Every object starts without a node. addNode fills the object's slot, which later lets a key
    // already shown be skipped.
    outline.nodeOfObject.assign(objects.Count(), Outline::kNone);
    if (objects.Count() == 0)
        return outline;
    std::map<std::string, uint16_t> images;
    auto addNode = [&](xmlNodePtr entry, size_t object, uint32_t parent) {
        Outline::Node node;
        node.object = static_cast<uint32_t>(object);
        node.parent = parent;
        node.image = ImageIndex(outline, images, AttributeText(entry, "IMG"));
        node.expandedImage = ImageIndex(outline, images, AttributeText(entry, "ALT_IMG"));
        if (labels)
            node.label = AttributeText(entry, "LABEL");
        outline.nodeOfObject[object] = static_cast<uint32_t>(outline.nodes.size());
        outline.nodes.push_back(std::move(node));
    };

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
        // A failing root stylesheet leaves rootEntry null, so once its notes are recorded the
        // outline has no nodes.
        outline.problems.push_back({0, std::string("the outline's root: ") + e.what()});
    }
    for (const std::string& note : notes)
        outline.problems.push_back({0, "the outline's root: " + note});
    if (rootEntry == nullptr)
        return outline;
    // The first element under the root document's top is taken as object 0's node; any later ones
    // are not used.
    addNode(rootEntry, 0, Outline::kNone);
    CheckName(rootEntry, objects[0], 0, outline.problems);

    std::vector<uint32_t> frontier;
    // Without a true CHILD flag on the root, the outline is the root alone.
    if (Flag(rootEntry, "CHILD"))
        frontier.push_back(0);
    while (!frontier.empty()) {
        std::vector<uint32_t> next;
        for (size_t first = 0; first < frontier.size(); first += kParentsAtATime) {
            const size_t count = std::min(kParentsAtATime, frontier.size() - first);
            struct Listed {
                std::unique_ptr<XmlDocument> list;
                std::vector<std::string> notes;
                std::string failure;
            };
            std::vector<Listed> lists(count);
            ForEachIndex(
                count, static_cast<unsigned>(sheets.size()), [&](unsigned worker, size_t index) {
                    Listed& listed = lists[index];
                    // outline.nodes is only read while the lists are made; nodes are appended only
                    // after ForEachIndex returns, on this thread.
                    const size_t parent = outline.nodes[frontier[first + index]].object;
                    try {
                        listed.list = catalog.ChildrenOf(
                            objects[parent].element, sheets[worker].Tree(), nullptr, &listed.notes);
                    } catch (const std::exception& e) {
                        listed.failure = e.what();
                    }
                });
            for (size_t index = 0; index < count; ++index) {
                const uint32_t parentNode = frontier[first + index];
                const size_t parentObject = outline.nodes[parentNode].object;
                Listed& listed = lists[index];
                for (const std::string& note : listed.notes)
                    outline.problems.push_back({parentObject, note});
                if (!listed.failure.empty())
                    outline.problems.push_back(
                        {parentObject, "the tree stylesheet failed: " + listed.failure});
                // This is set even when the list is empty or failed, so such a parent has a valid
                // empty range. The children appended next are contiguous because nothing else is
                // added in between.
                outline.nodes[parentNode].firstChild = static_cast<uint32_t>(outline.nodes.size());
                if (!listed.list || listed.list->DocumentElement() == nullptr)
                    continue;
                for (xmlNodePtr entry : ChildElements(listed.list->DocumentElement())) {
                    // CONTENT entries, compared in upper case, are not tree nodes and are skipped.
                    if (UpperAscii(NodeName(entry)) == "CONTENT")
                        continue;
                    const std::string id = AttributeText(entry, "OBJECTID");
                    // The tree's test of a key's last part, on that part alone.
                    if (!HasObjectId(":" + id + ":"))
                        continue;
                    // Only children of the parent's object in the data can match, and the first in
                    // document order wins when several share the folded id.
                    const std::optional<size_t> object = objects.ChildWithId(parentObject, id);
                    if (!object) {
                        outline.problems.push_back(
                            {parentObject, "the outline lists " + NodeName(entry) + " " + id +
                                               " below " + Describe(objects[parentObject]) +
                                               ", which is not there in the data"});
                        continue;
                    }
                    // A key the tree shows already gets no second node.
                    if (outline.nodeOfObject[*object] != Outline::kNone)
                        continue;
                    CheckName(entry, objects[*object], *object, outline.problems);
                    addNode(entry, *object, parentNode);
                    ++outline.nodes[parentNode].childCount;
                    // nodeOfObject now names the node just added, and that node joins the next
                    // level's frontier.
                    if (Flag(entry, "CHILD"))
                        next.push_back(outline.nodeOfObject[*object]);
                }
                // Each list is freed as soon as it is merged, so the memory held never goes beyond
                // one batch of lists.
                listed.list.reset();
            }
        }
        frontier = std::move(next);
    }
    return outline;
}

} // namespace zv
