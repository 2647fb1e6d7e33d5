// The detail pane: rendering a node through the current view, parameters, and writing pages.
#include "window/DetailDisplay.h"

#include "window/MainWindow.h"

#include "catalog/CatalogError.h"
#include "catalog/Globals.h"
#include "catalog/IsTrue.h"
#include "catalog/KeyedCollection.h"
#include "platform/XmlDocument.h"
#include "tree/NodeKeys.h"
#include "view/ObjectRendering.h"
#include "view/PageText.h"

namespace zv {
namespace {

// How many times NavToDefault lets events run while the default page starts loading.
constexpr int kDefaultPagePolls = 100;

} // namespace

// Once the remembered catalog, view, node and parameters are cleared, the next DisplayDetail call
// renders whatever node it is given.
void DetailDisplay::ClearDisplayState() {
    lastNodeKey_.clear();
    lastParams_.clear();
    lastView_.clear();
    lastCatalogKey_.clear();
}

void DetailDisplay::DisplayDetail(TreeNode* node, const ParamList& params) {
    // No node, or a void one, shows the default page and forgets what was shown.
    if (node == nullptr || FoldKey(node->Tag()) == "void") {
        ClearDisplayState();
        context_.shell.ShowCaption(kWindowTitle);
        NavToDefault();
        return;
    }
    CExplorerPricelist* shown = nullptr;
    try {
        // The node's own catalog: the selected node's, as callers pass that node or one of
        // the same catalog.
        CExplorerPricelist& catalog = context_.catalogs.Item(CatalogKeyOfNode(node->Key()));
        shown = &catalog;
        // A new catalog or view clears the remembered node and parameters, so the same node
        // renders again under it.
        if (FoldKey(catalog.Key()) != FoldKey(lastCatalogKey_) ||
            FoldKey(catalog.CurrentView()) != FoldKey(lastView_)) {
            lastNodeKey_.clear();
            lastCatalogKey_ = catalog.Key();
            lastView_ = catalog.CurrentView();
            lastParams_.clear();
        }
        // The same node, with keys compared without regard to case, and equal parameters is not
        // rendered again.
        if (FoldKey(lastNodeKey_) == FoldKey(node->Key()) && ParamsEqual(params, lastParams_))
            return;
        lastNodeKey_ = node->Key();
        lastParams_ = params;
        ++displays_;
        // The history and the caption are updated before rendering, so they name the node even
        // when the render below fails.
        window_.History().RecordShown(catalog, *node, params);
        context_.shell.ShowCaption(node->Text() + " - " + kWindowTitle);

        if (UpperAscii(node->Tag()) == "CONTENT") {
            DisplayContentNode(catalog, node);
            return;
        }
        const CView* view = catalog.Views().Find(catalog.CurrentView());
        if (view == nullptr)
            throw CatalogError("no view named " + catalog.CurrentView());
        // The node and the nodes above it, each found again through the tree's keys.
        std::vector<TreeNode*> chain;
        // chain[0] is the node and the last entry is the tree's top, which matches the level
        // numbering RenderObject expects.
        for (TreeNode* level = node; level != nullptr; level = level->Parent())
            chain.push_back(level);
        ObjectLevels levels;
        levels.count = chain.size();
        // Both callbacks capture chain and catalog by reference and are called only inside
        // RenderObject below.
        levels.element = [&](size_t level) {
            xmlNodePtr element = catalog.SingleNode(NodeXPath(*chain[level], false));
            if (element == nullptr)
                throw CatalogError("the object of " + chain[level]->Key() + " is gone");
            return element;
        };
        levels.objectId = [&](size_t level) {
            return std::to_string(NodeObjectId(chain[level]->Key()));
        };
        const ObjectRendering page = RenderObject(
            levels, view->StyleSheets(), [&](xmlNodePtr element, const XslTemplate& stylesheet) {
                return RunTransform(element, stylesheet, params);
            });
        WriteBrowser(context_.detail, catalog, page.html);
        // When a level above the node gave the page, showObject is told the path of ids below that
        // level. When no level gave output, renderedLevel is the level count and the path holds
        // every id.
        if (page.renderedLevel != 0)
            context_.detail.RunScript("if (window.showObject) showObject('" + page.objectPath +
                                      "');");
    } catch (const XsltError& e) {
        // Every transform in this method runs after shown is set, so shown names the node's
        // catalog here. The failure page is written without SubstitutePage.
        context_.detail.Write(ViewFailurePage(shown->Path(), shown->CurrentView(), e.what()),
                              shown);
    } catch (const std::exception& e) {
        // The pane keeps what it showed; the display state names the node asked for.
        context_.Diagnose("showing " + node->Key(), e);
    }
}

// The globals are updated from the text before they are read, and the local pieces follow them,
// giving the globals-first order that ParamList expects.
ParamList DetailDisplay::ManageParameters(CExplorerPricelist& catalog, const std::string& text) {
    catalog.UpdateGlobals(text);
    ParamList result = catalog.Globals();
    for (std::string& local : LocalParameters(text))
        result.push_back(std::move(local));
    return result;
}

std::string DetailDisplay::RunTransform(xmlNodePtr element, const XslTemplate& stylesheet,
                                        const ParamList& params) {
    // NestedLoop and Notes live only for this run; the transform runs through RunBlocking, and
    // refused reads are noted in refused's list.
    const XsltParams parameters = StylesheetParams(params);
    std::string output;
    WindowContext::NestedLoop loop(context_);
    WindowContext::Notes refused(context_); // told also when a refused read failed the run
    context_.shell.RunBlocking(
        [&] { output = stylesheet.Transform(element, parameters, refused.List()); });
    return output;
}

void DetailDisplay::DisplayContentNode(CExplorerPricelist& catalog, TreeNode* node) {
    // The content description is XML stored under the node's key. Its SRC names a support, STATIC
    // asks for that file as it is, and NODE is an XPath to the element to transform.
    const std::string* stored = catalog.ContentNodes().Find(node->Key());
    if (stored == nullptr)
        throw CatalogError("no content stored for " + node->Key());
    auto description = NewParser();
    if (!description->LoadXml(*stored))
        throw CatalogError("the content description is not XML");
    xmlNodePtr content = description->DocumentElement();
    const CSupport* support = catalog.Supports().Find(AttributeText(content, "SRC"));
    if (support == nullptr)
        throw CatalogError("no support named " + AttributeText(content, "SRC"));
    // A static support is opened as a file rather than transformed, and its page gets no
    // substitution.
    if (IsTrue(GetAttribute(content, "STATIC"))) {
        context_.detail.Navigate(support->FullPath(), &catalog);
        return;
    }
    if (!support->XSL())
        throw CatalogError("the support " + support->Key() + " is not a stylesheet");
    xmlNodePtr target = catalog.SingleNode(AttributeText(content, "NODE"));
    if (target == nullptr)
        throw CatalogError("the content's node is not in the catalog");
    // No request parameters are passed, so the stylesheet gets only queryId=1.
    WriteBrowser(context_.detail, catalog, RunTransform(target, *support->XSL(), {}));
}

// ScriptStringBody escapes quotes, backslashes and line breaks, so a command it's stays one
// literal: Command('it\'s');
void DetailDisplay::ExecCommand(const std::string& command) {
    // The command comes from a link; quoting keeps it one argument whatever it holds.
    context_.detail.RunScript("Command('" + ScriptStringBody(command) + "');");
}

void DetailDisplay::WriteBrowser(Browser& browser, CExplorerPricelist& catalog,
                                 const std::string& html) {
    browser.Write(SubstitutePage(catalog, html), &catalog);
}

// The pane is polled at most kDefaultPagePolls times while it loads, and the call returns even if
// loading goes on.
void DetailDisplay::NavToDefault() {
    context_.detail.NavigateDefault();
    WindowContext::NestedLoop loop(context_);
    for (int poll = 0; poll < kDefaultPagePolls && context_.detail.Loading(); ++poll)
        context_.shell.ProcessEvents();
}

// Reports whether a pending refresh on the shown page still holds the node. This applies only to a
// node of the catalog last shown, on a page with a refresh meta element.
bool DetailDisplay::RefreshHolds(const TreeNode* node) {
    if (node == nullptr || !IsRefreshPage(context_.detail) ||
        FoldKey(CatalogKeyOfNode(node->Key())) != FoldKey(lastCatalogKey_))
        return false;
    std::string page;
    std::chrono::duration<double> hold = kRefreshHold;
    // The meta elements together identify the page. The wait is the smaller of kRefreshHold and
    // each refresh's seconds; a refresh that names no number gives 0, so it holds nothing.
    for (const std::string& meta : context_.detail.MetaElements()) {
        page += meta;
        if (IsRefreshMeta(meta)) {
            const double seconds = RefreshSeconds(meta).value_or(0.0);
            hold = std::min(hold, std::chrono::duration<double>(seconds));
        }
    }
    const auto now = std::chrono::steady_clock::now();
    // The timer restarts only when the page's meta elements change: with content="2" the hold ends
    // two seconds after the page was first seen, unless kRefreshHold is shorter.
    if (page != refreshPage_) {
        refreshPage_ = page;
        refreshSince_ = now;
    }
    return now - refreshSince_ < hold;
}

bool DetailDisplay::IsRefreshPage(const Browser& browser) {
    for (const std::string& meta : browser.MetaElements()) {
        if (IsRefreshMeta(meta))
            return true;
    }
    return false;
}

} // namespace zv
