// What the main window's parts share: messages, the pointer, the selected catalog.
#include "window/WindowContext.h"

#include "catalog/KeyedCollection.h"
#include "tree/NodeKeys.h"

namespace zv {

WindowContext::WindowContext(Shell& shell, Browser& detail, std::string tempDir)
    : shell(shell), detail(detail), tempDir(std::move(tempDir)) {}

WindowContext::BusyPointer::BusyPointer(WindowContext& context) : context_(context) {
    if (context_.busyDepth_++ == 0)
        context_.shell.SetBusy(true);
}

WindowContext::BusyPointer::~BusyPointer() {
    if (--context_.busyDepth_ == 0)
        context_.shell.SetBusy(false);
}

void WindowContext::ShowMessage(const std::string& text, MessageIcon icon,
                                const std::string& title) {
    // A page that follows failing links in a loop gets its message once, not one box after
    // another as fast as they can be closed.
    const auto now = std::chrono::steady_clock::now();
    if (followingLink_ && text == lastLinkMessage_ &&
        now - lastLinkMessageEnd_ < kRepeatedLinkMessageGap) {
        ShowStatus(text);
        return;
    }
    {
        NestedLoop loop(*this);
        shell.ShowMessage(text, MessageButtons::Ok, icon, title);
    }
    if (followingLink_) {
        lastLinkMessage_ = text;
        lastLinkMessageEnd_ = std::chrono::steady_clock::now();
    }
}

void WindowContext::Diagnose(const std::string& doing, const std::exception& error) {
    shell.Diagnostic(doing + ": " + error.what());
}

void WindowContext::Diagnose(const std::vector<std::string>& notes) {
    for (const std::string& note : notes)
        shell.Diagnostic(note);
}

void WindowContext::ShowShown(const TreeNode* node) {
    ShowStatus(node == nullptr || FoldKey(node->Tag()) == "void" ? kNoCatalog
                                                                 : NavTree::FullPath(node));
}

CExplorerPricelist* WindowContext::CurrentCatalog() const {
    return catalogs.Find(CatalogKeyOfNode(CURRENT_PRICELIST_KEY(tree)));
}

} // namespace zv
