#pragma once

#include "tree/NavTree.h"

#include <libxml/tree.h>

#include <stdexcept>
#include <string>

namespace zv {

class CExplorerPricelist;

// A node key that does not hold what a caller needs from it (no object id).
class NodeKeyError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Node keys: a catalog's root node has the catalog key "tag:rootid:"; an object below a node
// has that node's key & ":" & id & ":"; a content node has its parent's key & ":" & SRC.

// The key for a new child of `parentKey` showing `element`.
std::string ChildNodeKey(const std::string& parentKey, xmlNodePtr element);
// The key text up to and including its second colon (the whole key when it has fewer).
std::string CatalogKeyOfNode(const std::string& key);
// The object id between the last two colons. Throws NodeKeyError.
int32_t NodeObjectId(const std::string& key);
// Whether the key ends in an object id (root and object nodes, not content nodes).
bool HasObjectId(const std::string& key);
// The key of the top-level ancestor of the selected node; empty with nothing selected.
std::string CURRENT_PRICELIST_KEY(const NavTree& tree);
// The node's element as an XPath built from the tree alone: "/" steps when `childSteps`,
// "//" otherwise, each TAG[@OBJECTID=id]. Throws NodeKeyError on a content node's path.
std::string NodeXPath(const TreeNode& node, bool childSteps);
// The element's XPath built from the XML alone, from the document element down, no leading
// slash.
std::string ElementPath(const CExplorerPricelist& catalog, xmlNodePtr element);
// The key of the tree node that shows `element`; elements without an object id (or with 0)
// add nothing.
std::string NodeKeyOfElement(const CExplorerPricelist& catalog, xmlNodePtr element);
// Whether `ancestor` is met walking up from `node`'s parent (identity, not equality).
bool IsDescendantOf(xmlNodePtr ancestor, xmlNodePtr node);

} // namespace zv
