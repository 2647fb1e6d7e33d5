// The View menu's views and the tree pane.
#include "window/MainWindow.h"

#include "catalog/KeyedCollection.h"

namespace zv {

void MainWindow::mnuviews_Click(size_t index) {
    // Entry 0 never stands for a view, so it is ignored, as are indexes past the menu and hidden
    // entries.
    if (index == 0 || index >= kViewMenuItems || !viewsMenu_[index].visible)
        return;
    try {
        // The entry's tag is the key of the catalog it belongs to; a key that is not open throws,
        // and that failure is only traced, never shown to the person.
        CExplorerPricelist& catalog = context_.catalogs.Item(viewsMenu_[index].tag);
        // A caption that names no view of the catalog does nothing.
        const CView* view = catalog.Views().Find(viewsMenu_[index].caption);
        if (view != nullptr)
            SetView(catalog, *view, "");
    } catch (const std::exception& e) {
        context_.Diagnose("switching to the view " + viewsMenu_[index].caption, e);
    }
}

void MainWindow::SetView(CExplorerPricelist& catalog, const CView& view,
                         const std::string& paramText) {
    // Finds the menu entry whose caption matches the view's key, compared folded. When none
    // matches, item stays 0, which below means "not listed" because entry 0 is never a view.
    size_t item = 0;
    for (size_t i = 0; i < kViewMenuItems; ++i) {
        if (FoldKey(viewsMenu_[i].caption) == FoldKey(view.Key())) {
            item = i;
            break;
        }
    }
    // The pointer stays busy until the method returns, on either path, because the guard releases
    // it when it goes out of scope.
    WindowContext::BusyPointer busy(context_);
    // User-data views go to the user-data window; the menu's checks and the catalog's current view
    // stay as they were.
    if (view.UserData()) {
        userData_.DisplayUser(catalog, view, paramText);
        return;
    }
    if (item != 0 && viewsMenu_[item].tag == catalog.Key()) {
        // Leaves exactly one of entries 1 and up checked; entry 0 is not touched.
        for (size_t i = 1; i < kViewMenuItems; ++i)
            viewsMenu_[i].checked = i == item;
        catalog.SetCurrentView(viewsMenu_[item].caption);
        context_.shell.MenusChanged();
    } else {
        // A view the menu does not list (not for display, or the menu shows another
        // catalog): switch all the same and let the menu follow the catalog.
        catalog.SetCurrentView(view.Name());
        UpdateViewsMenu(&catalog, true);
    }
    display_.DisplayDetail(context_.tree.Selected(), display_.ManageParameters(catalog, paramText));
}

void MainWindow::mntree_Click() {
    // With no catalog open the pane still toggles, but nothing is shown again.
    CExplorerPricelist* catalog = context_.catalogs.Count() > 0 ? CurrentCatalog() : nullptr;
    const bool show = !treeVisible_;
    if (show)
        showtree();
    else
        hidetree();
    // The page learns the pane's new state through the g_Tree parameter, e.g. "g_Tree=0" after
    // hiding it.
    if (catalog != nullptr)
        display_.DisplayDetail(context_.tree.Selected(),
                               display_.ManageParameters(*catalog, show ? "g_Tree=1" : "g_Tree=0"));
}

} // namespace zv
