// Opening catalogs and group files, the empty state and closing catalogs.
#include "window/MainWindow.h"

#include "catalog/IsTrue.h"
#include "catalog/KeyedCollection.h"
#include "group/GroupFile.h"
#include "group/PathNames.h"
#include "platform/Files.h"
#include "tree/NodeKeys.h"

#include <algorithm>

namespace zv {
namespace {

// Builds the first line of every load failure message shown for a path.
std::string UnexpectedLoadError(const std::string& path) {
    return "An unexpected error occurred loading '" + path + "'";
}

} // namespace

// Each helper gets the shared window context and the window itself; View menu item 0 becomes the
// separator line.
MainWindow::MainWindow(Shell& shell, Browser& detail, std::string tempDir)
    : context_(shell, detail, std::move(tempDir)), navigation_(context_, *this),
      display_(context_, *this), links_(context_, *this), groups_(context_, *this),
      userData_(context_, *this), copy_(context_, *this), history_(context_, *this) {
    viewsMenu_[0].caption = "-";
}

MainWindow::~MainWindow() = default;

// Opens a .tbe catalog or a .tbg group, matching the extension without regard to case. clearFirst
// replaces the open catalogs; otherwise the file is added beside them. Refused while a dialog or
// wait runs. Afterwards the window shows either an open catalog or the empty placeholder.
void MainWindow::AddFile(const std::string& path, bool clearFirst) {
    if (context_.InNestedLoop())
        return; // a dialog or a wait is still using the catalogs open now
    // The display count is compared at the end to tell whether anything new was shown during the
    // call.
    const uint64_t shownBefore = display_.Displays();
    try {
        // What replaces the open catalogs is read first: a file that does not open leaves
        // them as they were.
        const std::string extension = FoldKey(ExtensionOf(path));
        if (extension == "tbe") {
            std::unique_ptr<CExplorerPricelist> replacement;
            if (clearFirst) {
                // The replacement is fully loaded before the old catalogs are cleared; on failure
                // the open catalogs are shown again, or the empty state if there are none.
                replacement = LoadReplacement(path);
                if (!replacement) {
                    if (context_.catalogs.Count() > 0)
                        context_.ShowShown(context_.tree.Selected());
                    else
                        Reset();
                    return;
                }
                ClearPricelists();
            } else {
                // When adding, the "VOID" placeholder root is removed first so the new catalog's
                // root does not sit beside it.
                RemoveVoidRoot();
            }
            // When adding, replacement is null and AddPricelistFile loads the file itself.
            AddPricelistFile(path, std::move(replacement));
        } else if (extension == "tbg") {
            // A group file that cannot be read gives no paths, and the open catalogs are left
            // untouched.
            if (auto paths = ReadGroupFile(path)) {
                if (clearFirst)
                    ClearPricelists();
                else
                    RemoveVoidRoot();
                groups_.AddGroupCatalogs(*paths);
            }
        } else {
            context_.ShowMessage(UnexpectedLoadError(path) + kCrLf + "Unknown File Type.",
                                 MessageIcon::Critical);
        }
        // The path is remembered as the last one only when at least one catalog is open
        // afterwards.
        if (context_.catalogs.Count() > 0) {
            lastPath_ = path;
            context_.shell.SaveStartupSetting("LastPath", path);
            EnableButtons();
        }
    } catch (const std::exception& e) {
        context_.ShowMessage(UnexpectedLoadError(path) + kCrLf + e.what(), MessageIcon::Critical);
    }
    // Also after a failure, so that the window never stays without even its placeholder.
    if (context_.catalogs.Count() == 0)
        Reset();
    else if (display_.Displays() == shownBefore)
        context_.ShowShown(
            context_.tree.Selected()); // nothing new was shown: no "Loading" stays behind
}

// Returns the loaded catalog, or null after one message: the load errors when Load returns false,
// or the exception text when it throws.
std::unique_ptr<CExplorerPricelist> MainWindow::LoadReplacement(const std::string& path) {
    context_.ShowStatus("Loading " + path);
    auto catalog = std::make_unique<CExplorerPricelist>();
    try {
        if (catalog->Load(path, context_.tempDir))
            return catalog;
        DiagnoseLoad(path, *catalog);
        // The catalog's own path is preferred; the requested path is used when Load left it empty.
        const std::string& shownPath = catalog->Path().empty() ? path : catalog->Path();
        context_.ShowMessage("There were errors loading " + shownPath + kCrLf +
                                 catalog->LoadError(),
                             MessageIcon::Exclamation, "Tabulon Software Inc.\\ORX Zavizedu");
    } catch (const std::exception& e) {
        context_.ShowMessage(UnexpectedLoadError(path) + "." + kCrLf + e.what(),
                             MessageIcon::Critical);
    }
    return nullptr;
}

// The cause goes only to the diagnostic output; the user sees LoadError in a separate message.
void MainWindow::DiagnoseLoad(const std::string& path, const CExplorerPricelist& catalog) {
    if (!catalog.LoadCause().empty())
        context_.shell.Diagnostic("loading " + path + ": " + catalog.LoadCause());
}

// When groups_.CollectProblem takes the problem (returns true), no message box is shown here.
void MainWindow::ReportLoadProblem(const std::string& path, const std::string& text,
                                   MessageIcon icon, const std::string& title) {
    if (!groups_.CollectProblem(path))
        context_.ShowMessage(text, icon, title);
}

// A non-null loadedAlready has already been loaded; otherwise the file is loaded here, unless a
// catalog with that path is already open. A catalog that fails to load is not added, but its
// LoadError is still reported.
void MainWindow::AddPricelistFile(const std::string& path,
                                  std::unique_ptr<CExplorerPricelist> loadedAlready) {
    if (!loadedAlready && context_.catalogs.ExistsByPath(path))
        return;
    std::string key;
    try {
        std::unique_ptr<CExplorerPricelist> owned = std::move(loadedAlready);
        bool loaded = owned != nullptr;
        if (!owned) {
            context_.ShowStatus("Loading " + path);
            owned = std::make_unique<CExplorerPricelist>();
            loaded = owned->Load(path, context_.tempDir);
            if (!loaded)
                DiagnoseLoad(path, *owned);
        }
        CExplorerPricelist* catalog = owned.get();
        if (loaded) {
            key = catalog->Key();
            context_.catalogs.Add(std::move(owned));
            for (const std::string& name : catalog->TreeImages()) {
                // A picture that is not there only costs its nodes their image.
                try {
                    std::string file = catalog->SupportFilePath(name);
                    // Images are added under the catalog's key, and RemovePricelist drops them by
                    // that key together with the catalog.
                    if (FileExists(file))
                        context_.images.Add(TreeNavigation::TreeImageKey(*catalog, name), file,
                                            key);
                } catch (const std::exception& e) {
                    context_.Diagnose("reading the tree picture " + name, e);
                }
            }
            // The opening view is set before the tree and detail are built, so the first display
            // already uses it.
            if (const CView* opening = catalog->OpeningView())
                catalog->SetCurrentView(opening->Name());
            // A null parent builds the catalog's root node and selects it.
            navigation_.AddChildren(*catalog, nullptr);
            display_.DisplayDetail(context_.tree.Selected(), {});
            context_.ShowShown(context_.tree.Selected());
        }
        EnableButtons();
        // A catalog that did not open has no views to offer; list the one still shown.
        UpdateViewsMenu(loaded ? catalog : CurrentCatalog(), true);
        // A catalog that loaded can still carry a LoadError; it is reported whether or not the
        // catalog loaded.
        if (!catalog->LoadError().empty()) {
            const std::string& shownPath = catalog->Path().empty() ? path : catalog->Path();
            ReportLoadProblem(
                shownPath, "There were errors loading " + shownPath + kCrLf + catalog->LoadError(),
                MessageIcon::Exclamation, "Tabulon Software Inc.\\ORX Zavizedu");
        }
    } catch (const std::exception& e) {
        ReportLoadProblem(path, UnexpectedLoadError(path) + "." + kCrLf + e.what(),
                          MessageIcon::Critical, kTitle);
        // Removes whatever was added for this catalog; key is set only after a successful load, so
        // it is empty when the load itself failed.
        RemovePricelist(key);
        if (context_.catalogs.Count() == 0)
            Reset();
        else
            context_.tree.Select(context_.tree.FirstRoot());
    }
}

// addMode asks for a catalog and adds it; otherwise a catalog or group may be picked, and it
// replaces what is open.
void MainWindow::OpenDialog(bool addMode) {
    FileDialogRequest request;
    if (addMode) {
        request.title = "Open Catalog";
        request.filter = "Catalogs (*.tbe)|*.tbe";
    } else {
        request.title = "Open Tabulon Group File";
        request.filter = "Catalogs (*.tbg;*.tbe)|*.tbg;*.tbe";
    }
    std::optional<std::string> path;
    {
        // The loop's scope ends before AddFile, which refuses to run while the context is in a
        // nested loop.
        WindowContext::NestedLoop loop(context_);
        path = context_.shell.AskOpenPath(request);
        if (path)
            context_.shell.ProcessEvents();
    }
    if (!path)
        return;
    // The busy pointer is held for the whole load.
    WindowContext::BusyPointer busy(context_);
    AddFile(*path, !addMode);
}

// The empty state has one root node keyed "K", labelled kNoCatalog and tagged "VOID";
// RemoveVoidRoot, NodeClick and MouseMove recognise that tag. History is cleared and the detail
// pane goes to its default page.
void MainWindow::Reset() {
    context_.tree.Clear();
    TreeNode* root = context_.tree.Add(nullptr, "K", kNoCatalog);
    context_.tree.SetTag(root, "VOID");
    // Unforced, so the menu is rebuilt only if it still lists a catalog.
    UpdateViewsMenu(nullptr, false);
    context_.ShowStatus(kNoCatalog);
    context_.shell.ShowCaption(kTitle);
    history_.Clear();
    display_.NavToDefault();
}

void MainWindow::RemoveVoidRoot() {
    // Cleared only when the placeholder is the sole root; the tag is compared without regard to
    // case.
    if (context_.tree.Count() == 1 && FoldKey(context_.tree.FirstRoot()->Tag()) == "void")
        context_.tree.Clear();
}

void MainWindow::ClearPricelists() {
    // Item is indexed from 1 here and the loop runs from the last index to the first, so each
    // removal leaves the indexes still to be visited in place; the tree is then cleared of
    // anything left.
    for (size_t i = context_.catalogs.Count(); i >= 1; --i)
        RemovePricelist(context_.catalogs.Item(i).Key());
    context_.tree.Clear();
}

// Drops the catalog's tree images, the catalog itself and its root node, all found by the same
// key.
void MainWindow::RemovePricelist(std::string key) {
    // `key` is a copy: callers pass the catalog's own key, which goes with the catalog.
    context_.images.RemoveTagged(key);
    context_.catalogs.Remove(key);
    if (TreeNode* root = context_.tree.Find(key))
        context_.tree.Remove(root);
}

void MainWindow::RemoveCatalog() {
    if (context_.InNestedLoop())
        return; // a dialog or a wait is still using it
    RemovePricelist(CURRENT_PRICELIST_KEY(context_.tree));
    if (context_.catalogs.Count() > 0) {
        // The first remaining root becomes the selection and is shown.
        TreeNode* first = context_.tree.FirstRoot();
        context_.tree.Select(first);
        context_.ShowShown(first);
        if (CExplorerPricelist* catalog = context_.catalogs.Find(CatalogKeyOfNode(first->Key()))) {
            try {
                // Shown with default parameters, from empty parameter text.
                display_.DisplayDetail(first, display_.ManageParameters(*catalog, ""));
            } catch (const std::exception& e) {
                context_.Diagnose("showing " + first->Key(), e);
            }
            // The menu would otherwise still offer the removed catalog's views.
            UpdateViewsMenu(catalog, true);
        }
    } else {
        Reset();
    }
    // The buttons are recomputed in every case, including when the last catalog was removed.
    EnableButtons();
}

} // namespace zv
