// Copy, Copy Special, dragging a node out of the tree and dropping files on it.
#include "window/CopyAndDrag.h"

#include "window/MainWindow.h"

#include "catalog/KeyedCollection.h"
#include "group/PathNames.h"
#include "tree/NodeKeys.h"

namespace zv {
namespace {

// The view whose first stylesheet makes the Copy Special text.
constexpr const char* kCopySpecialView = "Copy Special";

} // namespace

void CopyAndDrag::CopySelection() {
    switch (context_.shell.ActiveControl()) {
    case FocusedControl::Tree:
        // The label as the tree shows it; with nothing selected there is nothing to copy.
        if (TreeNode* selected = context_.tree.Selected())
            context_.shell.SetClipboardText(selected->Text());
        break;
    case FocusedControl::Detail:
        context_.detail.CopySelection();
        break;
    case FocusedControl::Other:
        break;
    }
}

void CopyAndDrag::mnuSpecial_Click() {
    CopySpecial(context_.tree.Selected(), nullptr);
}

bool CopyAndDrag::CopySpecial(TreeNode* node, std::string* dataObject) {
    if (node == nullptr)
        return false;
    std::string text;
    try {
        // The catalog is found from the node's key; a node whose catalog is not open gives
        // nothing.
        CExplorerPricelist* catalog = context_.catalogs.Find(CatalogKeyOfNode(node->Key()));
        if (catalog == nullptr)
            return false;
        const CView* view = catalog->Views().Find(kCopySpecialView);
        if (view == nullptr || view->StyleSheets().empty())
            return false;
        xmlNodePtr element = catalog->SingleNode(NodeXPath(*node, false));
        if (element == nullptr)
            return false;
        // Only the view's first stylesheet runs, and it gets no parameters, so it sees just
        // queryId=1.
        text = window_.Display().RunTransform(element, *view->StyleSheets().front(), {});
    } catch (const std::exception& e) {
        // Whatever failed gives no text; the clipboard or the drag keeps what it had.
        context_.Diagnose("making the Copy Special text", e);
        return false;
    }
    // Empty output counts as no text: the clipboard or the data object is left as it was.
    if (text.empty())
        return false;
    if (dataObject != nullptr)
        *dataObject = text;
    else
        context_.shell.SetClipboardText(text);
    return true;
}

std::string CopyAndDrag::OLESetData() {
    // The node is looked up again by the id stored at MouseDown; a node gone since then offers no
    // text.
    TreeNode* node = context_.tree.FindById(mouseNode_);
    if (node == nullptr)
        return "";
    std::string text;
    if (dragSpecial_ && CopySpecial(node, &text))
        return text;
    return node->Text();
}

void CopyAndDrag::MouseDown(TreeNode* node) {
    dragStarted_ = false;
    // An id is kept rather than the pointer, and 0 is stored when the press was over no node.
    mouseNode_ = node == nullptr ? 0 : node->Id();
}

bool CopyAndDrag::MouseMove(bool leftButton, bool ctrl) {
    TreeNode* node = context_.tree.FindById(mouseNode_);
    // A drag starts at most once per press, only with the left button, and not while a pending
    // page refresh holds the node.
    if (node == nullptr || window_.Display().RefreshHolds(node) || !leftButton || dragStarted_)
        return false;
    std::string tag = FoldKey(node->Tag());
    if (tag == "void" || tag == "content")
        return false;
    {
        WindowContext::BusyPointer busy(context_);
        // The node is shown in the detail pane before the drag begins, under a busy pointer that
        // lasts only for the display.
        window_.Display().DisplayDetail(node, {});
    }
    dragStarted_ = true;
    // Whether Ctrl is held when the drag starts decides whether OLESetData offers the Copy Special
    // text.
    dragSpecial_ = ctrl;
    return true;
}

bool CopyAndDrag::DragOut(bool leftButton, bool ctrl,
                          const std::function<void(const std::string&)>& carry) {
    if (!MouseMove(leftButton, ctrl))
        return false;
    // carry runs the whole drag; OLECompleteDrag then clears dragStarted_ so a later move can
    // start another drag.
    carry(OLESetData());
    OLECompleteDrag();
    return true;
}

bool CopyAndDrag::AcceptsDrop(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        std::string extension = FoldKey(ExtensionOf(file));
        if (extension == "tbe" || extension == "tbg")
            return true;
    }
    return false;
}

void CopyAndDrag::DropFiles(const std::vector<std::string>& files) {
    const std::string* groupFile = nullptr;
    for (const std::string& file : files) {
        if (FoldKey(ExtensionOf(file)) != "tbg")
            continue;
        // A second group file stops the drop before anything is added.
        if (groupFile != nullptr) {
            context_.ShowMessage(
                "Can't add more than one group file at a time. Select a group file to "
                "start with and then choose the 'Add Catalog' menu command to load "
                "additional catalogs.",
                MessageIcon::Information);
            return;
        }
        groupFile = &file;
    }
    // The group file is added before any other file, whatever its place in the drop.
    if (groupFile != nullptr)
        window_.AddFile(*groupFile, false);
    for (const std::string& file : files) {
        // Every file except the group file (compared without regard to case) is added in drop
        // order.
        if (groupFile == nullptr || FoldKey(file) != FoldKey(*groupFile))
            window_.AddFile(file, false);
    }
}

} // namespace zv
