// The navigation tree: building it level by level, the tree's events, and bringing it to an
// object named by key or by XML element.
#include "window/TreeNavigation.h"

#include "window/MainWindow.h"

#include "catalog/CatalogError.h"
#include "catalog/IsTrue.h"
#include "catalog/KeyedCollection.h"
#include "platform/Text.h"
#include "tree/NodeKeys.h"
#include "view/PageText.h"

#include <algorithm>

namespace zv {
namespace {

// Tag of the "Loading..." child that marks a level not yet read. IsPlaceholder recognises it by
// comparing the folded tag.
const char* const kPlaceholderTag = "DUMMY";

// A flag of the outline: absent is false, otherwise True/False or a number.
bool Flag(xmlNodePtr element, const char* name) {
    std::optional<std::string> value = GetAttribute(element, name);
    // A present value counts only when BooleanValue accepts it, so an empty attribute is false.
    return value && BooleanValue(value);
}

// The outline's root element inside a catalog's TreeRoot document.
xmlNodePtr OutlineRoot(const XmlDocument& treeRoot) {
    // The document element only wraps the outline; its first child element is the outline's root.
    // A missing document element or one with no children throws CatalogError.
    xmlNodePtr top = treeRoot.DocumentElement();
    std::vector<xmlNodePtr> elements =
        top == nullptr ? std::vector<xmlNodePtr>{} : ChildElements(top);
    if (elements.empty())
        throw CatalogError("The catalog's outline has no root element.");
    return elements.front();
}

// A chain of auto-expanding levels longer than this is a catalog that never ends.
constexpr int kMaxAutoExpansions = 1000;

} // namespace

bool TreeNavigation::IsPlaceholder(const TreeNode* node) {
    // Null (a node with no children) is not a placeholder.
    return node != nullptr && FoldKey(node->Tag()) == "dummy";
}

void TreeNavigation::AddPlaceholder(TreeNode* node) {
    // An empty key and the "Loading..." label give the parent an expander before any of its
    // children are read.
    TreeNode* placeholder = context_.tree.Add(node, "", "Loading...");
    context_.tree.SetTag(placeholder, kPlaceholderTag);
}

void TreeNavigation::ClearAutoMarks() {
    autoExpand_ = autoSelect_ = autoSelectExpand_ = 0;
}

// Reads the mark and clears it in one step, so the auto-expansion loop cannot take it twice. The
// result is null when the node has gone from the tree.
TreeNode* TreeNavigation::TakeMark(uint64_t& mark) {
    TreeNode* node = context_.tree.FindById(mark);
    mark = 0;
    return node;
}

std::string TreeNavigation::TreeImageKey(const CExplorerPricelist& catalog,
                                         const std::string& name) {
    // The catalog key and the image name are joined and upper-cased, e.g. "cat1" and "nut.png"
    // give "CAT1_NUT.PNG".
    return UpperAscii(catalog.Key() + "_" + name);
}

std::string TreeNavigation::TreeImage(const CExplorerPricelist& catalog, xmlNodePtr element,
                                      bool expanded) const {
    // The expanded image prefers ALT_IMG and falls back to IMG. A name not in the image list gives
    // "", so the node has no image rather than a missing one.
    std::string name = expanded ? AttributeText(element, "ALT_IMG") : "";
    if (name.empty())
        name = AttributeText(element, "IMG");
    if (name.empty())
        return "";
    std::string key = TreeImageKey(catalog, name);
    return context_.images.Exists(key) ? key : "";
}

void TreeNavigation::UpdateAutoSelectExpand(xmlNodePtr element, TreeNode* node) {
    // Each call clears all three marks first, so after a level is built only the last node added
    // can still hold marks.
    ClearAutoMarks();
    if (Flag(element, "AUTOEXPAND"))
        autoExpand_ = node->Id();
    if (Flag(element, "AUTOSELECT"))
        autoSelect_ = node->Id();
    if (Flag(element, "AUTOSELECTEXPAND"))
        autoSelectExpand_ = node->Id();
}

TreeNode* TreeNavigation::AddTreeNode(CExplorerPricelist& catalog, TreeNode* parent,
                                      const std::string& key, xmlNodePtr element) {
    TreeNode* node = context_.tree.Add(parent, key, AttributeText(element, "LABEL"),
                                       TreeImage(catalog, element, false));
    context_.tree.SetExpandedImage(node, TreeImage(catalog, element, true));
    // The tag is the element's name. This is how "void" nodes (no detail shown) and CONTENT nodes
    // are told apart later.
    context_.tree.SetTag(node, NodeName(element));
    UpdateAutoSelectExpand(element, node);
    return node;
}

void TreeNavigation::AddChildren(CExplorerPricelist& catalog, TreeNode* parent) {
    // Cleared here so that a level which adds nothing leaves no marks. That is what ends
    // SyncTreeDom's auto-expansion chain.
    ClearAutoMarks();
    // With no parent, the catalog's root node is built, keyed by the catalog key, and selected.
    // SyncStart finds the root again by that key.
    if (parent == nullptr) {
        WindowContext::Notes notes(context_);
        std::unique_ptr<XmlDocument> treeRoot = catalog.TreeRoot(notes.List());
        xmlNodePtr root = OutlineRoot(*treeRoot);
        TreeNode* node = AddTreeNode(catalog, nullptr, catalog.Key(), root);
        if (Flag(root, "CHILD"))
            AddPlaceholder(node);
        context_.tree.Select(node);
        return;
    }

    WindowContext::Notes notes(context_);
    std::unique_ptr<XmlDocument> children =
        catalog.Children(NodeXPath(*parent, false), nullptr, notes.List());
    // No result or an empty document leaves the parent without children. Expand has already
    // removed the placeholder by this point.
    if (!children || children->DocumentElement() == nullptr)
        return;
    for (xmlNodePtr element : ChildElements(children->DocumentElement())) {
        std::string key = ChildNodeKey(parent->Key(), element);
        // CONTENT elements need no object id. Their XML is stored in the catalog under the node's
        // key.
        bool content = UpperAscii(NodeName(element)) == "CONTENT";
        // An object without an id could never be shown or found again, and a second node
        // under a key already in the tree is not possible: both are left out.
        if ((!content && !HasObjectId(key)) || context_.tree.Find(key) != nullptr)
            continue;
        TreeNode* node = AddTreeNode(catalog, parent, key, element);
        if (content)
            catalog.StoreContent(NodeXml(element), key);
        // A CHILD flag gives the new node a placeholder, so its own level is read only when it is
        // expanded.
        if (Flag(element, "CHILD"))
            AddPlaceholder(node);
    }
}

void TreeNavigation::KillChildren(TreeNode* node, bool forcePlaceholder) {
    bool removed = false;
    // Only children that were actually read are removed; a lone placeholder is kept, so no second
    // one is added below.
    if (node->ChildCount() > 0 && !IsPlaceholder(node->FirstChild())) {
        context_.tree.RemoveChildren(node);
        removed = true;
    }
    // The placeholder is added when the node had read children or when asked, e.g. when the
    // outline root carries CHILD. The node is then collapsed either way.
    if ((forcePlaceholder || removed) && node->ChildCount() == 0)
        AddPlaceholder(node);
    context_.tree.SetExpanded(node, false);
}

void TreeNavigation::Expand(TreeNode* node) {
    // The id is kept because the node may be deleted while events run; FindById then no longer
    // returns this pointer.
    uint64_t id = node->Id();
    {
        WindowContext::NestedLoop loop(context_);
        context_.shell.ProcessEvents();
    }
    // The node may have gone while pending events ran.
    if (context_.tree.FindById(id) != node || !IsPlaceholder(node->FirstChild()))
        return;
    WindowContext::BusyPointer busy(context_);
    try {
        // The placeholder goes before the level is read. If reading throws, the node keeps only
        // what was added before the failure.
        context_.tree.Remove(node->FirstChild());
        AddChildren(context_.catalogs.Item(CatalogKeyOfNode(node->Key())), node);
    } catch (const std::exception& e) {
        // The level stays as far as it was built.
        context_.Diagnose("building the tree level below " + node->Key(), e);
    }
}

void TreeNavigation::Collapse(TreeNode* node) {
    // Discards the grandchildren: each child whose level was read gets a placeholder again, so
    // reopening it reads from the catalog anew. Children with none or only a placeholder are left
    // alone.
    for (size_t row = 0; row < node->ChildCount(); ++row) {
        TreeNode* child = node->Child(row);
        if (child->ChildCount() == 0 || IsPlaceholder(child->FirstChild()))
            continue;
        context_.tree.RemoveChildren(child);
        AddPlaceholder(child);
        context_.tree.SetExpanded(child, false);
    }
}

bool TreeNavigation::ExpandNode(TreeNode* node) {
    // An expanded node reads nothing and counts as success.
    if (node->Expanded())
        return true;
    uint64_t id = node->Id();
    Expand(node);
    if (context_.tree.FindById(id) != node)
        return false;
    // A level that read no children leaves the node collapsed but still returns true; callers
    // check ChildCount themselves.
    if (node->ChildCount() > 0)
        context_.tree.SetExpanded(node, true);
    return true;
}

void TreeNavigation::CollapseNode(TreeNode* node) {
    if (!node->Expanded())
        return;
    Collapse(node);
    context_.tree.SetExpanded(node, false);
}

void TreeNavigation::NodeClick(TreeNode* node) {
    if (node == nullptr || window_.Display().RefreshHolds(node))
        return;
    try {
        context_.ShowStatus(NavTree::FullPath(node));
        // "void" nodes show no detail and leave the View menu alone, but the status text and the
        // buttons still update.
        if (FoldKey(node->Tag()) != "void") {
            CExplorerPricelist& catalog = context_.catalogs.Item(CatalogKeyOfNode(node->Key()));
            {
                // The busy pointer covers only the detail display and is released before the View
                // menu is rebuilt.
                WindowContext::BusyPointer busy(context_);
                window_.Display().DisplayDetail(node,
                                                window_.Display().ManageParameters(catalog, ""));
            }
            window_.UpdateViewsMenu(&catalog, false);
        }
        window_.EnableButtons();
    } catch (const std::exception& e) {
        context_.Diagnose("showing " + node->Key(), e);
    }
}

void TreeNavigation::ClickNode(TreeNode* node) {
    if (node == nullptr)
        return;
    context_.tree.Select(node);
    NodeClick(node);
}

void TreeNavigation::ShowSynced(TreeNode* node, const ParamList& params) {
    context_.tree.Select(node);
    window_.Display().DisplayDetail(node, params);
    context_.ShowShown(node);
}

TreeNode* TreeNavigation::SyncStart(const CExplorerPricelist& catalog) {
    // The root is looked up by the catalog key, since AddChildren keys it that way.
    TreeNode* root = context_.tree.Find(catalog.Key());
    if (root == nullptr) {
        context_.ShowMessage("Item not found.", MessageIcon::Information, "ORX Builder");
        return nullptr;
    }
    // Levels read earlier are dropped so that the walk reads each level it opens from the catalog.
    Collapse(root);
    return root;
}

void TreeNavigation::SyncTree(CExplorerPricelist& catalog, const std::string& key,
                              const std::string& paramText) {
    // Parameters are worked out before the tree changes.
    ParamList params = window_.Display().ManageParameters(catalog, paramText);
    TreeNode* root = SyncStart(catalog);
    if (root == nullptr)
        return;
    // A key equal to the root's key shows the root without opening it.
    if (FoldKey(key) == FoldKey(root->Key())) {
        ShowSynced(root, params);
        return;
    }
    if (!ExpandNode(root))
        return;
    TreeNode* current = root->FirstChild();
    while (current != nullptr) {
        // Scans siblings for one whose key starts the target key, ignoring case, and descends into
        // it. E.g. for target "K1K2", a child "K1" is opened and its children searched, where
        // "K1K2" matches. Empty keys are skipped, since they would prefix any target. If no
        // sibling matches, the loop ends and nothing is shown.
        if (current->Key().empty() || !StartsWithIgnoringAsciiCase(key, current->Key())) {
            current = current->Next();
            continue;
        }
        if (FoldKey(current->Key()) == FoldKey(key)) {
            ShowSynced(current, params);
            return;
        }
        // False means the node vanished while events ran, so the walk stops.
        if (!ExpandNode(current))
            return;
        if (current->ChildCount() == 0) {
            // The target is not there: show the nearest level that is.
            ShowSynced(current, params);
            return;
        }
        current = current->FirstChild();
    }
}

void TreeNavigation::SyncTreeDom(CExplorerPricelist& catalog, xmlNodePtr element,
                                 const std::string& paramText) {
    ParamList params = window_.Display().ManageParameters(catalog, paramText);
    TreeNode* root = SyncStart(catalog);
    if (root == nullptr)
        return;
    std::unique_ptr<XmlDocument> treeRoot;
    {
        WindowContext::Notes notes(context_);
        treeRoot = catalog.TreeRoot(notes.List());
    }
    xmlNodePtr rootElement = OutlineRoot(*treeRoot);
    // KillChildren does not rebuild the root, so its marks are taken from the outline root element
    // here.
    UpdateAutoSelectExpand(rootElement, root);
    // SyncStart only dropped the grandchildren. This drops the root's children too and collapses
    // the root, so ExpandNode reads the level again. A placeholder is added when the outline root
    // has CHILD.
    KillChildren(root, Flag(rootElement, "CHILD"));

    // Nodes are matched to the target by OBJECTID, compared folded.
    const std::string targetId = FoldKey(AttributeText(element, "OBJECTID"));
    TreeNode* selected = nullptr;
    TreeNode* current = root;
    while (current != nullptr) {
        // Content nodes and placeholders stand for no element of their own.
        if (!HasObjectId(current->Key())) {
            current = current->Next();
            continue;
        }
        // The node's element is looked up with the first form of its XPath, then with the second
        // when that finds nothing.
        xmlNodePtr currentElement = catalog.SingleNode(NodeXPath(*current, true));
        if (currentElement == nullptr)
            currentElement = catalog.SingleNode(NodeXPath(*current, false));
        if (currentElement != nullptr &&
            FoldKey(AttributeText(currentElement, "OBJECTID")) == targetId) {
            selected = current;
            break;
        }
        // When the node's element and the target fail this check, the next sibling is tried. When
        // Next returns null, the walk ends.
        if (!IsDescendantOf(currentElement, element)) {
            current = current->Next();
            continue;
        }
        // The deepest node opened so far is remembered and shown if the target itself is never
        // reached.
        selected = current;
        if (!ExpandNode(current))
            return;
        // After a level that read nothing, FirstChild is null and the walk ends.
        current = current->FirstChild();
    }

    // Marked nodes open level by level; a chain ends with a level that loads nothing.
    for (int expansions = 0;
         (autoExpand_ != 0 || autoSelectExpand_ != 0) && expansions < kMaxAutoExpansions;
         ++expansions) {
        // Each ExpandNode reads a level, which resets the marks from that level's last node. The
        // chain goes on only while a new level marks a node, at most kMaxAutoExpansions times.
        // AUTOEXPAND is taken before AUTOSELECTEXPAND.
        if (autoExpand_ != 0) {
            // A marked node that has gone gives null; its mark is cleared anyway, so the loop
            // moves on.
            if (TreeNode* node = TakeMark(autoExpand_); node != nullptr && !ExpandNode(node))
                return;
        } else if (TreeNode* node = TakeMark(autoSelectExpand_)) {
            // An AUTOSELECTEXPAND node also becomes the node shown.
            selected = node;
            if (!ExpandNode(node))
                return;
        }
    }
    // An AUTOSELECT mark left by the last level read overrides the node reached by the walk.
    if (TreeNode* node = context_.tree.FindById(autoSelect_))
        selected = node;
    // When neither the walk nor the marks found a node, nothing is selected or shown.
    if (selected != nullptr) {
        ShowSynced(selected, params);
    }
}

} // namespace zv
