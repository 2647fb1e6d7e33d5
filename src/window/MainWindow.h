#pragma once

#include "group/CExplorerPricelists.h"
#include "tree/ImageList.h"
#include "tree/NavTree.h"
#include "view/Browser.h"
#include "window/CopyAndDrag.h"
#include "window/DetailDisplay.h"
#include "window/GroupFiles.h"
#include "window/History.h"
#include "window/LinkRouter.h"
#include "window/Shell.h"
#include "window/TreeNavigation.h"
#include "window/UserDataAndPrinting.h"
#include "window/WindowContext.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace zv {

// The main window's logic without a toolkit, as the shells see it: opening and closing
// catalogs, the View menu, the tree pane and the enabled states. The rest is done by its
// parts, each reached through it: the tree, the detail pane, page links, group files, user
// data and printing, copy and drag, and the history. It reaches the screen only through a
// Shell and the detail pane's Browser.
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

    static constexpr const char* kTitle = kWindowTitle;

    MainWindow(Shell& shell, Browser& detail, std::string tempDir);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Opening catalogs and groups.
    void AddFile(const std::string& path, bool clearFirst);
    // Adds the catalog at `path`, or `loadedAlready` when it was loaded from there before.
    void AddPricelistFile(const std::string& path,
                          std::unique_ptr<CExplorerPricelist> loadedAlready = nullptr);
    void OpenDialog(bool addMode);
    void SetLastPath(const std::string& path) { lastPath_ = path; }

    // Empty state and removal.
    void Reset();
    void RemoveVoidRoot();
    void ClearPricelists();
    void RemovePricelist(std::string key);
    void RemoveCatalog(); // File, Remove Catalog

    // Views and the tree pane.
    void mnuviews_Click(size_t index);
    void SetView(CExplorerPricelist& catalog, const CView& view, const std::string& paramText);
    void mntree_Click();
    void showtree();
    void hidetree();

    // The frame's state.
    void EnableButtons();
    bool CanFind() const;
    void UpdateViewsMenu(CExplorerPricelist* catalog, bool force);
    Buttons ButtonStates() const;
    const std::array<MenuItem, kViewMenuItems>& ViewsMenu() const { return viewsMenu_; }
    const std::string& MenuCatalogKey() const { return menuCatalogKey_; }
    bool TreeVisible() const { return treeVisible_; }
    const std::string& LastPath() const { return lastPath_; }

    // The parts.
    TreeNavigation& Navigation() { return navigation_; }
    DetailDisplay& Display() { return display_; }
    LinkRouter& Links() { return links_; }
    GroupFiles& Groups() { return groups_; }
    UserDataAndPrinting& UserData() { return userData_; }
    CopyAndDrag& Copy() { return copy_; }
    zv::History& History() { return history_; }

    // What they share, for the window and the headless session.
    CExplorerPricelists& Catalogs() { return context_.catalogs; }
    NavTree& Tree() { return context_.tree; }
    const ImageList& Images() const { return context_.images; }
    Browser& Detail() { return context_.detail; }
    // The catalog of the selected node, or null.
    CExplorerPricelist* CurrentCatalog() const { return context_.CurrentCatalog(); }
    // A dialog, a message box or a wait is open: opens and removals are refused meanwhile.
    bool InNestedLoop() const { return context_.InNestedLoop(); }

  private:
    // Loads a catalog that is to replace the open ones; null (and the person told) when it
    // does not load.
    std::unique_ptr<CExplorerPricelist> LoadReplacement(const std::string& path);
    // What made a load fail unexpectedly, as a trace: the person reads the load's message.
    void DiagnoseLoad(const std::string& path, const CExplorerPricelist& catalog);
    // A catalog's load message: shown, or kept for the group's summary while a group opens.
    void ReportLoadProblem(const std::string& path, const std::string& text, MessageIcon icon,
                           const std::string& title);

    WindowContext context_;
    TreeNavigation navigation_;
    DetailDisplay display_;
    LinkRouter links_;
    GroupFiles groups_;
    UserDataAndPrinting userData_;
    CopyAndDrag copy_;
    zv::History history_;

    std::string lastPath_;
    bool treeVisible_ = true;
    std::array<MenuItem, kViewMenuItems> viewsMenu_;
    std::string menuCatalogKey_;
    Buttons buttons_;
};

} // namespace zv
