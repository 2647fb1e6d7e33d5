#pragma once

#include "support/TestCatalog.h"
#include "window/MainWindow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zv::test {

// Records what the main window asks of the screen, one text per effect:
// "message|title|icon|text", "status|text", "write|html", "navigate|url", "script|code".
class RecordingScreen : public Shell, public Browser {
  public:
    MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons, MessageIcon icon,
                              const std::string& title) override;
    std::optional<std::string> AskOpenPath(const FileDialogRequest& request) override;
    std::optional<std::string> AskSavePath(const FileDialogRequest& request) override;
    void SetBusy(bool busy) override { busy_ = busy; }
    void ShowStatus(const std::string& text) override { Record("status|" + text); }
    // Kept, not recorded: most tests follow the pages and messages.
    void ShowCaption(const std::string& text) override { caption = text; }
    void Diagnostic(const std::string& text) override { diagnostics.push_back(text); }
    void ProcessEvents() override {}
    void SaveStartupSetting(const std::string& name, const std::string& value) override {
        Record("setting|" + name + "|" + value);
    }
    void SetTreeVisible(bool visible) override { Record(visible ? "tree|shown" : "tree|hidden"); }
    void MenusChanged() override {}
    void StartMiscTimer(int milliseconds) override {
        Record("timer|" + std::to_string(milliseconds));
    }
    void ShowPickList(const std::vector<PickEntry>& entries,
                      const std::function<void(size_t)>& choose) override;
    FocusedControl ActiveControl() const override { return focus; }
    void SetClipboardText(const std::string& text) override { Record("clipboard|" + text); }

    void Write(const std::string& html, CExplorerPricelist*) override;
    void Navigate(const std::string& url, CExplorerPricelist* catalog) override;
    void NavigateDefault() override { Navigate("default", nullptr); }
    bool Loading() const override { return false; }
    void RunScript(const std::string& code) override { Record("script|" + code); }
    std::vector<std::string> MetaElements() const override;
    std::string Title() const override { return ""; }
    void CallTbxOpen(const std::string& xml) override { Record("tbxOpen|" + xml); }
    void Print(const std::string& header, const std::string& footer) override {
        Record("print|" + header + "|" + footer);
    }
    void CopySelection() override { Record("browsercopy"); }

    // The effects recorded since the last call, and forgets them.
    std::vector<std::string> Take();
    // Recorded effects that start with `prefix`, without forgetting them.
    std::vector<std::string> Starting(const std::string& prefix) const;

    std::string caption;
    std::vector<std::string> diagnostics;
    std::optional<std::string> openAnswer;
    std::optional<std::string> saveAnswer;
    MessageAnswer questionAnswer = MessageAnswer::No;
    std::vector<size_t> pickChoices; // clicked in turn when a pick list is shown
    FocusedControl focus = FocusedControl::Tree;
    bool busy_ = false;
    std::string page; // the HTML written last, or the address shown
    // Runs while a message box or file dialog is up, as events do in its own loop.
    std::function<void()> duringDialog;

  private:
    void Record(const std::string& effect) { effects_.push_back(effect); }
    std::vector<std::string> effects_;
};

// A small outline catalog: data with ids 7 (root R), 12 and 13 (G), 40, 41 (I under 12), a
// wrapper W holding 42, content entries, tree stylesheets copying the data's attributes, and
// a view "Main" that renders only elements marked RENDER.
class WindowTest : public ::testing::Test {
  protected:
    WindowTest();

    // Builds a catalog file from data (and extra control text and blocks) and returns its path.
    std::string Catalog(const std::string& name, const std::string& data,
                        const std::string& extraControl = "", std::vector<Block> extra = {});
    std::string DefaultCatalog(const std::string& name = "outline.tbe");
    TreeNode* Node(const std::string& key);
    // Keys of the node's children in order ("" for a placeholder).
    std::vector<std::string> ChildKeys(const std::string& key);
    CExplorerPricelist& OnlyCatalog();

    static const char* const kOutline;

    TestCatalogs files;
    RecordingScreen screen;
    MainWindow window{screen, screen, files.TempDir()};
};

} // namespace zv::test
