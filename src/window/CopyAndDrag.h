#pragma once

#include "tree/NavTree.h"
#include "window/WindowContext.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zv {

class MainWindow;

// Copy, Copy Special, dragging a node out of the tree and dropping files on it.
class CopyAndDrag {
  public:
    CopyAndDrag(WindowContext& context, MainWindow& window) : context_(context), window_(window) {}
    CopyAndDrag(const CopyAndDrag&) = delete;
    CopyAndDrag& operator=(const CopyAndDrag&) = delete;

    void CopySelection();
    void mnuSpecial_Click();
    // The text of the catalog's "Copy Special" view for the node, to the clipboard (no
    // `dataObject`) or into `dataObject`; false when there is no such text.
    bool CopySpecial(TreeNode* node, std::string* dataObject);

    // A button went down over the node (or over no node).
    void MouseDown(TreeNode* node);
    // The pointer moved with the button down: when that starts dragging the node pressed,
    // `carry` gets the text the drag offers and runs the drag to its end; true then.
    bool DragOut(bool leftButton, bool ctrl, const std::function<void(const std::string&)>& carry);

    // Whether files dragged over the tree may be dropped (one catalog or group among them).
    static bool AcceptsDrop(const std::vector<std::string>& files);
    void DropFiles(const std::vector<std::string>& files);

  private:
    // True when the move starts dragging the node out of the tree.
    bool MouseMove(bool leftButton, bool ctrl);
    // The text a drag out of the tree offers: the Copy Special text when Ctrl was held and
    // the catalog gives one, else the node's label.
    std::string OLESetData();
    void OLECompleteDrag() { dragStarted_ = false; }

    WindowContext& context_;
    MainWindow& window_;
    uint64_t mouseNode_ = 0;
    bool dragStarted_ = false;
    bool dragSpecial_ = false;
};

} // namespace zv
