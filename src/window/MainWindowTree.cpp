// The navigation tree: building it level by level, the tree's events, and bringing it to an
// object named by key or by XML element.
#include "window/MainWindow.h"

#include "catalog/CatalogError.h"
#include "catalog/IsTrue.h"
#include "catalog/KeyedCollection.h"
#include "tree/NodeKeys.h"
#include "view/PageText.h"

#include <algorithm>

namespace zv {
namespace {

// Tag for the "Loading..." child that marks a level not yet built; IsPlaceholder compares it
// without regard to case.
const char* const kPlaceholderTag = "DUMMY";

// A flag of the outline: absent is false, otherwise True/False or a number.
bool Flag(xmlNodePtr element, const char* name) {
    // A missing attribute is false; BooleanValue decides only for an attribute that is present.
    std::optional<std::string> value = GetAttribute(element, name);
    return value && BooleanValue(value);
}

// The outline's root element inside a catalog's TreeRoot document.
xmlNodePtr OutlineRoot(const XmlDocument& treeRoot) {
    // The outline root is the first child element of the document element; a missing or empty
    // document throws CatalogError.
    xmlNodePtr top = treeRoot.DocumentElement();
    std::vector<xmlNodePtr> elements =
        top == nullptr ? std::vector<xmlNodePtr>{} : ChildElements(top);
    if (elements.empty())
        throw CatalogError("The catalog's outline has no root element.");
    return elements.front();
}

// Compares only the leading part without regard to case: "AbCd" starts with "ab", while a prefix
// longer than the text never matches.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           FoldKey(text.substr(0, prefix.size())) == FoldKey(prefix);
}

// A chain of auto-expanding levels longer than this is a catalog that never ends.
constexpr int kMaxAutoExpansions = 1000;

} // namespace

// Null is not a placeholder.
bool MainWindow::IsPlaceholder(const TreeNode* node) {
    return node != nullptr && FoldKey(node->Tag()) == "dummy";
}

// The placeholder has an empty key and gives the node an expander; Expand replaces it with the
// real children.
void MainWindow::AddPlaceholder(TreeNode* node) {
    TreeNode* placeholder = tree_.Add(node, "", "Loading...");
    tree_.SetTag(placeholder, kPlaceholderTag);
}

// Zero means no node is marked.
void MainWindow::ClearAutoMarks() {
    autoExpand_ = autoSelect_ = autoSelectExpand_ = 0;
}

// Takes a mark: gives the marked node if it is still in the tree, else null, and clears the mark
// either way, so a loop that takes marks always moves on.
TreeNode* MainWindow::TakeMark(uint64_t& mark) {
    TreeNode* node = tree_.FindById(mark);
    mark = 0;
    return node;
}

// The key is upper-cased, so catalog "Cat" with image "a.bmp" gives "CAT_A.BMP", the same key used
// when the image was registered at load.
std::string MainWindow::TreeImageKey(const CExplorerPricelist& catalog, const std::string& name) {
    return UpperAscii(catalog.Key() + "_" + name);
}

// An expanded node prefers ALT_IMG and falls back to IMG. The result is "" when neither is named
// or the image was never registered.
std::string MainWindow::TreeImage(const CExplorerPricelist& catalog, xmlNodePtr element,
                                  bool expanded) const {
    std::string name = expanded ? AttributeText(element, "ALT_IMG") : "";
    if (name.empty())
        name = AttributeText(element, "IMG");
    if (name.empty())
        return "";
    std::string key = TreeImageKey(catalog, name);
    return images_.Exists(key) ? key : "";
}

// Clears the marks and sets them from this element alone. After a level is built, the marks
// therefore come from the last node added.
void MainWindow::UpdateAutoSelectExpand(xmlNodePtr element, TreeNode* node) {
    ClearAutoMarks();
    if (Flag(element, "AUTOEXPAND"))
        autoExpand_ = node->Id();
    if (Flag(element, "AUTOSELECT"))
        autoSelect_ = node->Id();
    if (Flag(element, "AUTOSELECTEXPAND"))
        autoSelectExpand_ = node->Id();
}

// The node gets the element's LABEL as text, both images, and the element's name as its tag.
TreeNode* MainWindow::AddTreeNode(CExplorerPricelist& catalog, TreeNode* parent,
                                  const std::string& key, xmlNodePtr element) {
    TreeNode* node =
        tree_.Add(parent, key, AttributeText(element, "LABEL"), TreeImage(catalog, element, false));
    tree_.SetExpandedImage(node, TreeImage(catalog, element, true));
    tree_.SetTag(node, NodeName(element));
    UpdateAutoSelectExpand(element, node);
    return node;
}

// With a null parent, builds the catalog's root from the outline and selects it. Otherwise asks
// the catalog for the children of the parent's element and adds one node for each.
void MainWindow::AddChildren(CExplorerPricelist& catalog, TreeNode* parent) {
    ClearAutoMarks();
    if (parent == nullptr) {
        std::unique_ptr<XmlDocument> treeRoot = catalog.TreeRoot();
        xmlNodePtr root = OutlineRoot(*treeRoot);
        TreeNode* node = AddTreeNode(catalog, nullptr, catalog.Key(), root);
        // CHILD marks an element whose children exist but are not loaded yet, so it gets a
        // placeholder.
        if (Flag(root, "CHILD"))
            AddPlaceholder(node);
        tree_.Select(node);
        return;
    }

    std::unique_ptr<XmlDocument> children = catalog.Children(NodeXPath(*parent, false));
    if (!children || children->DocumentElement() == nullptr)
        return;
    for (xmlNodePtr element : ChildElements(children->DocumentElement())) {
        std::string key = ChildNodeKey(parent->Key(), element);
        // CONTENT elements are recognised in any case; their XML is stored in the catalog under
        // the node's key.
        bool content = UpperAscii(NodeName(element)) == "CONTENT";
        // An object without an id could never be shown or found again, and a second node
        // under a key already in the tree is not possible: both are left out.
        if ((!content && !HasObjectId(key)) || tree_.Find(key) != nullptr)
            continue;
        TreeNode* node = AddTreeNode(catalog, parent, key, element);
        if (content)
            catalog.StoreContent(NodeXml(element), key);
        if (Flag(element, "CHILD"))
            AddPlaceholder(node);
    }
}

// Returns a node to its unbuilt, collapsed state: real children are removed, and a placeholder is
// added if any were removed or forcePlaceholder is set. A node that holds only a placeholder keeps
// it.
void MainWindow::KillChildren(TreeNode* node, bool forcePlaceholder) {
    bool removed = false;
    if (node->ChildCount() > 0 && !IsPlaceholder(node->FirstChild())) {
        tree_.RemoveChildren(node);
        removed = true;
    }
    if ((forcePlaceholder || removed) && node->ChildCount() == 0)
        AddPlaceholder(node);
    tree_.SetExpanded(node, false);
}

// Builds a level on demand: pending events run first inside a nested loop, then the placeholder is
// replaced by the level's children. The node is looked up again by its id to check that it still
// exists.
void MainWindow::Expand(TreeNode* node) {
    uint64_t id = node->Id();
    {
        NestedLoop loop(*this);
        shell_.ProcessEvents();
    }
    // The node may have gone while pending events ran.
    if (tree_.FindById(id) != node || !IsPlaceholder(node->FirstChild()))
        return;
    BusyPointer busy(*this);
    try {
        tree_.Remove(node->FirstChild());
        AddChildren(catalogs_.Item(CatalogKeyOfNode(node->Key())), node);
    } catch (const std::exception& e) {
        // The level stays as far as it was built.
        Diagnose("building the tree level below " + node->Key(), e);
    }
}

// Resets every built child to a placeholder, so reopening it loads the level from the catalog
// again; leaves and unbuilt children are skipped, and the node itself is not collapsed.
void MainWindow::Collapse(TreeNode* node) {
    for (size_t row = 0; row < node->ChildCount(); ++row) {
        TreeNode* child = node->Child(row);
        if (child->ChildCount() == 0 || IsPlaceholder(child->FirstChild()))
            continue;
        tree_.RemoveChildren(child);
        AddPlaceholder(child);
        tree_.SetExpanded(child, false);
    }
}

// Returns false only when the node disappeared while Expand ran events, and callers then stop. A
// node whose level turns out empty is not marked expanded, but the result is still true.
bool MainWindow::ExpandNode(TreeNode* node) {
    if (node->Expanded())
        return true;
    uint64_t id = node->Id();
    Expand(node);
    if (tree_.FindById(id) != node)
        return false;
    if (node->ChildCount() > 0)
        tree_.SetExpanded(node, true);
    return true;
}

void MainWindow::CollapseNode(TreeNode* node) {
    if (!node->Expanded())
        return;
    Collapse(node);
    tree_.SetExpanded(node, false);
}

// Holds clicks and drags while the detail pane shows a refresh page from the node's own catalog.
// The hold lasts from when that page was first seen until the shortest refresh time or
// kRefreshHold, whichever is less.
bool MainWindow::RefreshHolds(const TreeNode* node) {
    if (node == nullptr || !IsRefreshPage(detail_) ||
        FoldKey(CatalogKeyOfNode(node->Key())) != FoldKey(lastCatalogKey_))
        return false;
    std::string page;
    // For example, a refresh meta of 5 seconds with a longer kRefreshHold holds for 5 seconds; a
    // meta with no readable seconds counts as 0, which ends the hold.
    std::chrono::duration<double> hold = kRefreshHold;
    for (const std::string& meta : detail_.MetaElements()) {
        page += meta;
        if (IsRefreshMeta(meta)) {
            const double seconds = RefreshSeconds(meta).value_or(0.0);
            hold = std::min(hold, std::chrono::duration<double>(seconds));
        }
    }
    const auto now = std::chrono::steady_clock::now();
    // The page is identified by its joined meta elements; a new page restarts the timer.
    if (page != refreshPage_) {
        refreshPage_ = page;
        refreshSince_ = now;
    }
    return now - refreshSince_ < hold;
}

// Shows the clicked node's detail with default parameters and updates the View menu for its
// catalog. The "VOID" placeholder root only refreshes the buttons.
void MainWindow::NodeClick(TreeNode* node) {
    if (node == nullptr || RefreshHolds(node))
        return;
    try {
        WriteSimple(NavTree::FullPath(node));
        if (FoldKey(node->Tag()) != "void") {
            CExplorerPricelist& catalog = catalogs_.Item(CatalogKeyOfNode(node->Key()));
            {
                BusyPointer busy(*this);
                DisplayDetail(node, ManageParameters(catalog, ""));
            }
            UpdateViewsMenu(&catalog, false);
        }
        EnableButtons();
    } catch (const std::exception& e) {
        Diagnose("showing " + node->Key(), e);
    }
}

// The node is kept by id, not pointer, because it may be removed before the mouse moves.
void MainWindow::MouseDown(TreeNode* node) {
    dragStarted_ = false;
    mouseNode_ = node == nullptr ? 0 : node->Id();
}

// The first left-button move over a node starts a drag, once per press. It shows the node's
// detail, and ctrl chooses the Copy Special text that OLESetData hands out. Returns true only when
// a drag starts.
bool MainWindow::MouseMove(bool leftButton, bool ctrl) {
    TreeNode* node = tree_.FindById(mouseNode_);
    if (node == nullptr || RefreshHolds(node) || !leftButton || dragStarted_)
        return false;
    std::string tag = FoldKey(node->Tag());
    // The placeholder root and content nodes cannot be dragged.
    if (tag == "void" || tag == "content")
        return false;
    {
        BusyPointer busy(*this);
        DisplayDetail(node, {});
    }
    dragStarted_ = true;
    dragSpecial_ = ctrl;
    return true;
}

// Collapses the built levels below the catalog's root so the walk that follows builds each level
// fresh; a missing root gives a message and null.
TreeNode* MainWindow::SyncStart(const CExplorerPricelist& catalog) {
    TreeNode* root = tree_.Find(catalog.Key());
    if (root == nullptr) {
        ShowMessage("Item not found.", MessageIcon::Information, "ORX Builder");
        return nullptr;
    }
    Collapse(root);
    return root;
}

// Walks down to the node with the given key. At each level it takes the first child whose key
// begins the target key (ignoring case), expands it and goes down a level. For example, with
// children "X1" and "X2" and target "X2Y", X2 is taken and opened.
void MainWindow::SyncTree(CExplorerPricelist& catalog, const std::string& key,
                          const std::string& paramText) {
    ParamList params = ManageParameters(catalog, paramText);
    TreeNode* root = SyncStart(catalog);
    if (root == nullptr)
        return;
    // The root is the target: it is shown without expanding anything.
    if (FoldKey(key) == FoldKey(root->Key())) {
        tree_.Select(root);
        DisplayDetail(root, params);
        ShowShown(root);
        return;
    }
    if (!ExpandNode(root))
        return;
    TreeNode* current = root->FirstChild();
    while (current != nullptr) {
        // Children with empty keys, such as placeholders, never match. When no child at a level
        // matches, the walk ends and nothing new is selected.
        if (current->Key().empty() || !StartsWithNoCase(key, current->Key())) {
            current = current->Next();
            continue;
        }
        if (FoldKey(current->Key()) == FoldKey(key)) {
            tree_.Select(current);
            DisplayDetail(current, params);
            ShowShown(current);
            return;
        }
        // The walk stops silently if the node vanished while its level was built.
        if (!ExpandNode(current))
            return;
        if (current->ChildCount() == 0) {
            // The target is not there: show the nearest level that is.
            tree_.Select(current);
            DisplayDetail(current, params);
            ShowShown(current);
            return;
        }
        current = current->FirstChild();
    }
}

// Brings the tree to the node for an XML element. It walks down through the nodes that
// IsDescendantOf relates to the target until it finds the node whose OBJECTID matches. The
// auto-expand marks set while levels are built are then followed, and an auto-select mark can
// replace the chosen node.
void MainWindow::SyncTreeDom(CExplorerPricelist& catalog, xmlNodePtr element,
                             const std::string& paramText) {
    ParamList params = ManageParameters(catalog, paramText);
    TreeNode* root = SyncStart(catalog);
    if (root == nullptr)
        return;
    std::unique_ptr<XmlDocument> treeRoot = catalog.TreeRoot();
    xmlNodePtr rootElement = OutlineRoot(*treeRoot);
    UpdateAutoSelectExpand(rootElement, root);
    // The marks are taken from the outline root, and the root gets a placeholder again when it is
    // flagged CHILD.
    KillChildren(root, Flag(rootElement, "CHILD"));

    // OBJECTIDs are compared without regard to case.
    const std::string targetId = FoldKey(AttributeText(element, "OBJECTID"));
    TreeNode* selected = nullptr;
    TreeNode* current = root;
    while (current != nullptr) {
        // Content nodes and placeholders stand for no element of their own.
        if (!HasObjectId(current->Key())) {
            current = current->Next();
            continue;
        }
        // The element is looked up by one form of the node's path, then by the other if that finds
        // nothing.
        xmlNodePtr currentElement = catalog.SingleNode(NodeXPath(*current, true));
        if (currentElement == nullptr)
            currentElement = catalog.SingleNode(NodeXPath(*current, false));
        if (currentElement != nullptr &&
            FoldKey(AttributeText(currentElement, "OBJECTID")) == targetId) {
            selected = current;
            break;
        }
        // Without that relation the next sibling is tried; with it, this node becomes the
        // selection so far, is expanded and the walk goes to its first child.
        if (!IsDescendantOf(currentElement, element)) {
            current = current->Next();
            continue;
        }
        selected = current;
        if (!ExpandNode(current))
            return;
        current = current->FirstChild();
    }

    // Marked nodes open level by level; a chain ends with a level that loads nothing.
    for (int expansions = 0;
         (autoExpand_ != 0 || autoSelectExpand_ != 0) && expansions < kMaxAutoExpansions;
         ++expansions) {
        // Auto-expand marks are taken before auto-select-expand marks. Each expansion may set new
        // marks, and kMaxAutoExpansions bounds the chain.
        if (autoExpand_ != 0) {
            if (TreeNode* node = TakeMark(autoExpand_); node != nullptr && !ExpandNode(node))
                return;
        } else if (TreeNode* node = TakeMark(autoSelectExpand_)) {
            selected = node;
            if (!ExpandNode(node))
                return;
        }
    }
    // An auto-select mark still in the tree overrides every other choice.
    if (TreeNode* node = tree_.FindById(autoSelect_))
        selected = node;
    // When nothing was found, the collapsed tree is left with its old selection.
    if (selected != nullptr) {
        tree_.Select(selected);
        DisplayDetail(selected, params);
        ShowShown(selected);
    }
}

} // namespace zv
