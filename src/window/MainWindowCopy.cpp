// Copy, Copy Special and the text a node dragged out of the tree carries.
#include "window/MainWindow.h"

#include "tree/NodeKeys.h"

namespace zv {
namespace {

constexpr const char* kCopySpecialView = "Copy Special";

} // namespace

void MainWindow::CopySelection() {
    switch (shell_.ActiveControl()) {
    case FocusedControl::Tree:
        // The label as the tree shows it; with nothing selected there is nothing to copy.
        if (TreeNode* selected = tree_.Selected())
            shell_.SetClipboardText(selected->Text());
        break;
    case FocusedControl::Detail:
        detail_.CopySelection();
        break;
    case FocusedControl::Other:
        break;
    }
}

void MainWindow::mnuSpecial_Click() {
    CopySpecial(tree_.Selected(), nullptr);
}

bool MainWindow::CopySpecial(TreeNode* node, std::string* dataObject) {
    if (node == nullptr)
        return false;
    std::string text;
    try {
        CExplorerPricelist* catalog = catalogs_.Find(CatalogKeyOfNode(node->Key()));
        if (catalog == nullptr)
            return false;
        const CView* view = catalog->Views().Find(kCopySpecialView);
        if (view == nullptr || view->StyleSheets().empty())
            return false;
        xmlNodePtr element = catalog->SingleNode(NodeXPath(*node, false));
        if (element == nullptr)
            return false;
        text = RunTransform(element, *view->StyleSheets().front(), {});
    } catch (const std::exception& e) {
        // Whatever failed gives no text; the clipboard or the drag keeps what it had.
        Diagnose("making the Copy Special text", e);
        return false;
    }
    if (text.empty())
        return false;
    if (dataObject != nullptr)
        *dataObject = text;
    else
        shell_.SetClipboardText(text);
    return true;
}

std::string MainWindow::OLESetData() {
    TreeNode* node = tree_.FindById(mouseNode_);
    if (node == nullptr)
        return "";
    std::string text;
    if (dragSpecial_ && CopySpecial(node, &text))
        return text;
    return node->Text();
}

} // namespace zv
