// Back and Forward over the objects shown.
#include "window/MainWindow.h"

#include "catalog/KeyedCollection.h"

namespace zv {
namespace {

// Enough for a morning's browsing; the oldest go first.
constexpr size_t kHistoryEntries = 100;

// Joins the parameters with "&": {"a=1", "b=2"} gives "a=1&b=2", and an empty list gives "".
std::string ParamText(const ParamList& params) {
    std::string text;
    for (const std::string& param : params)
        text += (text.empty() ? "" : "&") + param;
    return text;
}

} // namespace

// Adds the shown object to the history unless the display came from Back or Forward
// (movingInHistory_); in that case only the Back and Forward states are refreshed.
void MainWindow::RecordShown(const CExplorerPricelist& catalog, const TreeNode& node,
                             const ParamList& params) {
    if (!movingInHistory_) {
        HistoryEntry entry{catalog.Path(), catalog.Key(), node.Key(), catalog.CurrentView(),
                           params};
        if (!history_.empty()) {
            const HistoryEntry& here = history_[historyAt_];
            // An object that matches the current entry in catalog, node key (ignoring case), view
            // and parameters is a repeat and adds nothing.
            if (here.catalogPath == entry.catalogPath && here.catalogKey == entry.catalogKey &&
                FoldKey(here.nodeKey) == FoldKey(entry.nodeKey) && here.view == entry.view &&
                ParamsEqual(here.params, entry.params))
                return;
            // Showing something new after going back drops what lay ahead.
            history_.erase(history_.begin() + static_cast<std::ptrdiff_t>(historyAt_) + 1,
                           history_.end());
        }
        // Past kHistoryEntries the oldest entry is dropped, so the new entry is always last and
        // historyAt_ points at it.
        history_.push_back(std::move(entry));
        if (history_.size() > kHistoryEntries)
            history_.erase(history_.begin());
        historyAt_ = history_.size() - 1;
    }
    buttons_.back = historyAt_ > 0;
    buttons_.forward = historyAt_ + 1 < history_.size();
    shell_.MenusChanged();
}

// Only the sign of step counts: a negative step goes back, anything else goes forward. The walk
// goes one entry at a time to the first entry whose catalog is still open at the same path.
// Refused while a nested loop runs, and nothing changes if no such entry exists.
void MainWindow::MoveInHistory(int step) {
    if (nestedLoops_ > 0 || history_.empty())
        return;
    size_t target = historyAt_;
    while (step < 0 ? target > 0 : target + 1 < history_.size()) {
        target = step < 0 ? target - 1 : target + 1;
        const HistoryEntry entry = history_[target];
        CExplorerPricelist* catalog = catalogs_.Find(entry.catalogKey);
        // A closed catalog's objects are passed over.
        if (catalog == nullptr || catalog->Path() != entry.catalogPath)
            continue;
        // The position moves before the object is shown, and movingInHistory_ keeps RecordShown
        // from adding an entry for this display.
        historyAt_ = target;
        movingInHistory_ = true;
        try {
            // The recorded view is restored only if the catalog still has it; otherwise the object
            // is shown in the current view.
            if (catalog->Views().Find(entry.view) != nullptr &&
                catalog->CurrentView() != entry.view) {
                catalog->SetCurrentView(entry.view);
                UpdateViewsMenu(catalog, true);
            }
            SyncTree(*catalog, entry.nodeKey, ParamText(entry.params));
        } catch (const std::exception& e) {
            // A failed display still counts as a move: the position stays at the target.
            Diagnose("going to " + entry.nodeKey, e);
        }
        movingInHistory_ = false;
        buttons_.back = historyAt_ > 0;
        buttons_.forward = historyAt_ + 1 < history_.size();
        EnableButtons();
        return;
    }
}

} // namespace zv
