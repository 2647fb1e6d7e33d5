#pragma once

#include "tree/NavTree.h"
#include "view/Browser.h"
#include "view/Parameters.h"
#include "window/WindowContext.h"

#include <libxml/tree.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace zv {

class CExplorerPricelist;
class MainWindow;
class XslTemplate;

// The detail pane: rendering a node through its catalog's current view, the parameters the
// stylesheets get, and writing pages.
class DetailDisplay {
  public:
    // The longest a refresh page keeps the tree's clicks from its catalog.
    static constexpr std::chrono::seconds kRefreshHold{5};

    DetailDisplay(WindowContext& context, MainWindow& window)
        : context_(context), window_(window) {}
    DetailDisplay(const DetailDisplay&) = delete;
    DetailDisplay& operator=(const DetailDisplay&) = delete;

    void DisplayDetail(TreeNode* node, const ParamList& params);
    ParamList ManageParameters(CExplorerPricelist& catalog, const std::string& text);
    // Runs the stylesheet through the shell's RunBlocking: no page link, open or removal runs
    // meanwhile.
    std::string RunTransform(xmlNodePtr element, const XslTemplate& stylesheet,
                             const ParamList& params);
    void DisplayContentNode(CExplorerPricelist& catalog, TreeNode* node);
    void ExecCommand(const std::string& command);
    void WriteBrowser(Browser& browser, CExplorerPricelist& catalog, const std::string& html);
    void NavToDefault();
    static bool IsRefreshPage(const Browser& browser);
    void WriteSimple(const std::string& text) { context_.ShowStatus(text); }
    // Whether a refresh page of the node's catalog still holds clicks on it: for the page's
    // refresh time, at most kRefreshHold, counted from the first click it held.
    bool RefreshHolds(const TreeNode* node);

    // The page the detail pane shows: its node, parameters, view and catalog.
    const std::string& LastNodeKey() const { return lastNodeKey_; }
    const ParamList& LastParams() const { return lastParams_; }
    const std::string& LastView() const { return lastView_; }
    const std::string& LastCatalogKey() const { return lastCatalogKey_; }
    // How many times something new was shown.
    uint64_t Displays() const { return displays_; }

  private:
    void ClearDisplayState();

    WindowContext& context_;
    MainWindow& window_;
    std::string lastNodeKey_;
    ParamList lastParams_;
    std::string lastView_;
    std::string lastCatalogKey_;
    uint64_t displays_ = 0;
    std::string refreshPage_; // the meta elements of the refresh page that holds clicks
    std::chrono::steady_clock::time_point refreshSince_;
};

} // namespace zv
