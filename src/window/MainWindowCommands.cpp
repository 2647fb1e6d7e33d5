// TBX:// links in pages: navigating to objects, opening catalogs, views, the tree pane, user
// data and printing; the pick list for links that match several objects.
#include "window/MainWindow.h"

#include "catalog/IsTrue.h"
#include "catalog/KeyedCollection.h"
#include "group/PathNames.h"
#include "platform/TextSplit.h"
#include "tree/NodeKeys.h"
#include "view/PageText.h"

namespace zv {
namespace {

const std::string kScheme = "TBX://";

void RemoveTrailingSlash(std::string& text) {
    if (!text.empty() && text.back() == '/')
        text.pop_back();
}

bool StartsWithNoCase(const std::string& text, size_t at, const std::string& prefix) {
    return text.size() >= at + prefix.size() &&
           FoldKey(text.substr(at, prefix.size())) == FoldKey(prefix);
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           FoldKey(text.substr(text.size() - suffix.size())) == FoldKey(suffix);
}

// The text from 1-based position `position` on (empty when the text is shorter).
std::string From(const std::string& text, size_t position) {
    return text.size() >= position ? text.substr(position - 1) : "";
}

// A link's parameter text as a list; no text gives no parameters.
ParamList ParameterList(const std::string& text) {
    return text.empty() ? ParamList{} : SplitText(text, "&");
}

} // namespace

bool MainWindow::BeforeNavigate(const std::string& url, Browser& browser) {
    if (catalogs_.Count() == 0)
        return false;
    // A page's links wait for no dialog: while one is up they are dropped, so that a page
    // cannot stack boxes inside boxes or run a command under code that is still working.
    if (nestedLoops_ > 0)
        return true;
    const bool outer = !followingLink_;
    followingLink_ = true;
    try {
        const bool handled = DoTbxUrl(url, browser, CurrentCatalog());
        if (outer)
            followingLink_ = false;
        return handled;
    } catch (...) {
        if (outer)
            followingLink_ = false;
        throw;
    }
}

bool MainWindow::DoTbxUrl(const std::string& url, Browser& browser, CExplorerPricelist* catalog) {
    std::string address = ReplaceNoCase(url, "%20", " ");
    if (!StartsWithNoCase(address, 0, kScheme))
        return false;
    RemoveTrailingSlash(address);
    const size_t command = kScheme.size();
    try {
        auto needCatalog = [catalog]() -> CExplorerPricelist& {
            if (catalog == nullptr)
                throw NotFoundError("no current catalog");
            return *catalog;
        };
        if (StartsWithNoCase(address, command, "NAVIGATE")) {
            InternalLink(needCatalog(), address);
        } else if (StartsWithNoCase(address, command, "OPENCATALOG")) {
            Jump(needCatalog(), address);
        } else if (StartsWithNoCase(address, command, "TREE")) {
            if (catalog != nullptr) {
                bool show = EndsWithNoCase(address, "=1");
                ParamList params = ManageParameters(*catalog, show ? "g_Tree=1" : "g_Tree=0");
                DisplayDetail(tree_.Selected(), params);
                if (show)
                    showtree();
                else
                    hidetree();
            }
        } else if (StartsWithNoCase(address, command, "VIEW")) {
            std::vector<std::string> pieces = SplitText(address, "?");
            std::string paramText = pieces.size() == 2 ? pieces[1] : "";
            std::string first = pieces[0];
            RemoveTrailingSlash(first);
            CExplorerPricelist& current = needCatalog();
            const CView* view = current.Views().Find(From(first, 12));
            if (view == nullptr)
                throw NotFoundError("no view named " + From(first, 12));
            SetView(current, *view, paramText);
        } else if (StartsWithNoCase(address, command, "SAVEAS")) {
            SaveUserData(needCatalog(), From(address, 14));
        } else if (StartsWithNoCase(address, command, "OPEN")) {
            OpenUserData(needCatalog(), browser);
        } else if (StartsWithNoCase(address, command, "PRINT")) {
            IPrint(browser);
        } else {
            ShowMessage("Feature not implemented.", MessageIcon::Information);
        }
    } catch (const std::exception& e) {
        // A command that fails lets the navigation go on, as a link that is not ours.
        Diagnose("following " + url, e);
        return false;
    }
    return true;
}

void MainWindow::InternalLink(CExplorerPricelist& catalog, const std::string& url) {
    std::string address = url;
    RemoveTrailingSlash(address);
    std::vector<std::string> pieces = SplitText(address, "?");
    std::string targetPart = pieces[0];
    RemoveTrailingSlash(targetPart);
    const std::string paramText = pieces.size() > 1 ? pieces[1] : "";
    const std::string target = From(targetPart, 16);

    std::vector<xmlNodePtr> matches =
        catalog.Query(NumericValue(target) ? "//*[@OBJECTID=" + target + "]" : target);
    // Only elements stand for catalog objects; an expression may select text or attributes.
    matches.erase(std::remove_if(matches.begin(), matches.end(),
                                 [](xmlNodePtr node) { return node->type != XML_ELEMENT_NODE; }),
                  matches.end());

    ParamList params = ParameterList(paramText);
    CheckGetSaxData(catalog, params);
    CheckViewTree(&catalog, params);

    if (matches.size() > 1) {
        std::vector<PickEntry> entries;
        for (xmlNodePtr match : matches) {
            entries.push_back({NodeKeyOfElement(catalog, match),
                               OutlineLabel(catalog, match->parent), catalog.Key()});
        }
        pickList_ = entries;
        NestedLoop loop(*this);
        shell_.ShowPickList(entries, [this](size_t index) { PickListClick(index); });
    } else if (matches.size() == 1) {
        SyncTreeDom(catalog, matches.front(), paramText);
    }
}

std::string MainWindow::OutlineLabel(CExplorerPricelist& catalog, xmlNodePtr element) {
    if (element == nullptr || element->type != XML_ELEMENT_NODE)
        return "";
    std::unique_ptr<XmlDocument> list = catalog.Children(ElementPath(catalog, element->parent));
    if (!list || list->DocumentElement() == nullptr)
        return "";
    const std::string id = FoldKey(AttributeText(element, "OBJECTID"));
    for (xmlNodePtr child : ChildElements(list->DocumentElement())) {
        if (FoldKey(AttributeText(child, "OBJECTID")) == id)
            return AttributeText(child, "LABEL");
    }
    return "";
}

void MainWindow::PickListClick(size_t index) {
    if (index >= pickList_.size())
        return;
    const PickEntry entry = pickList_[index];
    BusyPointer busy(*this);
    try {
        SyncTree(catalogs_.Item(entry.tag), entry.key, "");
    } catch (const std::exception& e) {
        // The entry's catalog has been closed since the list was shown.
        Diagnose("showing a pick-list entry", e);
    }
}

void MainWindow::Jump(CExplorerPricelist& catalog, const std::string& url) {
    std::string file = From(url, 19);
    if (!file.empty() && file.front() == '/')
        file.erase(0, 1);
    std::string command;
    size_t marker = FoldKey(file).find("/default.asp?");
    if (marker != std::string::npos) {
        command = file.substr(marker + std::string("/default.asp?").size());
        file = file.substr(0, marker);
    }
    if (!EndsWithNoCase(file, ".TBE"))
        file += ".tbe";
    // Catalogs are written on Windows: their folder separator is read as ours.
    std::replace(file.begin(), file.end(), '\\', '/');
    pendingOpen_ = DirectoryOfPath(catalog.Path()) + file;
    pendingCommand_ = command;
    shell_.StartMiscTimer(kPendingOpenDelayMs);
}

void MainWindow::tmrMisc_Timer() {
    if (pendingOpen_.empty())
        return;
    if (nestedLoops_ > 0) {
        shell_.StartMiscTimer(kPendingOpenDelayMs); // after the dialog or wait has ended
        return;
    }
    BusyPointer busy(*this);
    const std::string path = pendingOpen_;
    const std::string command = pendingCommand_;
    pendingOpen_.clear();
    pendingCommand_.clear();
    AddFile(path, true);
    if (!command.empty())
        ExecCommand(command);
}

} // namespace zv
