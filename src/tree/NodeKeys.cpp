/*
 * Builds and reads the colon-separated node keys that tie tree nodes to catalog XML elements, and
 * turns either side into an XPath. ChildNodeKey builds keys downward from a parent key, and
 * NodeKeyOfElement builds them upward from an element to the document element. NodeObjectId and
 * CatalogKeyOfNode read keys back by the positions of their colons. NodeXPath uses only the nodes'
 * tags and keys, and ElementPath uses only the XML.
 */
#include "tree/NodeKeys.h"

#include "catalog/CExplorerPricelist.h"
#include "catalog/IsTrue.h"
#include "platform/Text.h"
#include "platform/XmlDocument.h"

namespace zv {
namespace {

const char kSeparator = ':';

std::string ObjectStep(const std::string& name, const std::string& id) {
    return name + "[@OBJECTID=" + id + "]";
}

// Walks from `element` up to (not including) the element named like the document element.
template <typename Visit>
void WalkToDocumentElement(const CExplorerPricelist& catalog, xmlNodePtr element, Visit visit) {
    // Names compare in ASCII upper case, so the walk stops at the first ancestor named like the
    // document element in any case; it also stops at a parent that is not an element.
    const std::string rootName = UpperAscii(NodeName(catalog.DocumentElement()));
    for (xmlNodePtr node = element; node != nullptr && node->type == XML_ELEMENT_NODE;
         node = node->parent) {
        if (UpperAscii(NodeName(node)) == rootName)
            break;
        visit(node);
    }
}

} // namespace

std::string ChildNodeKey(const std::string& parentKey, xmlNodePtr element) {
    if (UpperAscii(NodeName(element)) == "CONTENT")
        return parentKey + kSeparator + AttributeText(element, "SRC");
    // Object keys end in a colon, which NodeObjectId and HasObjectId rely on: parent "T:5:" and
    // OBJECTID 12 give "T:5::12:". Content keys end in the SRC text.
    return parentKey + kSeparator + AttributeText(element, "OBJECTID") + kSeparator;
}

std::string CatalogKeyOfNode(const std::string& key) {
    size_t first = key.find(kSeparator);
    if (first == std::string::npos)
        return key;
    size_t second = key.find(kSeparator, first + 1);
    return second == std::string::npos ? key : key.substr(0, second + 1);
}

int32_t NodeObjectId(const std::string& key) {
    if (key.empty())
        throw NodeKeyError("a node without a key has no object id");
    // Drops the trailing colon and takes the text after the last remaining one: "T:5::12:" gives
    // "12" and the root key "T:5:" gives "5".
    std::string trimmed = key.substr(0, key.size() - 1);
    size_t colon = trimmed.rfind(kSeparator);
    std::string text = colon == std::string::npos ? trimmed : trimmed.substr(colon + 1);
    try {
        return Int32Value(text);
    } catch (const std::exception&) {
        throw NodeKeyError("the node " + key + " has no object id");
    }
}

bool HasObjectId(const std::string& key) {
    // Without this check, the content key "T:5::12" (SRC "12") would lose its last character and
    // read as object id 1.
    if (key.empty() || key.back() != kSeparator)
        return false;
    try {
        NodeObjectId(key);
        return true;
    } catch (const NodeKeyError&) {
        return false;
    }
}

std::string CURRENT_PRICELIST_KEY(const NavTree& tree) {
    TreeNode* selected = tree.Selected();
    return selected == nullptr ? "" : selected->Root()->Key();
}

std::string NodeXPath(const TreeNode& node, bool childSteps) {
    const char* step = childSteps ? "/" : "//";
    std::string path;
    for (const TreeNode* level = &node; level != nullptr; level = level->Parent())
        path = step + ObjectStep(level->Tag(), std::to_string(NodeObjectId(level->Key()))) + path;
    return path;
}

std::string ElementPath(const CExplorerPricelist& catalog, xmlNodePtr element) {
    std::string path;
    WalkToDocumentElement(catalog, element, [&path](xmlNodePtr node) {
        if (!path.empty())
            path = "/" + path;
        path = ObjectStep(NodeName(node), AttributeText(node, "OBJECTID")) + path;
    });
    if (!path.empty())
        path = "/" + path;
    // The document element always comes first, even when the walk stopped at a same-named element
    // below it; for the document element itself, the walk adds nothing.
    xmlNodePtr root = catalog.DocumentElement();
    return ObjectStep(NodeName(root), AttributeText(root, "OBJECTID")) + path;
}

std::string NodeKeyOfElement(const CExplorerPricelist& catalog, xmlNodePtr element) {
    std::string suffix;
    WalkToDocumentElement(catalog, element, [&suffix](xmlNodePtr node) {
        std::optional<std::string> id = GetAttribute(node, "OBJECTID");
        // Only ids that BooleanValue accepts add a level, so an id of 0 adds nothing.
        if (id && BooleanValue(id))
            suffix = kSeparator + *id + kSeparator + suffix;
    });
    return catalog.Key() + suffix;
}

bool IsDescendantOf(xmlNodePtr ancestor, xmlNodePtr node) {
    if (ancestor == nullptr || node == nullptr)
        return false;
    // Starts at the parent, so a node is not its own descendant.
    for (xmlNodePtr up = node->parent; up != nullptr; up = up->parent) {
        if (up == ancestor)
            return true;
    }
    return false;
}

} // namespace zv
