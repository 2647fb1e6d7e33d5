#include "cli/ScriptShell.h"

#include "catalog/KeyedCollection.h"

#include <algorithm>
#include <cstdlib>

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

void ScriptShell::ShowCaption(const std::string& text) {
    events_.Print(ScriptEvents::Event("title").Add("text", text));
}

void ScriptShell::Diagnostic(const std::string& text) {
    events_.Print(ScriptEvents::Event("diagnostic").Add("text", text));
}

void ScriptShell::StartMiscTimer(int milliseconds) {
    timerDue_ = now_ + milliseconds;
}

bool ScriptShell::Wait(long long milliseconds) {
    now_ += std::max(0LL, milliseconds);
    if (timerDue_ < 0 || timerDue_ > now_)
        return false;
    timerDue_ = -1;
    return true;
}

void ScriptShell::SetClipboardText(const std::string& text) {
    events_.Print(ScriptEvents::Event("clipboard").Add("text", text));
}

void ScriptShell::ShowPickList(const std::vector<PickEntry>& entries,
                               const std::function<void(size_t)>& choose) {
    std::vector<std::string> list;
    for (const PickEntry& entry : entries) {
        list.push_back(JsonObject()
                           .Add("key", entry.key)
                           .Add("text", entry.text)
                           .Add("tag", entry.tag)
                           .Text());
    }
    events_.Print(ScriptEvents::Event("picklist").AddRaw("entries", JsonArray(list)));
    // Queued entry numbers are clicks in the list while it is shown; a cancel closes it.
    while (!answers_.empty()) {
        const std::optional<std::string>& answer = answers_.front();
        if (!answer) {
            answers_.pop_front();
            return;
        }
        char* end = nullptr;
        unsigned long index = std::strtoul(answer->c_str(), &end, 10);
        if (answer->empty() || *end != '\0')
            return;
        answers_.pop_front();
        choose(index);
    }
}

void ScriptShell::SaveStartupSetting(const std::string& name, const std::string& value) {
    settings_[name] = value;
}

} // namespace zv::cli
