/*
 * Presents the NavTree as a one-column Qt item model. Each index carries its TreeNode as the
 * internal pointer, so index, parent and rowCount walk the tree directly. The model becomes the
 * tree's listener while it lives. The tree's Begin/End calls turn into Qt's row-insert, row-remove
 * and reset notifications, so views stay in step with it. Icons are read lazily through the image
 * list and cached by key until a reset.
 */
#include "app/NavTreeModel.h"

#include <QImageReader>
#include <QPixmap>
#include <QTextDocument>

namespace zv {

NavTreeModel::NavTreeModel(NavTree& tree, const ImageList& images, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree), images_(images) {
    tree_.SetListener(this);
}

NavTreeModel::~NavTreeModel() {
    tree_.SetListener(nullptr);
}

TreeNode* NavTreeModel::NodeAt(const QModelIndex& index) {
    return index.isValid() ? static_cast<TreeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex NavTreeModel::IndexOf(TreeNode* node) const {
    // A null node, the parent of a top-level node, maps to the invalid index that Qt reads as the
    // invisible root.
    return node == nullptr ? QModelIndex() : createIndex(static_cast<int>(node->Row()), 0, node);
}

QModelIndex NavTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // Only column 0 exists; a negative row or one past the count is rejected, e.g. row 3 under a
    // parent with 3 children.
    if (row < 0 || column != 0)
        return {};
    TreeNode* parentNode = NodeAt(parent);
    size_t count = parentNode == nullptr ? tree_.RootCount() : parentNode->ChildCount();
    if (static_cast<size_t>(row) >= count)
        return {};
    TreeNode* node = parentNode == nullptr ? tree_.Root(static_cast<size_t>(row))
                                           : parentNode->Child(static_cast<size_t>(row));
    return createIndex(row, 0, node);
}

QModelIndex NavTreeModel::parent(const QModelIndex& child) const {
    TreeNode* node = NodeAt(child);
    return node == nullptr ? QModelIndex() : IndexOf(node->Parent());
}

int NavTreeModel::rowCount(const QModelIndex& parent) const {
    // Only column-0 items have children, as Qt expects.
    if (parent.column() > 0)
        return 0;
    TreeNode* node = NodeAt(parent);
    return static_cast<int>(node == nullptr ? tree_.RootCount() : node->ChildCount());
}

int NavTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QIcon NavTreeModel::Icon(const std::string& key) const {
    if (key.empty())
        return {};
    const QString name = QString::fromStdString(key);
    auto cached = icons_.constFind(name);
    if (cached != icons_.constEnd())
        return *cached;
    QIcon icon;
    if (const ImageList::Image* image = images_.Find(key);
        image != nullptr && !image->path.empty()) {
        // A picture the reader cannot decode leaves the node without an image.
        QImageReader reader(QString::fromStdString(image->path));
        QImage picture = reader.read();
        if (!picture.isNull())
            icon = QIcon(QPixmap::fromImage(picture));
    }
    // Failed loads are cached too (as an empty icon), so a missing or undecodable picture is not
    // read again on every paint.
    icons_.insert(name, icon);
    return icon;
}

QVariant NavTreeModel::data(const QModelIndex& index, int role) const {
    TreeNode* node = NodeAt(index);
    if (node == nullptr)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(node->Text());
    case Qt::ToolTipRole:
        // A tip is rich text whenever it looks like markup; a node's text is shown as it is.
        if (node->Text().empty())
            return {};
        // Escaping makes text such as "<b>" show as typed; WhiteSpacePre keeps its spaces and line
        // breaks.
        return Qt::convertFromPlainText(QString::fromStdString(node->Text()), Qt::WhiteSpacePre);
    case Qt::DecorationRole:
        // The expanded image is used only when the node is expanded and has one; otherwise the
        // ordinary image is shown.
        return Icon(node->Expanded() && !node->ExpandedImage().empty() ? node->ExpandedImage()
                                                                       : node->Image());
    default:
        return {};
    }
}

Qt::ItemFlags NavTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

void NavTreeModel::BeginInsert(TreeNode* parent, size_t row) {
    // The tree reports insertions one row at a time.
    beginInsertRows(IndexOf(parent), static_cast<int>(row), static_cast<int>(row));
}

void NavTreeModel::EndInsert() {
    endInsertRows();
}

void NavTreeModel::BeginRemove(TreeNode* parent, size_t first, size_t last) {
    // Set before beginRemoveRows, so selection changes the tree reports during the removal are not
    // forwarded.
    removing_ = true;
    beginRemoveRows(IndexOf(parent), static_cast<int>(first), static_cast<int>(last));
}

void NavTreeModel::EndRemove() {
    endRemoveRows();
    removing_ = false;
}

void NavTreeModel::BeginReset() {
    beginResetModel();
}

void NavTreeModel::EndReset() {
    // Images of closed catalogs may be gone; their keys are never used again.
    icons_.clear();
    endResetModel();
}

void NavTreeModel::NodeChanged(TreeNode* node) {
    QModelIndex index = IndexOf(node);
    emit dataChanged(index, index, {Qt::DecorationRole, Qt::DisplayRole});
    // Every node change also reports the expanded state, so the window can bring the view's
    // expansion in line.
    emit expansionChanged(index, node->Expanded());
}

void NavTreeModel::SelectionChanged(TreeNode* node) {
    if (!removing_)
        emit selectionChanged(IndexOf(node));
}

} // namespace zv
