// The frame's part of the logic: enabled states and the View menu.
#include "window/MainWindow.h"

#include "tree/NodeKeys.h"

namespace zv {

// Hands out a copy of the stored states with back and forward read from the history at the time of
// the call.
MainWindow::Buttons MainWindow::ButtonStates() const {
    Buttons states = buttons_;
    states.back = history_.CanGoBack();
    states.forward = history_.CanGoForward();
    return states;
}

// True only when a catalog is open, there is a current catalog, and that catalog reports itself
// searchable.
bool MainWindow::CanFind() const {
    const CExplorerPricelist* catalog = CurrentCatalog();
    return context_.catalogs.Count() > 0 && catalog != nullptr && catalog->Searchable();
}

// Recomputes the stored button and menu states from what is open, then tells the shell so it
// redraws its menus; call it after anything opens, closes or switches catalogs.
void MainWindow::EnableButtons() {
    const bool open = context_.catalogs.Count() > 0;
    buttons_.save = buttons_.saveAs = buttons_.print = buttons_.remove = open;
    buttons_.copy = buttons_.copySpecial = open;
    buttons_.find = CanFind();
    buttons_.lastPathVisible = !lastPath_.empty();
    // CurrentCatalog is asked only when at least one catalog is open.
    const CExplorerPricelist* catalog = open ? CurrentCatalog() : nullptr;
    if (open) {
        buttons_.customHelpVisible = catalog != nullptr && !catalog->HelpFile().empty();
        // Without a help file the item is hidden, so its old caption is left in place.
        if (buttons_.customHelpVisible)
            buttons_.customHelpCaption = catalog->HelpLabel();
    } else {
        buttons_.customHelpVisible = false;
        // With nothing open the help item is hidden and its caption goes back to the default.
        buttons_.customHelpCaption = "Help";
    }
    context_.shell.MenusChanged();
}

// Rebuilds the View menu from the catalog's views. Item 0 is the separator and items 1 to
// kViewMenuItems-1 hold view names, so at most kViewMenuItems-1 views are listed. Without force, a
// call for the catalog already listed returns at once. A null catalog uses the empty key and
// leaves every item hidden.
void MainWindow::UpdateViewsMenu(CExplorerPricelist* catalog, bool force) {
    const std::string key = catalog == nullptr ? "" : catalog->Key();
    if (key == menuCatalogKey_ && !force)
        return;
    for (MenuItem& item : viewsMenu_)
        item.visible = false;
    size_t checked = 0;
    // One view offers no choice, so a catalog with fewer than two views leaves the whole menu
    // hidden.
    if (catalog != nullptr && catalog->Views().Count() >= 2) {
        size_t position = 1;
        for (const auto& entry : catalog->Views()) {
            if (position >= kViewMenuItems)
                break;
            const CView& view = entry.second;
            // Views not marked for display take no slot, so the listed positions stay contiguous.
            if (!view.Display())
                continue;
            viewsMenu_[0].visible = true;
            MenuItem& item = viewsMenu_[position];
            item.visible = true;
            item.tag = key;
            item.caption = view.Name();
            // For example, displayed views A, B (current) and C take positions 1, 2 and 3, and
            // checked becomes 2.
            if (view.Name() == catalog->CurrentView())
                checked = position;
            ++position;
        }
    }
    // Zero means no listed view is current, so nothing is checked; the separator at 0 is never
    // checked.
    for (size_t i = 0; i < kViewMenuItems; ++i)
        viewsMenu_[i].checked = checked != 0 && i == checked;
    // Remembered so that the next unforced call for the same catalog does nothing.
    menuCatalogKey_ = key;
    context_.shell.MenusChanged();
}

void MainWindow::showtree() {
    treeVisible_ = true;
    context_.shell.SetTreeVisible(true);
}

void MainWindow::hidetree() {
    treeVisible_ = false;
    context_.shell.SetTreeVisible(false);
}

} // namespace zv
