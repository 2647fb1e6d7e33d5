// Opening the catalogs a group file names; saving the open catalogs as a group file.
#include "window/GroupFiles.h"

#include "window/MainWindow.h"

#include "catalog/KeyedCollection.h"
#include "group/GroupFile.h"
#include "platform/CodePage.h"
#include "platform/Files.h"

#include <algorithm>

namespace zv {
namespace {

// A group file names at most this many catalogs; the rest are not opened.
constexpr size_t kMaxGroupEntries = 1000;
// The names a group's summary message lists.
constexpr size_t kListedProblems = 5;

} // namespace

// Opens at most kMaxGroupEntries paths, in order. problems_ points at a local list only while the
// loop runs, so CollectProblem gathers this group's failures and returns false once it ends.
// Example: 1,200 paths give count 1000, and the last 200 are never tried.
void GroupFiles::AddGroupCatalogs(const std::vector<std::string>& paths) {
    const size_t count = std::min(paths.size(), kMaxGroupEntries);
    std::vector<std::string> problems;
    problems_ = &problems;
    try {
        for (size_t index = 0; index < count; ++index)
            window_.AddPricelistFile(paths[index]);
    } catch (...) {
        // Cleared before rethrowing, so problems_ never points at the local vector after this
        // frame unwinds.
        problems_ = nullptr;
        throw;
    }
    problems_ = nullptr;
    // With no failures and nothing cut off, no message is shown.
    if (problems.empty() && count == paths.size())
        return;
    // One message for the whole group, however many of its catalogs failed.
    std::string text;
    if (!problems.empty()) {
        // Example: 3 failures out of 40 give "3 of 40 catalogs could not be opened:", followed by
        // the three paths, one per line.
        text = std::to_string(problems.size()) + " of " + std::to_string(count) +
               " catalogs could not be opened:";
        // Lists at most kListedProblems paths. With 8 failures the first 5 are listed, and a final
        // "..." line stands for the other 3.
        for (size_t index = 0; index < problems.size() && index < kListedProblems; ++index)
            text += kCrLf + problems[index];
        if (problems.size() > kListedProblems)
            text += std::string(kCrLf) + "...";
    }
    if (count < paths.size()) {
        // When both parts are present, a blank line separates the truncation note from the failure
        // list.
        if (!text.empty())
            text += std::string(kCrLf) + kCrLf;
        text += "The group names " + std::to_string(paths.size()) + " catalogs; only the first " +
                std::to_string(count) + " were opened.";
    }
    context_.ShowMessage(text, MessageIcon::Exclamation);
}

// Returns false when no group is opening, so the caller shows its own message. A path reported
// twice is kept twice.
bool GroupFiles::CollectProblem(const std::string& path) {
    if (problems_ == nullptr)
        return false;
    problems_->push_back(path);
    return true;
}

void GroupFiles::SaveGroup() {
    // A group that already has a file name is rewritten in place; otherwise the person is asked
    // for a path first.
    if (context_.catalogs.GroupNamed())
        WriteGroupFile();
    else
        SaveGroupAs();
}

std::string GroupFiles::AskGroupSavePath() {
    FileDialogRequest request;
    request.title = "Save File As";
    request.initialDir = context_.catalogs.GroupDir();
    request.fileName = context_.catalogs.GroupFileName();
    request.filter = std::string(kGroupFileMarker) + " (*.tbg)|*.tbg";
    // The guard makes InNestedLoop true while the dialog is up. Events still queued are processed
    // before the guard ends, so they see it too.
    WindowContext::NestedLoop loop(context_);
    std::optional<std::string> path = context_.shell.AskSavePath(request);
    context_.shell.ProcessEvents();
    // A cancelled dialog gives an empty string, which SaveGroupAs takes as nothing to do.
    return path.value_or("");
}

void GroupFiles::SaveGroupAs() {
    std::string path = AskGroupSavePath();
    if (path.empty())
        return;
    // The extension check ignores case and needs at least three characters. "Shop.TBG" stays as it
    // is, while "shop" or "shop.txt" gets ".tbg" appended.
    if (path.size() < 3 || FoldKey(path.substr(path.size() - 3)) != "tbg")
        path += ".tbg";
    // The question is asked only for an existing file. Any answer but Yes leaves the group's path
    // unchanged and writes nothing.
    if (FileExists(path)) {
        WindowContext::NestedLoop loop(context_);
        MessageAnswer answer = context_.shell.ShowMessage(
            path + kCrLf + "This file already exists." + kCrLf + kCrLf + "Replace existing file?",
            MessageButtons::YesNo, MessageIcon::Question, "Save Tabulon Group File");
        if (answer != MessageAnswer::Yes)
            return;
    }
    // The path is set before writing, so the group keeps the new path even when the write fails.
    context_.catalogs.SetGroupFilePath(path);
    WriteGroupFile();
}

bool GroupFiles::WriteGroupFile() {
    // The first line is the marker, "=", and the catalog count; then comes one path per line, each
    // ended by kCrLf. Two catalogs give "marker=2" and then two path lines.
    std::string text =
        std::string(kGroupFileMarker) + "=" + std::to_string(context_.catalogs.Count());
    for (const auto& entry : context_.catalogs)
        text += kCrLf + entry.second->Path();
    text += kCrLf;
    try {
        std::string bytes;
        // The text is converted from UTF-8 to the default ANSI code page. A path that cannot be
        // converted stops the save and produces the message below.
        if (!AnsiCodePage::Default().FromUtf8(text, bytes))
            throw std::runtime_error("A catalog path has characters the group file cannot hold.");
        // Written beside the old file and renamed over it: a failure leaves the old group whole.
        WriteFileAtomically(context_.catalogs.GroupFilePath(), bytes);
        return true;
    } catch (const std::exception& e) {
        context_.ShowMessage("Couldn't save group file " + context_.catalogs.GroupFileName() + "." +
                                 kCrLf + e.what(),
                             MessageIcon::Information);
        return false;
    }
}

} // namespace zv
