#pragma once

#include "cli/ScriptBrowser.h"
#include "cli/ScriptEvents.h"
#include "cli/ScriptShell.h"
#include "cli/ScriptUserWindow.h"
#include "search/SearchQuery.h"
#include "window/MainWindow.h"

#include <istream>
#include <memory>
#include <ostream>
#include <string>

namespace zv::cli {

// The `results` event: the rows the search window lists, in display order.
Json FindResults(const SearchWindow& find, int32_t count);

// A viewer session without a screen: the main window's logic driven by script lines, every
// effect printed as JSON.
class ScriptSession {
  public:
    ScriptSession(std::ostream& out, const std::string& tempDir);

    // Runs one script line (blank lines and "#" comments do nothing).
    void Run(const std::string& line);
    void RunAll(std::istream& in);

    MainWindow& Window() { return window_; }

  private:
    TreeNode* NodeOrError(const std::string& key);
    void Error(const std::string& text);
    void DumpTree();
    void DumpState();
    void ChooseView(const std::string& name);
    void FollowLink(const std::string& text);
    CExplorerPricelist* CurrentCatalogOrError();
    void Drag(const std::string& argument);
    void UserView(const std::string& argument);
    void ReplaceUserData(const std::string& xml);
    void DumpUser();

    // The search window of the session, played by the script.
    class FindScreen : public FindHost {
      public:
        FindScreen(ScriptShell& shell, MainWindow& window) : shell_(shell), window_(window) {}
        void ShowError(const std::string& text) override;
        void Diagnostic(const std::string& text) override { shell_.Diagnostic(text); }
        void RowInserted(size_t, const SearchRow&) override {}
        void SyncTreeDom(CExplorerPricelist& catalog, xmlNodePtr element,
                         const std::string& paramText) override {
            window_.Navigation().SyncTreeDom(catalog, element, paramText);
        }

      private:
        ScriptShell& shell_;
        MainWindow& window_;
    };
    // Null (and an error printed) when the search window is not open.
    SearchWindow* FindOrError();
    void Find(const std::string& argument);
    void FindClick(const std::string& argument);
    void FindSort(const std::string& argument);
    void DumpFind();

    ScriptEvents events_;
    ScriptShell shell_;
    ScriptBrowser detail_;
    ScriptUserWindow user_;
    MainWindow window_;
    FindScreen findScreen_{shell_, window_};
    std::unique_ptr<SearchWindow> find_; // loaded by the first `find`
};

} // namespace zv::cli
