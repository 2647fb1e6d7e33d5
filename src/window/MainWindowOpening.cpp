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

const char* const kCrLf = "\r\n";

// A group file names at most this many catalogs; the rest are not opened.
constexpr size_t kMaxGroupEntries = 1000;
// The names a group's summary message lists.
constexpr size_t kListedProblems = 5;

std::string UnexpectedLoadError(const std::string& path) {
    return "An unexpected error occurred loading '" + path + "'";
}

} // namespace

MainWindow::MainWindow(Shell& shell, Browser& detail, std::string tempDir)
    : shell_(shell), detail_(detail), tempDir_(std::move(tempDir)) {
    viewsMenu_[0].caption = "-";
}

MainWindow::~MainWindow() = default;

void MainWindow::ShowMessage(const std::string& text, MessageIcon icon, const std::string& title) {
    // A page that follows failing links in a loop gets its message once, not one box after
    // another as fast as they can be closed.
    const auto now = std::chrono::steady_clock::now();
    if (followingLink_ && text == lastLinkMessage_ &&
        now - lastLinkMessageEnd_ < kRepeatedLinkMessageGap) {
        WriteSimple(text);
        return;
    }
    {
        NestedLoop loop(*this);
        shell_.ShowMessage(text, MessageButtons::Ok, icon, title);
    }
    if (followingLink_) {
        lastLinkMessage_ = text;
        lastLinkMessageEnd_ = std::chrono::steady_clock::now();
    }
}

void MainWindow::Diagnose(const std::string& doing, const std::exception& error) {
    shell_.Diagnostic(doing + ": " + error.what());
}

void MainWindow::AddFile(const std::string& path, bool clearFirst) {
    if (nestedLoops_ > 0)
        return; // a dialog or a wait is still using the catalogs open now
    const uint64_t shownBefore = displays_;
    try {
        // What replaces the open catalogs is read first: a file that does not open leaves
        // them as they were.
        const std::string extension = FoldKey(ExtensionOf(path));
        if (extension == "tbe") {
            std::unique_ptr<CExplorerPricelist> replacement;
            if (clearFirst) {
                replacement = LoadReplacement(path);
                if (!replacement) {
                    if (catalogs_.Count() > 0)
                        ShowShown(tree_.Selected());
                    else
                        Reset();
                    return;
                }
                ClearPricelists();
            } else {
                RemoveVoidRoot();
            }
            AddPricelistFile(path, std::move(replacement));
        } else if (extension == "tbg") {
            if (auto paths = ReadGroupFile(path)) {
                if (clearFirst)
                    ClearPricelists();
                else
                    RemoveVoidRoot();
                AddGroupCatalogs(*paths);
            }
        } else {
            ShowMessage(UnexpectedLoadError(path) + kCrLf + "Unknown File Type.",
                        MessageIcon::Critical);
        }
        if (catalogs_.Count() > 0) {
            lastPath_ = path;
            shell_.SaveStartupSetting("LastPath", path);
            EnableButtons();
        }
    } catch (const std::exception& e) {
        ShowMessage(UnexpectedLoadError(path) + kCrLf + e.what(), MessageIcon::Critical);
    }
    // Also after a failure, so that the window never stays without even its placeholder.
    if (catalogs_.Count() == 0)
        Reset();
    else if (displays_ == shownBefore)
        ShowShown(tree_.Selected()); // nothing new was shown: no "Loading" stays behind
}

std::unique_ptr<CExplorerPricelist> MainWindow::LoadReplacement(const std::string& path) {
    WriteSimple("Loading " + path);
    auto catalog = std::make_unique<CExplorerPricelist>();
    try {
        if (catalog->Load(path, tempDir_))
            return catalog;
        const std::string& shownPath = catalog->Path().empty() ? path : catalog->Path();
        ShowMessage("There were errors loading " + shownPath + kCrLf + catalog->LoadError(),
                    MessageIcon::Exclamation, "Tabulon Software Inc.\\ORX Zavizedu");
    } catch (const std::exception& e) {
        ShowMessage(UnexpectedLoadError(path) + "." + kCrLf + e.what(), MessageIcon::Critical);
    }
    return nullptr;
}

void MainWindow::ShowShown(const TreeNode* node) {
    WriteSimple(node == nullptr || FoldKey(node->Tag()) == "void" ? kNoCatalog
                                                                  : NavTree::FullPath(node));
}

void MainWindow::AddGroupCatalogs(const std::vector<std::string>& paths) {
    const size_t count = std::min(paths.size(), kMaxGroupEntries);
    std::vector<std::string> problems;
    groupProblems_ = &problems;
    try {
        for (size_t index = 0; index < count; ++index)
            AddPricelistFile(paths[index]);
    } catch (...) {
        groupProblems_ = nullptr;
        throw;
    }
    groupProblems_ = nullptr;
    if (problems.empty() && count == paths.size())
        return;
    // One message for the whole group, however many of its catalogs failed.
    std::string text;
    if (!problems.empty()) {
        text = std::to_string(problems.size()) + " of " + std::to_string(count) +
               " catalogs could not be opened:";
        for (size_t index = 0; index < problems.size() && index < kListedProblems; ++index)
            text += kCrLf + problems[index];
        if (problems.size() > kListedProblems)
            text += std::string(kCrLf) + "...";
    }
    if (count < paths.size()) {
        if (!text.empty())
            text += std::string(kCrLf) + kCrLf;
        text += "The group names " + std::to_string(paths.size()) + " catalogs; only the first " +
                std::to_string(count) + " were opened.";
    }
    ShowMessage(text, MessageIcon::Exclamation);
}

void MainWindow::ReportLoadProblem(const std::string& path, const std::string& text,
                                   MessageIcon icon, const std::string& title) {
    if (groupProblems_ != nullptr)
        groupProblems_->push_back(path);
    else
        ShowMessage(text, icon, title);
}

void MainWindow::AddPricelistFile(const std::string& path,
                                  std::unique_ptr<CExplorerPricelist> loadedAlready) {
    if (!loadedAlready && catalogs_.ExistsByPath(path))
        return;
    std::string key;
    try {
        std::unique_ptr<CExplorerPricelist> owned = std::move(loadedAlready);
        bool loaded = owned != nullptr;
        if (!owned) {
            WriteSimple("Loading " + path);
            owned = std::make_unique<CExplorerPricelist>();
            loaded = owned->Load(path, tempDir_);
        }
        CExplorerPricelist* catalog = owned.get();
        if (loaded) {
            key = catalog->Key();
            catalogs_.Add(std::move(owned));
            for (const std::string& name : catalog->TreeImages()) {
                // A picture that is not there only costs its nodes their image.
                try {
                    std::string file = catalog->SupportFilePath(name);
                    if (FileExists(file))
                        images_.Add(TreeImageKey(*catalog, name), file, key);
                } catch (const std::exception& e) {
                    Diagnose("reading the tree picture " + name, e);
                }
            }
            for (const auto& view : catalog->Views()) {
                if (view.second.DefaultDisplay()) {
                    catalog->SetCurrentView(view.second.Name());
                    break;
                }
            }
            AddChildren(*catalog, nullptr);
            DisplayDetail(tree_.Selected(), {});
            ShowShown(tree_.Selected());
        }
        EnableButtons();
        // A catalog that did not open has no views to offer; list the one still shown.
        UpdateViewsMenu(loaded ? catalog : CurrentCatalog(), true);
        if (!catalog->LoadError().empty()) {
            const std::string& shownPath = catalog->Path().empty() ? path : catalog->Path();
            ReportLoadProblem(
                shownPath, "There were errors loading " + shownPath + kCrLf + catalog->LoadError(),
                MessageIcon::Exclamation, "Tabulon Software Inc.\\ORX Zavizedu");
        }
    } catch (const std::exception& e) {
        ReportLoadProblem(path, UnexpectedLoadError(path) + "." + kCrLf + e.what(),
                          MessageIcon::Critical, kTitle);
        RemovePricelist(key);
        if (catalogs_.Count() == 0)
            Reset();
        else
            tree_.Select(tree_.FirstRoot());
    }
}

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
        NestedLoop loop(*this);
        path = shell_.AskOpenPath(request);
        if (path)
            shell_.ProcessEvents();
    }
    if (!path)
        return;
    BusyPointer busy(*this);
    AddFile(*path, !addMode);
}

bool MainWindow::AcceptsDrop(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        std::string extension = FoldKey(ExtensionOf(file));
        if (extension == "tbe" || extension == "tbg")
            return true;
    }
    return false;
}

void MainWindow::DropFiles(const std::vector<std::string>& files) {
    const std::string* groupFile = nullptr;
    for (const std::string& file : files) {
        if (FoldKey(ExtensionOf(file)) != "tbg")
            continue;
        if (groupFile != nullptr) {
            ShowMessage("Can't add more than one group file at a time. Select a group file to "
                        "start with and then choose the 'Add Catalog' menu command to load "
                        "additional catalogs.",
                        MessageIcon::Information);
            return;
        }
        groupFile = &file;
    }
    if (groupFile != nullptr)
        AddFile(*groupFile, false);
    for (const std::string& file : files) {
        if (groupFile == nullptr || FoldKey(file) != FoldKey(*groupFile))
            AddFile(file, false);
    }
}

void MainWindow::Reset() {
    tree_.Clear();
    TreeNode* root = tree_.Add(nullptr, "K", kNoCatalog);
    tree_.SetTag(root, "VOID");
    UpdateViewsMenu(nullptr, false);
    WriteSimple(kNoCatalog);
    shell_.ShowCaption(kTitle);
    history_.clear();
    historyAt_ = 0;
    buttons_.back = buttons_.forward = false;
    NavToDefault();
}

void MainWindow::RemoveVoidRoot() {
    if (tree_.Count() == 1 && FoldKey(tree_.FirstRoot()->Tag()) == "void")
        tree_.Clear();
}

void MainWindow::ClearPricelists() {
    for (size_t i = catalogs_.Count(); i >= 1; --i)
        RemovePricelist(catalogs_.Item(i).Key());
    tree_.Clear();
}

void MainWindow::RemovePricelist(std::string key) {
    // `key` is a copy: callers pass the catalog's own key, which goes with the catalog.
    images_.RemoveTagged(key);
    catalogs_.Remove(key);
    if (TreeNode* root = tree_.Find(key))
        tree_.Remove(root);
}

void MainWindow::RemoveCatalog() {
    if (nestedLoops_ > 0)
        return; // a dialog or a wait is still using it
    RemovePricelist(CURRENT_PRICELIST_KEY(tree_));
    if (catalogs_.Count() > 0) {
        TreeNode* first = tree_.FirstRoot();
        tree_.Select(first);
        ShowShown(first);
        if (CExplorerPricelist* catalog = catalogs_.Find(CatalogKeyOfNode(first->Key()))) {
            try {
                DisplayDetail(first, ManageParameters(*catalog, ""));
            } catch (const std::exception& e) {
                Diagnose("showing " + first->Key(), e);
            }
            // The menu would otherwise still offer the removed catalog's views.
            UpdateViewsMenu(catalog, true);
        }
    } else {
        Reset();
    }
    EnableButtons();
}

} // namespace zv
