// TBX:// links in pages: navigating to objects, opening catalogs, views, the tree pane, user
// data and printing; the pick list for links that match several objects.
#include "window/LinkRouter.h"

#include "catalog/Globals.h"
#include "window/MainWindow.h"

#include "catalog/IsTrue.h"
#include "catalog/KeyedCollection.h"
#include "group/PathNames.h"
#include "platform/Text.h"
#include "tree/NodeKeys.h"
#include "view/PageText.h"
#include "view/TbxAddress.h"

namespace zv {
namespace {

// A link's parameter text as a list; no text gives no parameters.
ParamList ParameterList(const std::string& text) {
    // Example: "a=1&b=2" gives two parameters. An empty text gives an empty list without calling
    // SplitText.
    return text.empty() ? ParamList{} : SplitText(text, "&");
}

} // namespace

// Returns true to cancel the browser's navigation. With no catalog open, every navigation goes
// ahead, TBX links included.
bool LinkRouter::BeforeNavigate(const std::string& url, Browser& browser) {
    if (context_.catalogs.Count() == 0)
        return false;
    // A page's links wait for no dialog: while one is up they are dropped, so that a page
    // cannot stack boxes inside boxes or run a command under code that is still working.
    if (context_.InNestedLoop())
        return true;
    // The guard marks a link as being followed for as long as DoTbxUrl runs.
    WindowContext::FollowingLink following(context_);
    return DoTbxUrl(url, browser, context_.CurrentCatalog());
}

// Returns false for links that are not TBX, so the browser follows them, and for commands that
// fail; returns true once a command has run. needCatalog throws when a command needs a catalog and
// none is current, and the catch turns that into a diagnosis and false.
bool LinkRouter::DoTbxUrl(const std::string& url, Browser& browser, CExplorerPricelist* catalog) {
    const TbxAddress link = ParseTbxAddress(url);
    if (link.command == TbxCommand::NotTbx)
        return false;
    try {
        auto needCatalog = [catalog]() -> CExplorerPricelist& {
            if (catalog == nullptr)
                throw NotFoundError("no current catalog");
            return *catalog;
        };
        switch (link.command) {
        case TbxCommand::Navigate:
            InternalLink(needCatalog(), link.address);
            break;
        case TbxCommand::OpenCatalog:
            Jump(needCatalog(), link.address);
            break;
        // With no current catalog, Tree does nothing but still cancels the navigation.
        case TbxCommand::Tree:
            if (catalog != nullptr) {
                // The detail pane is redrawn with the g_Tree value the link asks for before the
                // tree pane is shown or hidden.
                ParamList params = window_.Display().ManageParameters(
                    *catalog, link.showTree ? "g_Tree=1" : "g_Tree=0");
                window_.Display().DisplayDetail(context_.tree.Selected(), params);
                if (link.showTree)
                    window_.showtree();
                else
                    window_.hidetree();
            }
            break;
        case TbxCommand::View: {
            CExplorerPricelist& current = needCatalog();
            const CView* view = current.Views().Find(link.viewName);
            if (view == nullptr)
                throw NotFoundError("no view named " + link.viewName);
            window_.SetView(current, *view, link.paramText);
            break;
        }
        case TbxCommand::SaveAs:
            window_.UserData().SaveUserData(needCatalog(), link.saveAsText);
            break;
        case TbxCommand::OpenUserData:
            window_.UserData().OpenUserData(needCatalog(), browser);
            break;
        case TbxCommand::Print:
            window_.UserData().IPrint(browser);
            break;
        // NotTbx has already returned above; it never reaches this case.
        case TbxCommand::NotTbx:
        case TbxCommand::Unknown:
            context_.ShowMessage("Feature not implemented.", MessageIcon::Information);
            break;
        }
    } catch (const std::exception& e) {
        // A command that fails lets the navigation go on, as a link that is not ours.
        context_.Diagnose("following " + url, e);
        return false;
    }
    return true;
}

// The link's target becomes an XPath query over the catalog. The link's parameters act first (side
// data, then the tree pane), whatever the number of matches.
void LinkRouter::InternalLink(CExplorerPricelist& catalog, const std::string& url) {
    const TbxAddress link = ParseTbxAddress(url);
    const std::string& paramText = link.paramText;
    std::vector<xmlNodePtr> matches = catalog.Query(NavigateXPath(link.target));
    // Only elements stand for catalog objects; an expression may select text or attributes.
    matches.erase(std::remove_if(matches.begin(), matches.end(),
                                 [](xmlNodePtr node) { return node->type != XML_ELEMENT_NODE; }),
                  matches.end());

    ParamList params = ParameterList(paramText);
    CheckGetSaxData(catalog, params);
    CheckViewTree(&catalog, params);

    // Several matches open a pick list, labelled by each match's parent's outline label. One match
    // is shown in the tree with the link's parameters. No match shows nothing.
    if (matches.size() > 1) {
        std::vector<PickEntry> entries;
        for (xmlNodePtr match : matches) {
            entries.push_back({NodeKeyOfElement(catalog, match),
                               OutlineLabel(catalog, match->parent), catalog.Key()});
        }
        // Kept so that PickListClick can resolve the index the list reports later.
        pickList_ = entries;
        WindowContext::NestedLoop loop(context_);
        context_.shell.ShowPickList(entries, [this](size_t index) { PickListClick(index); });
    } else if (matches.size() == 1) {
        window_.Navigation().SyncTreeDom(catalog, matches.front(), paramText);
    }
}

// Lists the children of the element's parent and returns the LABEL of the one whose OBJECTID
// matches, ignoring case. Returns empty when the node is not an element, the list cannot be built
// or no child matches.
std::string LinkRouter::OutlineLabel(CExplorerPricelist& catalog, xmlNodePtr element) {
    if (element == nullptr || element->type != XML_ELEMENT_NODE)
        return "";
    WindowContext::Notes notes(context_);
    std::unique_ptr<XmlDocument> list =
        catalog.Children(ElementPath(catalog, element->parent), nullptr, notes.List());
    if (!list || list->DocumentElement() == nullptr)
        return "";
    const std::string id = FoldKey(AttributeText(element, "OBJECTID"));
    for (xmlNodePtr child : ChildElements(list->DocumentElement())) {
        if (FoldKey(AttributeText(child, "OBJECTID")) == id)
            return AttributeText(child, "LABEL");
    }
    return "";
}

// Indexes past the end of the stored list are ignored.
void LinkRouter::PickListClick(size_t index) {
    if (index >= pickList_.size())
        return;
    // A copy stays valid whatever the navigation does to pickList_.
    const PickEntry entry = pickList_[index];
    WindowContext::BusyPointer busy(context_);
    try {
        window_.Navigation().SyncTree(context_.catalogs.Item(entry.tag), entry.key, "");
    } catch (const std::exception& e) {
        // The entry's catalog has been closed since the list was shown.
        context_.Diagnose("showing a pick-list entry", e);
    }
}

// Each g_Tree entry, its name compared without case, switches the pane. With several entries the
// last one wins, and any value other than "1" hides the tree.
void LinkRouter::CheckViewTree(CExplorerPricelist* catalog, const ParamList& params) {
    if (catalog == nullptr)
        return;
    for (const std::string& entry : params) {
        if (FoldKey(GlobalName(entry)) != "g_tree")
            continue;
        if (GlobalValue(entry) == "1") {
            window_.Display().ManageParameters(*catalog, "g_Tree=1");
            window_.showtree();
        } else {
            window_.Display().ManageParameters(*catalog, "g_Tree=0");
            window_.hidetree();
        }
    }
}

// Does nothing unless the parameters ask for side data and a lookup has been set with
// SetSaxLookup.
void LinkRouter::CheckGetSaxData(CExplorerPricelist& catalog, const ParamList& params) {
    const SideDataRequest request = SideDataParameters(params);
    if (!request.Asked() || !saxLookup_)
        return;
    WindowContext::BusyPointer busy(context_);
    saxLookup_(catalog, request.path, request.tag, request.text);
}

// Only records the catalog file, taken relative to the current catalog's folder, and the page
// command; the timer opens it later. A second Jump before the timer fires replaces the first.
void LinkRouter::Jump(CExplorerPricelist& catalog, const std::string& url) {
    const TbxAddress link = ParseTbxAddress(url);
    pendingOpen_ = DirectoryOfPath(catalog.Path()) + link.catalogFile;
    pendingCommand_ = link.pageCommand;
    context_.shell.StartMiscTimer(kPendingOpenDelayMs);
}

void LinkRouter::tmrMisc_Timer() {
    if (pendingOpen_.empty())
        return;
    // While a dialog or wait is open, the open is put off by another kPendingOpenDelayMs, as many
    // times as needed.
    if (context_.InNestedLoop()) {
        context_.shell.StartMiscTimer(kPendingOpenDelayMs); // after the dialog or wait has ended
        return;
    }
    WindowContext::BusyPointer busy(context_);
    // The values are copied and cleared before AddFile, so a Jump made during the open or the
    // command is kept for a new timer and not erased.
    const std::string path = pendingOpen_;
    const std::string command = pendingCommand_;
    pendingOpen_.clear();
    pendingCommand_.clear();
    // Opened with clearFirst set; then the page command, if there is one, runs.
    window_.AddFile(path, true);
    if (!command.empty())
        window_.Display().ExecCommand(command);
}

} // namespace zv
