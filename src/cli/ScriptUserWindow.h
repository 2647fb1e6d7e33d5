#pragma once

#include "cli/ScriptBrowser.h"
#include "cli/ScriptEvents.h"
#include "window/UserWindow.h"

namespace zv::cli {

// The user-data window without a screen: its browser prints as the "user" pane, and showing
// it prints a window event.
class ScriptUserWindow : public UserWindow {
  public:
    explicit ScriptUserWindow(ScriptEvents& events) : events_(events), pane_(events, "user") {}

    Browser& Pane() override;
    void Show(int width, int height, const std::string& caption) override;

    ScriptBrowser& ScriptPane() { return pane_; }

  private:
    ScriptEvents& events_;
    ScriptBrowser pane_;
    bool loaded_ = false;
};

} // namespace zv::cli
