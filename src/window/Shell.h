#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zv {

enum class MessageIcon { Information, Exclamation, Critical, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };
// The control that has the keyboard focus, as far as Copy is concerned.
enum class FocusedControl { Tree, Detail, Other };

// What a file dialog is asked to show. The filter is "Description|patterns" pairs joined
// by "|".
struct FileDialogRequest {
    std::string title;
    std::string filter;
    std::string fileName;
    std::string initialDir;
};

// One entry of the pick list: the node key of a matched object, its label, its catalog's key.
struct PickEntry {
    std::string key;
    std::string text;
    std::string tag;
};

// Everything the main window's logic needs from a screen and a person. The Qt window and the
// headless session both implement it.
class Shell {
  public:
    virtual ~Shell() = default;

    virtual MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons,
                                      MessageIcon icon, const std::string& title) = 0;
    // The chosen path, or none when the person cancels.
    virtual std::optional<std::string> AskOpenPath(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> AskSavePath(const FileDialogRequest& request) = 0;
    // The hourglass pointer on or off.
    virtual void SetBusy(bool busy) = 0;
    // The status bar's single text.
    virtual void ShowStatus(const std::string& text) = 0;
    // The window's title: what is shown, e.g. "Hex nut - ORX Zavizedu".
    virtual void ShowCaption(const std::string& text) = 0;
    // Something failed that the person is not told of (the program goes on as the behaviour
    // asks): a trace for whoever looks into it.
    virtual void Diagnostic(const std::string& text) = 0;
    // Lets pending window events run once.
    virtual void ProcessEvents() = 0;
    // Stores one value of the "Startup" settings.
    virtual void SaveStartupSetting(const std::string& name, const std::string& value) = 0;
    // The tree pane shown or hidden.
    virtual void SetTreeVisible(bool visible) = 0;
    // The enabled states or the View menu changed; read them from the main window.
    virtual void MenusChanged() = 0;
    // Starts the one-shot timer that calls MainWindow::tmrMisc_Timer after `milliseconds`.
    virtual void StartMiscTimer(int milliseconds) = 0;
    // Shows the pick list over the main window; `choose` is called with the position of each
    // entry the person clicks, while the list stays open.
    virtual void ShowPickList(const std::vector<PickEntry>& entries,
                              const std::function<void(size_t)>& choose) = 0;
    virtual FocusedControl ActiveControl() const = 0;
    // Puts plain text on the clipboard, replacing what it held.
    virtual void SetClipboardText(const std::string& text) = 0;
    // Runs work that reads the open catalogs and may take long (a transformation), and returns
    // when it is done, rethrowing what it threw. A screen keeps painting meanwhile and offers
    // to stop it (see StopRequests in platform/WorkBudget.h); no input reaches the window.
    virtual void RunBlocking(const std::function<void()>& work) { work(); }
};

} // namespace zv
