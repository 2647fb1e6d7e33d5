#pragma once

#include "group/CExplorerPricelists.h"
#include "tree/ImageList.h"
#include "tree/NavTree.h"
#include "view/Browser.h"
#include "view/Parameters.h"
#include "window/Shell.h"
#include "window/UserWindow.h"

#include <libxml/tree.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zv {

// The main window's logic without a toolkit: the open catalogs, the navigation tree, the
// detail pane's display state, the View menu model and the enabled states. It reaches the
// screen only through a Shell and the detail pane's Browser.
class MainWindow {
  public:
    // One entry of the View menu: item 0 is the separator, items 1 to 10 carry views.
    struct MenuItem {
        std::string caption;
        std::string tag; // the key of the catalog the view belongs to
        bool visible = false;
        bool checked = false;
    };
    static constexpr size_t kViewMenuItems = 11;

    // Which commands are available.
    struct Buttons {
        bool save = false;
        bool saveAs = false;
        bool print = false;
        bool remove = false;
        bool copy = false;
        bool copySpecial = false;
        bool find = false;
        bool lastPathVisible = false;
        bool customHelpVisible = false;
        std::string customHelpCaption = "Help";
        bool back = false;
        bool forward = false;
    };

    // Runs the side-data lookup over a catalog's data document (path, tag, text).
    using SaxLookupFunction = std::function<void(CExplorerPricelist&, const std::string&,
                                                 const std::string&, const std::string&)>;

    static constexpr const char* kTitle = "ORX Zavizedu";
    static constexpr const char* kNoCatalog = "No Catalog loaded";
    // How long after a link a catalog it names is opened.
    static constexpr int kPendingOpenDelayMs = 300;
    // A page link's message is not shown again this soon after the same one was closed.
    static constexpr std::chrono::seconds kRepeatedLinkMessageGap{3};
    // The longest a refresh page keeps the tree's clicks from its catalog.
    static constexpr std::chrono::seconds kRefreshHold{5};

    MainWindow(Shell& shell, Browser& detail, std::string tempDir);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Opening catalogs and groups.
    void AddFile(const std::string& path, bool clearFirst);
    // Adds the catalog at `path`, or `loadedAlready` when it was loaded from there before.
    void AddPricelistFile(const std::string& path,
                          std::unique_ptr<CExplorerPricelist> loadedAlready = nullptr);
    // The catalogs a group file names, with one message for all that failed.
    void AddGroupCatalogs(const std::vector<std::string>& paths);
    void OpenDialog(bool addMode);
    // Whether files dragged over the tree may be dropped (one catalog or group among them).
    static bool AcceptsDrop(const std::vector<std::string>& files);
    void DropFiles(const std::vector<std::string>& files);
    void SetLastPath(const std::string& path) { lastPath_ = path; }

    // Empty state and removal.
    void Reset();
    void RemoveVoidRoot();
    void ClearPricelists();
    void RemovePricelist(std::string key);
    void RemoveCatalog(); // File, Remove Catalog

    // Tree building.
    void AddChildren(CExplorerPricelist& catalog, TreeNode* parent);
    void KillChildren(TreeNode* node, bool forcePlaceholder);
    std::string TreeImage(const CExplorerPricelist& catalog, xmlNodePtr element,
                          bool expanded) const;
    static std::string TreeImageKey(const CExplorerPricelist& catalog, const std::string& name);
    void UpdateAutoSelectExpand(xmlNodePtr element, TreeNode* node);
    // The tree's events: a node about to show its children, a node collapsed.
    void Expand(TreeNode* node);
    void Collapse(TreeNode* node);
    // What expanding or collapsing a node in the tree does: the event, then the new state.
    // False when the node went away while pending events ran.
    bool ExpandNode(TreeNode* node);
    void CollapseNode(TreeNode* node);

    // Selection and synchronisation.
    void NodeClick(TreeNode* node);
    void MouseDown(TreeNode* node);
    // True when the move starts dragging the node out of the tree.
    bool MouseMove(bool leftButton, bool ctrl);
    // The text a drag out of the tree offers: the Copy Special text when Ctrl was held and
    // the catalog gives one, else the node's label.
    std::string OLESetData();
    void OLECompleteDrag() { dragStarted_ = false; }
    void SyncTree(CExplorerPricelist& catalog, const std::string& key,
                  const std::string& paramText);
    void SyncTreeDom(CExplorerPricelist& catalog, xmlNodePtr element, const std::string& paramText);

    // Display.
    void DisplayDetail(TreeNode* node, const ParamList& params);
    ParamList ManageParameters(CExplorerPricelist& catalog, const std::string& text);
    // Runs the stylesheet through the shell's RunBlocking: no page link, open or removal runs
    // meanwhile.
    std::string RunTransform(xmlNodePtr element, const XslTemplate& stylesheet,
                             const ParamList& params);
    void DisplayContentNode(CExplorerPricelist& catalog, TreeNode* node);
    void CheckViewTree(CExplorerPricelist* catalog, const ParamList& params);
    void CheckGetSaxData(CExplorerPricelist& catalog, const ParamList& params);
    void ExecCommand(const std::string& command);
    void WriteBrowser(Browser& browser, CExplorerPricelist& catalog, const std::string& html);
    void NavToDefault();
    static bool IsRefreshPage(const Browser& browser);
    void WriteSimple(const std::string& text);

    // Links in pages.
    // The browser's navigation hook: true when the navigation is to be cancelled.
    bool BeforeNavigate(const std::string& url, Browser& browser);
    bool DoTbxUrl(const std::string& url, Browser& browser, CExplorerPricelist* catalog);
    void InternalLink(CExplorerPricelist& catalog, const std::string& url);
    std::string OutlineLabel(CExplorerPricelist& catalog, xmlNodePtr element);
    void Jump(CExplorerPricelist& catalog, const std::string& url);
    void tmrMisc_Timer();
    const std::string& PendingOpen() const { return pendingOpen_; }
    const std::string& PendingCommand() const { return pendingCommand_; }
    // A click on entry `index` of the pick list shown last.
    void PickListClick(size_t index);
    const std::vector<PickEntry>& PickList() const { return pickList_; }

    // History: the objects shown, with their view and parameters, as Back and Forward
    // go through them (tree, page, view and parameters move together).
    void Back() { MoveInHistory(-1); }
    void Forward() { MoveInHistory(+1); }

    // Views and the tree pane.
    void mnuviews_Click(size_t index);
    void SetView(CExplorerPricelist& catalog, const CView& view, const std::string& paramText);
    void mntree_Click();

    // Group files.
    void SaveGroup(); // File, Save Group
    void SaveGroupAs();
    std::string AskGroupSavePath();
    bool WriteGroupFile();

    // User data and printing.
    void SetUserWindow(UserWindow* window) { userWindow_ = window; }
    void DisplayUser(CExplorerPricelist& catalog, const CView& view, const std::string& paramText);
    void OpenUserData(CExplorerPricelist& catalog, Browser& browser);
    void SaveUserData(CExplorerPricelist& catalog, const std::string& name);
    void IPrint(Browser& browser);

    // Copy and Copy Special.
    void CopySelection();
    void mnuSpecial_Click();
    // The text of the catalog's "Copy Special" view for the node, to the clipboard (no
    // `dataObject`) or into `dataObject`; false when there is no such text.
    bool CopySpecial(TreeNode* node, std::string* dataObject);

    // Frame.
    void EnableButtons();
    bool CanFind() const;
    void UpdateViewsMenu(CExplorerPricelist* catalog, bool force);
    void showtree();
    void hidetree();

    void SetSaxLookup(SaxLookupFunction lookup) { saxLookup_ = std::move(lookup); }

    // State, for the window and the headless session.
    CExplorerPricelists& Catalogs() { return catalogs_; }
    NavTree& Tree() { return tree_; }
    const ImageList& Images() const { return images_; }
    Browser& Detail() { return detail_; }
    const std::string& LastNodeKey() const { return lastNodeKey_; }
    const ParamList& LastParams() const { return lastParams_; }
    const std::string& LastView() const { return lastView_; }
    const std::string& LastCatalogKey() const { return lastCatalogKey_; }
    const std::string& LastPath() const { return lastPath_; }
    bool TreeVisible() const { return treeVisible_; }
    const std::array<MenuItem, kViewMenuItems>& ViewsMenu() const { return viewsMenu_; }
    const std::string& MenuCatalogKey() const { return menuCatalogKey_; }
    const Buttons& ButtonStates() const { return buttons_; }
    // The catalog of the selected node, or null.
    CExplorerPricelist* CurrentCatalog() const;
    // A dialog, a message box or a wait is open: opens and removals are refused meanwhile.
    bool InNestedLoop() const { return nestedLoops_ > 0; }

  private:
    // Marks, for its lifetime, that events run inside a dialog's, a message box's or a
    // waiting loop's own event loop: page links are then not followed, and opens and removals
    // wait, so that nothing frees a catalog that the code below the loop still uses.
    class NestedLoop {
      public:
        explicit NestedLoop(MainWindow& window) : window_(window) { ++window_.nestedLoops_; }
        ~NestedLoop() { --window_.nestedLoops_; }
        NestedLoop(const NestedLoop&) = delete;
        NestedLoop& operator=(const NestedLoop&) = delete;

      private:
        MainWindow& window_;
    };

    // Shows the hourglass for its lifetime; nested uses keep it until the outermost ends.
    class BusyPointer {
      public:
        explicit BusyPointer(MainWindow& window);
        ~BusyPointer();
        BusyPointer(const BusyPointer&) = delete;
        BusyPointer& operator=(const BusyPointer&) = delete;

      private:
        MainWindow& window_;
    };

    void ShowMessage(const std::string& text, MessageIcon icon, const std::string& title = kTitle);
    // Leaves a trace of a failure the person is not told of: what was being done, and why it
    // failed.
    void Diagnose(const std::string& doing, const std::exception& error);
    // Loads a catalog that is to replace the open ones; null (and the person told) when it
    // does not load.
    std::unique_ptr<CExplorerPricelist> LoadReplacement(const std::string& path);
    // The status bar names the node shown (or that no catalog is open).
    void ShowShown(const TreeNode* node);
    struct HistoryEntry {
        std::string catalogPath;
        std::string catalogKey;
        std::string nodeKey;
        std::string view;
        ParamList params;
    };
    void RecordShown(const CExplorerPricelist& catalog, const TreeNode& node,
                     const ParamList& params);
    void MoveInHistory(int step);
    // Whether a refresh page of the node's catalog still holds clicks on it: for the page's
    // refresh time, at most kRefreshHold, counted from the first click it held.
    bool RefreshHolds(const TreeNode* node);
    // A catalog's load message: shown, or kept for the group's summary while a group opens.
    void ReportLoadProblem(const std::string& path, const std::string& text, MessageIcon icon,
                           const std::string& title);
    TreeNode* AddTreeNode(CExplorerPricelist& catalog, TreeNode* parent, const std::string& key,
                          xmlNodePtr element);
    void AddPlaceholder(TreeNode* node);
    static bool IsPlaceholder(const TreeNode* node);
    void ClearAutoMarks();
    // The catalog's root node with the levels below its children discarded, or null (and
    // the person told) when the catalog is not in the tree.
    TreeNode* SyncStart(const CExplorerPricelist& catalog);
    TreeNode* TakeMark(uint64_t& mark);
    void ClearDisplayState();
    // The filter of the user-data file dialogs.
    static std::string UserDataFilter(const std::string& name);

    Shell& shell_;
    Browser& detail_;
    std::string tempDir_;
    CExplorerPricelists catalogs_;
    NavTree tree_;
    ImageList images_;

    // The page the detail pane shows: its node, parameters, view and catalog.
    std::string lastNodeKey_;
    ParamList lastParams_;
    std::string lastView_;
    std::string lastCatalogKey_;
    uint64_t displays_ = 0; // how many times something new was shown

    std::vector<HistoryEntry> history_;
    size_t historyAt_ = 0;
    bool movingInHistory_ = false;

    // Nodes that asked, when created, to be expanded, selected, or both (node ids, 0: none).
    uint64_t autoExpand_ = 0;
    uint64_t autoSelect_ = 0;
    uint64_t autoSelectExpand_ = 0;

    uint64_t mouseNode_ = 0;
    bool dragStarted_ = false;
    bool dragSpecial_ = false;

    std::string lastPath_;
    bool treeVisible_ = true;
    std::array<MenuItem, kViewMenuItems> viewsMenu_;
    std::string menuCatalogKey_;
    Buttons buttons_;
    int busyDepth_ = 0;
    std::string refreshPage_; // the meta elements of the refresh page that holds clicks
    std::chrono::steady_clock::time_point refreshSince_;
    int nestedLoops_ = 0;
    // While a page's link is handled: its messages are not repeated in a burst.
    bool followingLink_ = false;
    std::string lastLinkMessage_;
    std::chrono::steady_clock::time_point lastLinkMessageEnd_;
    // While a group file opens: what its catalogs' loads had to say, for one summary.
    std::vector<std::string>* groupProblems_ = nullptr;
    SaxLookupFunction saxLookup_;

    // A catalog a link asked to open, opened by the timer outside the navigation event.
    std::string pendingOpen_;
    std::string pendingCommand_;
    std::vector<PickEntry> pickList_;
    UserWindow* userWindow_ = nullptr;
};

} // namespace zv
