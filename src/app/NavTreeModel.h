#pragma once

#include "tree/ImageList.h"
#include "tree/NavTree.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>

namespace zv {

// The navigation tree as a Qt item model: one column, the node text, the node's image (its
// expanded image while it is expanded). It follows every change of the tree; the view's
// expansion and selection are driven from the tree by the window.
class NavTreeModel : public QAbstractItemModel, private NavTreeListener {
    Q_OBJECT

  public:
    NavTreeModel(NavTree& tree, const ImageList& images, QObject* parent = nullptr);
    ~NavTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QModelIndex IndexOf(TreeNode* node) const;
    static TreeNode* NodeAt(const QModelIndex& index);

  signals:
    // A node's expanded state changed in the tree.
    void expansionChanged(const QModelIndex& index, bool expanded);
    // The tree's selected node changed (an invalid index: none).
    void selectionChanged(const QModelIndex& index);

  private:
    void BeginInsert(TreeNode* parent, size_t row) override;
    void EndInsert() override;
    void BeginRemove(TreeNode* parent, size_t first, size_t last) override;
    void EndRemove() override;
    void BeginReset() override;
    void EndReset() override;
    void NodeChanged(TreeNode* node) override;
    void SelectionChanged(TreeNode* node) override;

    QIcon Icon(const std::string& key) const;

    NavTree& tree_;
    const ImageList& images_;
    mutable QHash<QString, QIcon> icons_;
    bool removing_ = false; // the view drops the selection of removed rows itself
};

} // namespace zv
