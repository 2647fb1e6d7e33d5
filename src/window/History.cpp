// Back and Forward over the objects shown.
#include "window/History.h"

#include "window/MainWindow.h"

#include "catalog/KeyedCollection.h"

namespace zv {
namespace {

// Enough for a morning's browsing; the oldest go first.
constexpr size_t kHistoryEntries = 100;

// Joins the parameters with "&" into a link's parameter text: {"a=1","b=2"} gives "a=1&b=2", and
// an empty list gives "".
std::string ParamText(const ParamList& params) {
    std::string text;
    for (const std::string& param : params)
        text += (text.empty() ? "" : "&") + param;
    return text;
}

} // namespace

void History::RecordShown(const CExplorerPricelist& catalog, const TreeNode& node,
                          const ParamList& params) {
    // While MoveInHistory replays an entry, the page shown is that entry itself, so nothing is
    // recorded; the menus are still refreshed.
    if (!moving_) {
        Entry entry{catalog.Path(), catalog.Key(), node.Key(), catalog.CurrentView(), params};
        if (!entries_.empty()) {
            const Entry& here = entries_[at_];
            // Showing the current entry again adds nothing. Node keys are compared without case;
            // the other fields must match exactly.
            if (here.catalogPath == entry.catalogPath && here.catalogKey == entry.catalogKey &&
                FoldKey(here.nodeKey) == FoldKey(entry.nodeKey) && here.view == entry.view &&
                ParamsEqual(here.params, entry.params))
                return;
            // Showing something new after going back drops what lay ahead.
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at_) + 1, entries_.end());
        }
        entries_.push_back(std::move(entry));
        // Past kHistoryEntries the oldest entry is dropped. The list never holds more than 100,
        // and at_ ends on the newest.
        if (entries_.size() > kHistoryEntries)
            entries_.erase(entries_.begin());
        at_ = entries_.size() - 1;
    }
    context_.shell.MenusChanged();
}

void History::Clear() {
    entries_.clear();
    at_ = 0;
}

// Only the sign of step counts. The walk starts at at_ and skips entries whose catalog is closed
// or now has another path. If no usable entry is found, at_ stays where it was.
void History::MoveInHistory(int step) {
    if (context_.InNestedLoop() || entries_.empty())
        return;
    size_t target = at_;
    while (step < 0 ? target > 0 : target + 1 < entries_.size()) {
        target = step < 0 ? target - 1 : target + 1;
        // A copy stays valid whatever the navigation below does to entries_.
        const Entry entry = entries_[target];
        CExplorerPricelist* catalog = context_.catalogs.Find(entry.catalogKey);
        // A closed catalog's objects are passed over.
        if (catalog == nullptr || catalog->Path() != entry.catalogPath)
            continue;
        at_ = target;
        // moving_ stops RecordShown from adding the page shown here. It is reset after the try
        // block, so an exception, which is caught, still clears it.
        moving_ = true;
        try {
            // The entry's view is restored only when the catalog still has it.
            if (catalog->Views().Find(entry.view) != nullptr &&
                catalog->CurrentView() != entry.view) {
                catalog->SetCurrentView(entry.view);
                window_.UpdateViewsMenu(catalog, true);
            }
            window_.Navigation().SyncTree(*catalog, entry.nodeKey, ParamText(entry.params));
        } catch (const std::exception& e) {
            context_.Diagnose("going to " + entry.nodeKey, e);
        }
        moving_ = false;
        window_.EnableButtons();
        return;
    }
}

} // namespace zv
