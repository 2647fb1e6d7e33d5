#pragma once

#include "cli/ScriptEvents.h"
#include "window/Shell.h"

#include <deque>
#include <map>
#include <optional>
#include <string>

namespace zv::cli {

// The person at the screen, played by a script: message boxes and dialogs take the queued
// answers first in, first out; without one a message box takes its default button and a file
// dialog is cancelled. Every effect is printed.
class ScriptShell : public Shell {
  public:
    explicit ScriptShell(ScriptEvents& events) : events_(events) {}

    void QueueAnswer(const std::string& text) { answers_.push_back(text); }
    void QueueCancel() { answers_.push_back(std::nullopt); }

    MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons, MessageIcon icon,
                              const std::string& title) override;
    std::optional<std::string> AskOpenPath(const FileDialogRequest& request) override;
    std::optional<std::string> AskSavePath(const FileDialogRequest& request) override;
    void SetBusy(bool) override {}
    void ShowStatus(const std::string& text) override;
    void ShowCaption(const std::string& text) override;
    void Diagnostic(const std::string& text) override;
    void ProcessEvents() override {}
    void SaveStartupSetting(const std::string& name, const std::string& value) override;
    void SetTreeVisible(bool) override {}
    void MenusChanged() override {}
    void StartMiscTimer(int milliseconds) override;
    void ShowPickList(const std::vector<PickEntry>& entries,
                      const std::function<void(size_t)>& choose) override;
    // A script copies with the tree focused.
    FocusedControl ActiveControl() const override { return FocusedControl::Tree; }
    void SetClipboardText(const std::string& text) override;

    // Lets `milliseconds` pass; true when the timer fell due meanwhile (it is then stopped).
    bool Wait(long long milliseconds);

    const std::map<std::string, std::string>& Settings() const { return settings_; }

  private:
    std::optional<std::string> AskPath(const char* kind, const FileDialogRequest& request);
    // The next queued answer; none when the queue is empty or the answer is a cancel.
    std::optional<std::optional<std::string>> TakeAnswer();

    ScriptEvents& events_;
    std::deque<std::optional<std::string>> answers_;
    // Settings stay in the session: a script never changes the user's stored settings.
    std::map<std::string, std::string> settings_;
    long long now_ = 0;       // the session's clock, in milliseconds
    long long timerDue_ = -1; // when the one-shot timer fires; -1 when it is stopped
};

} // namespace zv::cli
