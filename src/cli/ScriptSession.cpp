/*
 * Drives the main window from script lines. Run trims a line, takes its first word as the command
 * and hands the rest, unparsed, to a handler chosen from a table. Each handler calls into
 * MainWindow or a helper here, and every visible effect goes out through the shared ScriptEvents,
 * so output follows the order of effects. An exception thrown by a handler becomes an error event
 * and the next line still runs. The Find window is created by the first find and kept for
 * findclick, findsort, findstop and dump find.
 */
#include "cli/ScriptSession.h"

#include "platform/Text.h"
#include "platform/XmlDocument.h"
#include "search/SaxLookup.h"
#include "view/PageLinks.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

namespace zv::cli {
namespace {

// A whole number of the script, or none.
std::optional<size_t> Index(const std::string& text) {
    // Only plain decimal digits pass. The empty string fails, and a leading minus is refused
    // because strtoul would turn "-1" into a huge value. Any trailing text also fails: "12" gives
    // 12, while "12a" and "" give none.
    char* end = nullptr;
    unsigned long index = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || text[0] == '-' || *end != '\0')
        return std::nullopt;
    return index;
}

Json RowsJson(const SearchWindow& find) {
    Json rows = Json::array();
    // Positions run over DisplayOrder, so the rows come out in the order the list shows them, not
    // the order they were found.
    for (size_t position = 0; position < find.DisplayOrder().size(); ++position) {
        const SearchRow& row = find.DisplayRow(position);
        rows.push_back({{"key", row.key}, {"tag", row.tag}, {"columns", row.columns}});
    }
    return rows;
}

// getline keeps a '\r' from a CRLF line end; removing it lets command names and arguments compare
// exactly.
std::string TrimLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return line;
}

} // namespace

Json FindResults(const SearchWindow& find, int32_t count) {
    return {{"event", "results"}, {"count", count}, {"rows", RowsJson(find)}};
}

// Members are built in declaration order: events_, shell_, detail_, user_, then window_. window_
// holds shell_ and detail_, so they must exist first. The body then attaches the user-data window,
// routes SAXPATH lookup failures to diagnostic events, and sets buttons and the Views menu before
// Reset.
ScriptSession::ScriptSession(std::ostream& out, const std::string& tempDir)
    : events_(out), shell_(events_), detail_(events_, "detail"), user_(events_),
      window_(shell_, detail_, tempDir) {
    window_.UserData().SetUserWindow(&user_);
    window_.Links().SetSaxLookup(
        SaxLookupIn(tempDir, [this](const std::string& failure) { shell_.Diagnostic(failure); }));
    window_.EnableButtons();
    window_.UpdateViewsMenu(nullptr, true);
    window_.Reset();
}

void ScriptSession::Error(const std::string& text) {
    events_.Print({{"event", "error"}, {"text", text}});
}

// Prints the error itself and returns null, so callers only test for null.
TreeNode* ScriptSession::NodeOrError(const std::string& key) {
    TreeNode* node = window_.Tree().Find(key);
    if (node == nullptr)
        Error("no tree node with the key '" + key + "'");
    return node;
}

// Every line is run until the stream ends; a line that fails prints an error and does not stop the
// loop.
void ScriptSession::RunAll(std::istream& in) {
    std::string line;
    while (std::getline(in, line))
        Run(line);
}

void ScriptSession::Run(const std::string& rawLine) {
    const std::string line = TrimLineEnd(rawLine);
    // Lines that are empty, all blanks, or whose first non-blank is '#' do nothing.
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#')
        return;
    // The argument is everything after the first space, extra blanks included: "  click  a" gives
    // command "click" and argument " a".
    size_t space = line.find(' ', first);
    const std::string command =
        line.substr(first, space == std::string::npos ? space : space - first);
    const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);

    using Handler = std::function<void()>;
    // The table is rebuilt for each line. Its lambdas capture argument and this by reference,
    // which is sound only because they run within this call.
    const std::map<std::string, Handler> handlers = {
        {"open", [&] { window_.AddFile(argument, true); }},
        {"add", [&] { window_.AddFile(argument, false); }},
        {"drop",
         [&] {
             // Drop paths are separated by tabs, so a path may contain spaces.
             std::vector<std::string> files = SplitText(argument, "\t");
             // The tree refuses a drag that carries no catalog or group file.
             if (CopyAndDrag::AcceptsDrop(files))
                 window_.Copy().DropFiles(files);
         }},
        {"expand",
         [&] {
             if (TreeNode* node = NodeOrError(argument))
                 window_.Navigation().ExpandNode(node);
         }},
        {"collapse",
         [&] {
             if (TreeNode* node = NodeOrError(argument))
                 window_.Navigation().CollapseNode(node);
         }},
        {"click",
         [&] {
             if (TreeNode* node = NodeOrError(argument)) {
                 // MouseDown comes before ClickNode, as a press precedes a click, so the copy
                 // logic sees the pressed node first.
                 window_.Copy().MouseDown(node);
                 window_.Navigation().ClickNode(node);
             }
         }},
        {"remove", [&] { window_.RemoveCatalog(); }},
        {"tbx",
         [&] {
             // A link the page follows: ours are handled, any other address is shown.
             if (!window_.Links().BeforeNavigate(argument, detail_))
                 detail_.Navigate(argument, nullptr);
         }},
        {"link", [&] { FollowLink(argument); }},
        {"back", [&] { window_.History().Back(); }},
        {"forward", [&] { window_.History().Forward(); }},
        {"view", [&] { ChooseView(argument); }},
        {"copy", [&] { window_.Copy().CopySelection(); }},
        {"copyspecial", [&] { window_.Copy().mnuSpecial_Click(); }},
        {"drag", [&] { Drag(argument); }},
        {"print", [&] { window_.UserData().IPrint(detail_); }},
        {"userview", [&] { UserView(argument); }},
        {"tbxuser",
         [&] {
             // With no catalog open the user-data window's links are not looked at.
             Browser& pane = user_.Pane();
             // With no catalog open, the || short-circuits and BeforeNavigate is never called, so
             // the address goes straight to the pane.
             if (window_.Catalogs().Count() == 0 || !window_.Links().BeforeNavigate(argument, pane))
                 pane.Navigate(argument, nullptr);
         }},
        {"user", [&] { ReplaceUserData(argument); }},
        {"tree", [&] { window_.mntree_Click(); }},
        {"pick",
         [&] {
             // Unlike Index, a leading minus is not refused here. "-1" wraps to the largest
             // unsigned long, fails the size check and prints the error.
             char* end = nullptr;
             unsigned long index = std::strtoul(argument.c_str(), &end, 10);
             if (argument.empty() || *end != '\0' || index >= window_.Links().PickList().size())
                 Error("no pick list entry " + argument);
             else
                 window_.Links().PickListClick(index);
         }},
        {"savegroup", [&] { window_.Groups().SaveGroup(); }},
        {"savegroupas", [&] { window_.Groups().SaveGroupAs(); }},
        {"find", [&] { Find(argument); }},
        {"findclick", [&] { FindClick(argument); }},
        {"findsort", [&] { FindSort(argument); }},
        {"findstop",
         [&] {
             if (SearchWindow* find = FindOrError())
                 find->CmdStop_Click();
         }},
        {"answer", [&] { shell_.QueueAnswer(argument); }},
        {"cancel", [&] { shell_.QueueCancel(); }},
        {"wait",
         [&] {
             // atoll gives 0 for text that is not a number, which advances no time. The timer
             // handler runs only when Wait reports the timer due.
             if (shell_.Wait(std::atoll(argument.c_str())))
                 window_.Links().tmrMisc_Timer();
         }},
        {"dump",
         [&] {
             if (argument == "tree")
                 DumpTree();
             else if (argument == "page")
                 detail_.PrintPage();
             else if (argument == "state")
                 DumpState();
             else if (argument == "find")
                 DumpFind();
             else if (argument == "user")
                 DumpUser();
             else
                 Error("unknown dump: " + argument);
         }},
    };
    // An unknown command prints an error and runs nothing.
    auto handler = handlers.find(command);
    if (handler == handlers.end()) {
        Error("unknown command: " + command);
        return;
    }
    // The error names the failing command, and the session goes on with the next line.
    try {
        handler->second();
    } catch (const std::exception& e) {
        Error(command + ": " + e.what());
    }
}

// CurrentCatalog is consulted only when at least one catalog is open.
CExplorerPricelist* ScriptSession::CurrentCatalogOrError() {
    CExplorerPricelist* catalog =
        window_.Catalogs().Count() > 0 ? window_.CurrentCatalog() : nullptr;
    if (catalog == nullptr)
        Error("no catalog is open");
    return catalog;
}

void ScriptSession::Drag(const std::string& argument) {
    // "KEY" or "KEY ctrl"; keys hold no blanks.
    size_t blank = argument.rfind(' ');
    const bool ctrl = blank != std::string::npos && argument.substr(blank + 1) == "ctrl";
    TreeNode* node = NodeOrError(ctrl ? argument.substr(0, blank) : argument);
    if (node == nullptr)
        return;
    window_.Copy().MouseDown(node);
    // The text the drag offers, reported as the text a drop would receive.
    const bool dragged = window_.Copy().DragOut(true, ctrl, [this](const std::string& text) {
        events_.Print({{"event", "clipboard"}, {"text", text}});
    });
    if (!dragged)
        Error("the node cannot be dragged");
}

void ScriptSession::UserView(const std::string& argument) {
    // "NAME" or "NAME?PARAMETERS", as a VIEW link gives them.
    size_t question = argument.find('?');
    const std::string name = argument.substr(0, question);
    CExplorerPricelist* catalog = CurrentCatalogOrError();
    if (catalog == nullptr)
        return;
    const CView* view = catalog->Views().Find(name);
    // The view must exist and be a user-data view; any other view is refused.
    if (view == nullptr || !view->UserData()) {
        Error("no user-data view '" + name + "'");
        return;
    }
    window_.SetView(*catalog, *view,
                    question == std::string::npos ? "" : argument.substr(question + 1));
}

void ScriptSession::ReplaceUserData(const std::string& xml) {
    CExplorerPricelist* catalog = CurrentCatalogOrError();
    if (catalog == nullptr)
        return;
    // A page hands over a whole document; text that is not XML changes nothing.
    if (!NewParser()->LoadXml(xml)) {
        Error("user: the text is not well-formed XML");
        return;
    }
    catalog->UserData().LoadXml(xml);
}

void ScriptSession::DumpUser() {
    CExplorerPricelist* catalog = CurrentCatalogOrError();
    if (catalog != nullptr)
        events_.Print({{"event", "user"}, {"xml", catalog->UserData().Xml()}});
}

void ScriptSession::FollowLink(const std::string& text) {
    // Links are read only from written HTML. A page shown by address or the default page has none
    // here.
    if (detail_.Kind() != ScriptBrowser::PageKind::Html) {
        Error("the detail pane shows no written page");
        return;
    }
    // The first link whose text matches exactly is followed; later links with the same text are
    // never reached.
    for (const PageLink& link : PageLinks(detail_.Page())) {
        if (link.text != text)
            continue;
        // What a person's click hands on: the address as the page holds it.
        if (!window_.Links().BeforeNavigate(link.href, detail_))
            detail_.Navigate(link.href, nullptr);
        return;
    }
    Error("no link '" + text + "' on the detail page");
}

void ScriptSession::ChooseView(const std::string& name) {
    const auto& menu = window_.ViewsMenu();
    // Starts at 1, so the first menu entry is never chosen. Only visible entries whose caption
    // matches exactly count.
    for (size_t i = 1; i < menu.size(); ++i) {
        if (menu[i].visible && menu[i].caption == name) {
            window_.mnuviews_Click(i);
            return;
        }
    }
    Error("no view entry '" + name + "' in the View menu");
}

void ScriptSession::FindScreen::ShowError(const std::string& text) {
    // Goes through the shell as a critical OK message, so it prints a message event and takes one
    // queued answer.
    shell_.ShowMessage(text, MessageButtons::Ok, MessageIcon::Critical, MainWindow::kTitle);
}

SearchWindow* ScriptSession::FindOrError() {
    if (!find_)
        Error("the Find window is not open");
    return find_.get();
}

void ScriptSession::Find(const std::string& argument) {
    // The text is everything after the second bar, bars and spaces included.
    size_t first = argument.find('|');
    size_t second = first == std::string::npos ? first : argument.find('|', first + 1);
    if (second == std::string::npos) {
        Error("find needs ATTRIBUTE|COMPARISON|TEXT");
        return;
    }
    const std::vector<std::string> parts = {argument.substr(0, first),
                                            argument.substr(first + 1, second - first - 1),
                                            argument.substr(second + 1)};
    // The window is created and loaded once; later finds reuse it with its previous selections.
    if (!find_) {
        // The main window offers Find only for a searchable current catalog.
        if (!window_.CanFind()) {
            Error("Find is not available");
            return;
        }
        find_ = std::make_unique<SearchWindow>(window_.Catalogs(), findScreen_);
        find_->Load();
    }
    // Each step that fails prints its error and stops, so no search runs with a partial setup.
    if (!find_->SelectAttribute(parts[0])) {
        Error("no attribute '" + parts[0] + "' in the Find window");
        return;
    }
    if (!find_->SelectComparison(parts[1])) {
        Error("no comparison '" + parts[1] + "' in the Find window");
        return;
    }
    find_->SetSearchText(parts[2]);
    if (!find_->FindNowEnabled()) {
        Error("Find Now is disabled");
        return;
    }
    // The count returned by the search goes out with the listed rows.
    int32_t count = find_->cmdSearch_Click();
    events_.Print(FindResults(*find_, count));
}

void ScriptSession::FindClick(const std::string& argument) {
    SearchWindow* find = FindOrError();
    if (find == nullptr)
        return;
    // A row number past the last row is a press on the empty space below the rows.
    std::optional<size_t> row = Index(argument);
    // Only the form of the number is checked here; a row past the end is passed on as a press
    // below the rows.
    if (!row)
        Error("no result row " + argument);
    else
        find->RowMouseDown(*row);
}

void ScriptSession::FindSort(const std::string& argument) {
    SearchWindow* find = FindOrError();
    if (find == nullptr)
        return;
    std::optional<size_t> column = Index(argument);
    // The column must be below the current column count before ColumnClick runs.
    if (!column || *column >= find->Columns().size())
        Error("no result column " + argument);
    else
        find->ColumnClick(static_cast<int>(*column));
}

void ScriptSession::DumpFind() {
    SearchWindow* find = FindOrError();
    if (find == nullptr)
        return;
    events_.Print({{"event", "find"},
                   {"attributes", find->Attributes()},
                   {"selectedAttribute", find->AttributeText()},
                   {"comparison", find->Comparison()},
                   {"columns", find->Columns()},
                   {"findNowEnabled", find->FindNowEnabled()},
                   {"stopEnabled", find->StopEnabled()},
                   {"status", find->Status()},
                   {"rows", RowsJson(*find)}});
}

void ScriptSession::DumpTree() {
    // A std::function lets the lambda call itself. The walk is depth-first, each node printed
    // before its children, with roots at depth 0.
    std::function<void(TreeNode*, int)> print = [&](TreeNode* node, int depth) {
        events_.Print({{"event", "node"},
                       {"depth", depth},
                       {"key", node->Key()},
                       {"text", node->Text()},
                       {"tag", node->Tag()},
                       {"image", node->Image()},
                       {"expandedImage", node->ExpandedImage()},
                       {"expanded", node->Expanded()},
                       {"selected", window_.Tree().Selected() == node}});
        for (size_t row = 0; row < node->ChildCount(); ++row)
            print(node->Child(row), depth + 1);
    };
    NavTree& tree = window_.Tree();
    for (size_t row = 0; row < tree.RootCount(); ++row)
        print(tree.Root(row), 0);
}

// One event holds the display's last keys and parameters, the Views menu entries, the button
// enables and each open catalog.
void ScriptSession::DumpState() {
    Json menu = Json::array();
    for (const MainWindow::MenuItem& item : window_.ViewsMenu())
        menu.push_back(
            {{"caption", item.caption}, {"checked", item.checked}, {"visible", item.visible}});
    const MainWindow::Buttons& buttons = window_.ButtonStates();
    Json catalogs = Json::array();
    for (const auto& entry : window_.Catalogs()) {
        const CExplorerPricelist& catalog = *entry.second;
        catalogs.push_back({{"key", catalog.Key()},
                            {"path", catalog.Path()},
                            {"currentView", catalog.CurrentView()},
                            {"globals", catalog.Globals()}});
    }
    events_.Print({{"event", "state"},
                   {"lastNodeKey", window_.Display().LastNodeKey()},
                   {"lastParams", window_.Display().LastParams()},
                   {"lastView", window_.Display().LastView()},
                   {"lastCatalogKey", window_.Display().LastCatalogKey()},
                   {"treeVisible", window_.TreeVisible()},
                   {"viewsMenu", menu},
                   {"enabled",
                    {{"save", buttons.save},
                     {"saveAs", buttons.saveAs},
                     {"print", buttons.print},
                     {"remove", buttons.remove},
                     {"copy", buttons.copy},
                     {"copySpecial", buttons.copySpecial},
                     {"find", buttons.find}}},
                   {"lastPath", window_.LastPath()},
                   {"catalogs", catalogs}});
}

} // namespace zv::cli
