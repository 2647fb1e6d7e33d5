/*
 * Stands in for the viewer's dialogs, status line, title, timer, clipboard and startup settings.
 * Each is printed as a JSON event, and replies come from a queue of answers; an entry without text
 * makes a file dialog return no path and closes a pick list. Messages and file dialogs each take
 * at most one queued reply. The timer runs on a virtual clock that only Wait moves forward.
 */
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

// The outer none means the queue is empty; the inner none is a queued entry without text.
std::optional<std::optional<std::string>> ScriptShell::TakeAnswer() {
    if (answers_.empty())
        return std::nullopt;
    std::optional<std::string> answer = answers_.front();
    answers_.pop_front();
    return answer;
}

MessageAnswer ScriptShell::ShowMessage(const std::string& text, MessageButtons buttons,
                                       MessageIcon icon, const std::string& title) {
    events_.Print(
        {{"event", "message"}, {"title", title}, {"text", text}, {"icon", IconName(icon)}});
    // A reply is taken even for an OK-only message, so such a message consumes a queued answer.
    // Only an answer equal to "yes" after FoldKey gives Yes; an empty queue, an entry without text
    // or any other text gives No.
    std::optional<std::optional<std::string>> answer = TakeAnswer();
    if (buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    if (answer && *answer && FoldKey(**answer) == "yes")
        return MessageAnswer::Yes;
    return MessageAnswer::No;
}

std::optional<std::string> ScriptShell::AskPath(const char* kind,
                                                const FileDialogRequest& request) {
    events_.Print({{"event", "dialog"},
                   {"kind", kind},
                   {"title", request.title},
                   {"filter", request.filter}});
    // An empty queue and a queued entry without text both give no path.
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
    events_.Print({{"event", "status"}, {"text", text}});
}

void ScriptShell::ShowCaption(const std::string& text) {
    events_.Print({{"event", "title"}, {"text", text}});
}

void ScriptShell::Diagnostic(const std::string& text) {
    events_.Print({{"event", "diagnostic"}, {"text", text}});
}

void ScriptShell::StartMiscTimer(int milliseconds) {
    // The due time is on the virtual clock; starting again replaces any earlier due time.
    timerDue_ = now_ + milliseconds;
}

bool ScriptShell::Wait(long long milliseconds) {
    // Negative waits count as zero. With the timer due at 500, a wait of 300 returns false, then a
    // wait of 200 returns true and clears it to -1, which marks no timer pending.
    now_ += std::max(0LL, milliseconds);
    if (timerDue_ < 0 || timerDue_ > now_)
        return false;
    timerDue_ = -1;
    return true;
}

void ScriptShell::SetClipboardText(const std::string& text) {
    events_.Print({{"event", "clipboard"}, {"text", text}});
}

void ScriptShell::ShowPickList(const std::vector<PickEntry>& entries,
                               const std::function<void(size_t)>& choose) {
    Json list = Json::array();
    for (const PickEntry& entry : entries)
        list.push_back({{"key", entry.key}, {"text", entry.text}, {"tag", entry.tag}});
    events_.Print({{"event", "picklist"}, {"entries", list}});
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
    // Settings are kept only in this map; a later value for the same name replaces the earlier
    // one.
    settings_[name] = value;
}

} // namespace zv::cli
