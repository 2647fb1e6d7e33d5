#pragma once

#include "view/Browser.h"
#include "window/UserWindow.h"
#include "window/WindowContext.h"

#include <string>

namespace zv {

class CExplorerPricelist;
class CView;
class MainWindow;

// User data: showing it through a user-data view, opening and saving parts of it; printing.
class UserDataAndPrinting {
  public:
    UserDataAndPrinting(WindowContext& context, MainWindow& window)
        : context_(context), window_(window) {}
    UserDataAndPrinting(const UserDataAndPrinting&) = delete;
    UserDataAndPrinting& operator=(const UserDataAndPrinting&) = delete;

    void SetUserWindow(UserWindow* window) { userWindow_ = window; }
    void DisplayUser(CExplorerPricelist& catalog, const CView& view, const std::string& paramText);
    void OpenUserData(CExplorerPricelist& catalog, Browser& browser);
    void SaveUserData(CExplorerPricelist& catalog, const std::string& name);
    void IPrint(Browser& browser);

  private:
    // The filter of the user-data file dialogs.
    static std::string UserDataFilter(const std::string& name);

    WindowContext& context_;
    MainWindow& window_;
    UserWindow* userWindow_ = nullptr;
};

} // namespace zv
