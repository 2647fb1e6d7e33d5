#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace zv {

// A node key that the tree holds already.
class DuplicateKeyError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class NavTree;

// One node of the navigation tree. Nodes hold only keys and display data; every lookup from
// a node goes through its key.
class TreeNode {
  public:
    // Stable for the node's lifetime and never reused, unlike its address.
    uint64_t Id() const { return id_; }
    const std::string& Key() const { return key_; }
    const std::string& Text() const { return text_; }
    const std::string& Image() const { return image_; }
    const std::string& ExpandedImage() const { return expandedImage_; }
    const std::string& Tag() const { return tag_; }
    bool Expanded() const { return expanded_; }

    TreeNode* Parent() const { return parent_; }
    size_t Row() const { return row_; }
    size_t ChildCount() const { return children_.size(); }
    TreeNode* Child(size_t row) const { return children_.at(row).get(); }
    TreeNode* FirstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
    TreeNode* Next() const;
    // The top-level ancestor (the node itself at the top).
    TreeNode* Root();

  private:
    friend class NavTree;
    uint64_t id_ = 0;
    std::string key_;
    std::string text_;
    std::string image_;
    std::string expandedImage_;
    std::string tag_;
    bool expanded_ = false;
    TreeNode* parent_ = nullptr;
    NavTree* tree_ = nullptr;
    size_t row_ = 0;
    std::vector<std::unique_ptr<TreeNode>> children_;
};

// Told of every change so that a view over the tree can follow it.
class NavTreeListener {
  public:
    virtual ~NavTreeListener() = default;
    // `parent` is null for top-level rows.
    virtual void BeginInsert(TreeNode* parent, size_t row) = 0;
    virtual void EndInsert() = 0;
    virtual void BeginRemove(TreeNode* parent, size_t first, size_t last) = 0;
    virtual void EndRemove() = 0;
    virtual void BeginReset() = 0;
    virtual void EndReset() = 0;
    virtual void NodeChanged(TreeNode* node) = 0;
    virtual void SelectionChanged(TreeNode* node) = 0;
};

// The navigation tree's model: nodes with unique keys (compared without regard to case;
// nodes without a key, like placeholders, are allowed), one selected node, expanded state.
class NavTree {
  public:
    // Separates node texts in FullPath.
    static constexpr char kPathSeparator = '\\';

    NavTree();
    ~NavTree();
    NavTree(const NavTree&) = delete;
    NavTree& operator=(const NavTree&) = delete;

    void SetListener(NavTreeListener* listener) { listener_ = listener; }

    // Appends a node as the last child of `parent` (null: a top-level node). Throws
    // DuplicateKeyError when a node already has the key.
    TreeNode* Add(TreeNode* parent, const std::string& key, const std::string& text,
                  const std::string& image = "");
    void SetExpandedImage(TreeNode* node, const std::string& image);
    void SetTag(TreeNode* node, const std::string& tag);
    void SetExpanded(TreeNode* node, bool expanded);

    // Removes the node with everything below it.
    void Remove(TreeNode* node);
    void RemoveChildren(TreeNode* node);
    void Clear();

    TreeNode* Find(const std::string& key) const;
    TreeNode* FindById(uint64_t id) const;
    size_t RootCount() const { return roots_.size(); }
    TreeNode* Root(size_t row) const { return roots_.at(row).get(); }
    TreeNode* FirstRoot() const { return roots_.empty() ? nullptr : roots_.front().get(); }
    size_t Count() const { return byId_.size(); }

    TreeNode* Selected() const { return selected_; }
    void Select(TreeNode* node);

    // The texts from the top-level node down to `node`, joined by the path separator.
    static std::string FullPath(const TreeNode* node);

  private:
    friend class TreeNode;
    std::vector<std::unique_ptr<TreeNode>>& Siblings(TreeNode* parent);
    void Unregister(TreeNode* node);
    void RemoveRows(TreeNode* parent, size_t first, size_t last);

    std::vector<std::unique_ptr<TreeNode>> roots_;
    std::unordered_map<std::string, TreeNode*> byKey_;
    std::unordered_map<uint64_t, TreeNode*> byId_;
    TreeNode* selected_ = nullptr;
    uint64_t nextId_ = 1;
    NavTreeListener* listener_ = nullptr;
};

} // namespace zv
