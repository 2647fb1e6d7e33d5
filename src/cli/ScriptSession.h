#pragma once

#include "cli/ScriptBrowser.h"
#include "cli/ScriptEvents.h"
#include "cli/ScriptShell.h"
#include "cli/ScriptUserWindow.h"
#include "window/MainWindow.h"

#include <istream>
#include <ostream>
#include <string>

namespace zv::cli {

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

    ScriptEvents events_;
    ScriptShell shell_;
    ScriptBrowser detail_;
    ScriptUserWindow user_;
    MainWindow window_;
};

} // namespace zv::cli
