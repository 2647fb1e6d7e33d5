/*
 * Owns the navigation tree's nodes through unique_ptr vectors, roots_ for top-level nodes and each
 * node's children_ below. Beside them it keeps two indexes, byKey_ by folded key and byId_ by id.
 * Each change of the structure is bracketed by the listener's Begin and End calls so a view can
 * follow it. Removal first walks the subtree through Unregister to drop index entries and the
 * selection, and only then lets the owning vector free the nodes. Each node stores its row, which
 * RemoveRows renumbers after an erase.
 */
#include "tree/NavTree.h"

#include "catalog/KeyedCollection.h"

namespace zv {

// The row is looked up in the tree's sibling vector, so row_ must be current; RemoveRows keeps it
// so.
TreeNode* TreeNode::Next() const {
    const auto& siblings = tree_->Siblings(parent_);
    return row_ + 1 < siblings.size() ? siblings[row_ + 1].get() : nullptr;
}

TreeNode* TreeNode::Root() {
    TreeNode* node = this;
    while (node->parent_ != nullptr)
        node = node->parent_;
    return node;
}

NavTree::NavTree() = default;
NavTree::~NavTree() = default;

std::vector<std::unique_ptr<TreeNode>>& NavTree::Siblings(TreeNode* parent) {
    return parent == nullptr ? roots_ : parent->children_;
}

TreeNode* NavTree::Add(TreeNode* parent, const std::string& key, const std::string& text,
                       const std::string& image) {
    std::string folded = FoldKey(key);
    // Keyless nodes skip the uniqueness check and the key index, so any number of them may exist
    // and only FindById reaches them.
    if (!key.empty() && byKey_.count(folded) != 0)
        throw DuplicateKeyError("Key is not unique in collection: " + key);
    auto& siblings = Siblings(parent);
    auto node = std::make_unique<TreeNode>();
    node->id_ = nextId_++;
    node->key_ = key;
    node->text_ = text;
    node->image_ = image;
    node->parent_ = parent;
    node->tree_ = this;
    // The index the node takes after push_back, e.g. 3 under a parent with three children;
    // BeginInsert is told it before the node is in place.
    node->row_ = siblings.size();
    TreeNode* raw = node.get();
    if (listener_ != nullptr)
        listener_->BeginInsert(parent, raw->row_);
    siblings.push_back(std::move(node));
    if (!key.empty())
        byKey_.emplace(std::move(folded), raw);
    byId_.emplace(raw->id_, raw);
    if (listener_ != nullptr)
        listener_->EndInsert();
    return raw;
}

void NavTree::SetExpandedImage(TreeNode* node, const std::string& image) {
    node->expandedImage_ = image;
    if (listener_ != nullptr)
        listener_->NodeChanged(node);
}

void NavTree::SetTag(TreeNode* node, const std::string& tag) {
    node->tag_ = tag;
}

void NavTree::SetExpanded(TreeNode* node, bool expanded) {
    if (node->expanded_ == expanded)
        return;
    node->expanded_ = expanded;
    if (listener_ != nullptr)
        listener_->NodeChanged(node);
}

// Children are handled first, while every node is still owned by its vector, so the pointers
// walked here stay valid.
void NavTree::Unregister(TreeNode* node) {
    for (auto& child : node->children_)
        Unregister(child.get());
    if (!node->key_.empty())
        byKey_.erase(FoldKey(node->key_));
    byId_.erase(node->id_);
    if (selected_ == node) {
        selected_ = nullptr;
        if (listener_ != nullptr)
            listener_->SelectionChanged(nullptr);
    }
}

void NavTree::RemoveRows(TreeNode* parent, size_t first, size_t last) {
    auto& siblings = Siblings(parent);
    // A reversed or out-of-range span does nothing and sends no notification.
    if (first > last || last >= siblings.size())
        return;
    if (listener_ != nullptr)
        listener_->BeginRemove(parent, first, last);
    // Index entries are dropped before erase frees the nodes, which would leave dangling pointers
    // in byKey_, byId_ and selected_.
    for (size_t row = first; row <= last; ++row)
        Unregister(siblings[row].get());
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(first),
                   siblings.begin() + static_cast<std::ptrdiff_t>(last + 1));
    // Later siblings shift down: removing rows 1 to 2 of five moves old row 3 to row 1 and old row
    // 4 to row 2.
    for (size_t row = first; row < siblings.size(); ++row)
        siblings[row]->row_ = row;
    if (listener_ != nullptr)
        listener_->EndRemove();
}

void NavTree::Remove(TreeNode* node) {
    RemoveRows(node->parent_, node->row_, node->row_);
}

void NavTree::RemoveChildren(TreeNode* node) {
    if (!node->children_.empty())
        RemoveRows(node, 0, node->children_.size() - 1);
}

void NavTree::Clear() {
    if (listener_ != nullptr)
        listener_->BeginReset();
    bool hadSelection = selected_ != nullptr;
    // nextId_ is not reset, so ids stay unique across clears.
    roots_.clear();
    byKey_.clear();
    byId_.clear();
    selected_ = nullptr;
    if (listener_ != nullptr) {
        listener_->EndReset();
        // Sent after EndReset, so the view already holds the empty model when it hears of the lost
        // selection.
        if (hadSelection)
            listener_->SelectionChanged(nullptr);
    }
}

TreeNode* NavTree::Find(const std::string& key) const {
    // Keyless nodes are not in byKey_, so an empty key never finds a node.
    if (key.empty())
        return nullptr;
    auto it = byKey_.find(FoldKey(key));
    return it == byKey_.end() ? nullptr : it->second;
}

TreeNode* NavTree::FindById(uint64_t id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

void NavTree::Select(TreeNode* node) {
    if (selected_ == node)
        return;
    selected_ = node;
    if (listener_ != nullptr)
        listener_->SelectionChanged(node);
}

// Each parent's text is put in front: texts A, B, C from the top down give "A\B\C".
std::string NavTree::FullPath(const TreeNode* node) {
    std::string path;
    for (; node != nullptr; node = node->Parent())
        path = node->Text() + (path.empty() ? "" : kPathSeparator + path);
    return path;
}

} // namespace zv
