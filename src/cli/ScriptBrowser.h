#pragma once

#include "cli/ScriptEvents.h"
#include "view/Browser.h"

#include <string>

namespace zv::cli {

// A browser pane without a screen: prints what is written, navigated to and run, and keeps
// the current page for "dump page".
class ScriptBrowser : public Browser {
  public:
    enum class PageKind { Default, Html, Url };

    ScriptBrowser(ScriptEvents& events, std::string pane);

    void Write(const std::string& html, CExplorerPricelist* catalog) override;
    void Navigate(const std::string& url, CExplorerPricelist* catalog) override;
    void NavigateDefault() override;
    bool Loading() const override { return false; }
    void RunScript(const std::string& code) override;
    std::vector<std::string> MetaElements() const override;
    std::string Title() const override;
    void CallTbxOpen(const std::string& xml) override;
    void Print(const std::string& header, const std::string& footer) override;
    // A page without a screen has no selection: the clipboard is left alone.
    void CopySelection() override {}

    PageKind Kind() const { return kind_; }
    // The HTML written, or the address navigated to.
    const std::string& Page() const { return page_; }
    void PrintPage() const;

  private:
    ScriptEvents& events_;
    std::string pane_;
    PageKind kind_ = PageKind::Default;
    std::string page_;
};

} // namespace zv::cli
