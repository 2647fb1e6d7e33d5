#pragma once

#include "tree/NavTree.h"
#include "view/Parameters.h"
#include "window/WindowContext.h"

#include <string>
#include <vector>

namespace zv {

class CExplorerPricelist;
class MainWindow;

// Back and Forward over the objects shown, with their view and parameters (tree, page, view
// and parameters move together).
class History {
  public:
    History(WindowContext& context, MainWindow& window) : context_(context), window_(window) {}
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    void Back() { MoveInHistory(-1); }
    void Forward() { MoveInHistory(+1); }
    bool CanGoBack() const { return at_ > 0; }
    bool CanGoForward() const { return at_ + 1 < entries_.size(); }

    // Something new is shown: it becomes the newest entry.
    void RecordShown(const CExplorerPricelist& catalog, const TreeNode& node,
                     const ParamList& params);
    void Clear();

  private:
    struct Entry {
        std::string catalogPath;
        std::string catalogKey;
        std::string nodeKey;
        std::string view;
        ParamList params;
    };
    void MoveInHistory(int step);

    WindowContext& context_;
    MainWindow& window_;
    std::vector<Entry> entries_;
    size_t at_ = 0;
    bool moving_ = false;
};

} // namespace zv
