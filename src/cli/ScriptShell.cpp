#include "cli/ScriptShell.h"

#include "catalog/KeyedCollection.h"

namespace zv::cli {
namespace {

const char* IconName(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information:
        return "information";
    case MessageIcon::Exclamation:
        return "exclamation";
    case MessageIcon::Critical:
        return "critical";
    case MessageIcon::Question:
        return "question";
    }
    return "information";
}

} // namespace

std::optional<std::optional<std::string>> ScriptShell::TakeAnswer() {
    if (answers_.empty())
        return std::nullopt;
    std::optional<std::string> answer = answers_.front();
    answers_.pop_front();
    return answer;
}

MessageAnswer ScriptShell::ShowMessage(const std::string& text, MessageButtons buttons,
                                       MessageIcon icon, const std::string& title) {
    events_.Print(ScriptEvents::Event("message")
                      .Add("title", title)
                      .Add("text", text)
                      .Add("icon", IconName(icon)));
    std::optional<std::optional<std::string>> answer = TakeAnswer();
    if (buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    if (answer && *answer && FoldKey(**answer) == "yes")
        return MessageAnswer::Yes;
    return MessageAnswer::No;
}

std::optional<std::string> ScriptShell::AskPath(const char* kind,
                                                const FileDialogRequest& request) {
    events_.Print(ScriptEvents::Event("dialog")
                      .Add("kind", kind)
                      .Add("title", request.title)
                      .Add("filter", request.filter));
    std::optional<std::optional<std::string>> answer = TakeAnswer();
    if (!answer)
        return std::nullopt;
    return *answer;
}

std::optional<std::string> ScriptShell::AskOpenPath(const FileDialogRequest& request) {
    return AskPath("open", request);
}

std::optional<std::string> ScriptShell::AskSavePath(const FileDialogRequest& request) {
    return AskPath("save", request);
}

void ScriptShell::ShowStatus(const std::string& text) {
    events_.Print(ScriptEvents::Event("status").Add("text", text));
}

void ScriptShell::SaveStartupSetting(const std::string& name, const std::string& value) {
    settings_[name] = value;
}

} // namespace zv::cli
