#pragma once

#include "tree/NavTree.h"
#include "view/Parameters.h"
#include "window/WindowContext.h"

#include <libxml/tree.h>

#include <cstdint>
#include <string>

namespace zv {

class CExplorerPricelist;
class MainWindow;

// The navigation tree: building it level by level, the tree's events, and bringing it to an
// object named by key or by XML element.
class TreeNavigation {
  public:
    TreeNavigation(WindowContext& context, MainWindow& window)
        : context_(context), window_(window) {}
    TreeNavigation(const TreeNavigation&) = delete;
    TreeNavigation& operator=(const TreeNavigation&) = delete;

    void AddChildren(CExplorerPricelist& catalog, TreeNode* parent);
    void KillChildren(TreeNode* node, bool forcePlaceholder);
    std::string TreeImage(const CExplorerPricelist& catalog, xmlNodePtr element,
                          bool expanded) const;
    static std::string TreeImageKey(const CExplorerPricelist& catalog, const std::string& name);
    void UpdateAutoSelectExpand(xmlNodePtr element, TreeNode* node);

    // The tree's events: a node about to show its children, a node collapsed.
    void Expand(TreeNode* node);
    void Collapse(TreeNode* node);
    // What expanding or collapsing a node in the tree does: the event, then the new state.
    // False when the node went away while pending events ran.
    bool ExpandNode(TreeNode* node);
    void CollapseNode(TreeNode* node);
    // The tree's selection moved to the node: shows it.
    void NodeClick(TreeNode* node);
    // A person clicks the node: it becomes the selection and is shown.
    void ClickNode(TreeNode* node);

    void SyncTree(CExplorerPricelist& catalog, const std::string& key,
                  const std::string& paramText);
    void SyncTreeDom(CExplorerPricelist& catalog, xmlNodePtr element, const std::string& paramText);

  private:
    TreeNode* AddTreeNode(CExplorerPricelist& catalog, TreeNode* parent, const std::string& key,
                          xmlNodePtr element);
    void AddPlaceholder(TreeNode* node);
    static bool IsPlaceholder(const TreeNode* node);
    void ClearAutoMarks();
    // The catalog's root node with the levels below its children discarded, or null (and
    // the person told) when the catalog is not in the tree.
    TreeNode* SyncStart(const CExplorerPricelist& catalog);
    TreeNode* TakeMark(uint64_t& mark);
    // Selects the node the tree was brought to and shows it.
    void ShowSynced(TreeNode* node, const ParamList& params);

    WindowContext& context_;
    MainWindow& window_;
    // Nodes that asked, when created, to be expanded, selected, or both (node ids, 0: none).
    uint64_t autoExpand_ = 0;
    uint64_t autoSelect_ = 0;
    uint64_t autoSelectExpand_ = 0;
};

} // namespace zv
