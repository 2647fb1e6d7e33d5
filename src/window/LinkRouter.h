#pragma once

#include "view/Browser.h"
#include "view/Parameters.h"
#include "window/WindowContext.h"

#include <libxml/tree.h>

#include <functional>
#include <string>
#include <vector>

namespace zv {

class CExplorerPricelist;
class MainWindow;

// TBX:// links in pages: navigating to objects, opening catalogs, views, the tree pane, user
// data and printing; the pick list for links that match several objects; the catalog a link
// asked to open, opened by the timer outside the navigation event.
class LinkRouter {
  public:
    // How long after a link a catalog it names is opened.
    static constexpr int kPendingOpenDelayMs = 300;

    // Runs the side-data lookup over a catalog's data document (path, tag, text).
    using SaxLookupFunction = std::function<void(CExplorerPricelist&, const std::string&,
                                                 const std::string&, const std::string&)>;

    LinkRouter(WindowContext& context, MainWindow& window) : context_(context), window_(window) {}
    LinkRouter(const LinkRouter&) = delete;
    LinkRouter& operator=(const LinkRouter&) = delete;

    // The browser's navigation hook: true when the navigation is to be cancelled.
    bool BeforeNavigate(const std::string& url, Browser& browser);
    bool DoTbxUrl(const std::string& url, Browser& browser, CExplorerPricelist* catalog);
    void InternalLink(CExplorerPricelist& catalog, const std::string& url);
    std::string OutlineLabel(CExplorerPricelist& catalog, xmlNodePtr element);
    void CheckViewTree(CExplorerPricelist* catalog, const ParamList& params);
    void CheckGetSaxData(CExplorerPricelist& catalog, const ParamList& params);
    void SetSaxLookup(SaxLookupFunction lookup) { saxLookup_ = std::move(lookup); }

    void Jump(CExplorerPricelist& catalog, const std::string& url);
    void tmrMisc_Timer();
    const std::string& PendingOpen() const { return pendingOpen_; }
    const std::string& PendingCommand() const { return pendingCommand_; }

    // A click on entry `index` of the pick list shown last.
    void PickListClick(size_t index);
    const std::vector<PickEntry>& PickList() const { return pickList_; }

  private:
    WindowContext& context_;
    MainWindow& window_;
    SaxLookupFunction saxLookup_;
    std::string pendingOpen_;
    std::string pendingCommand_;
    std::vector<PickEntry> pickList_;
};

} // namespace zv
