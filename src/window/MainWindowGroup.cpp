// Saving the open catalogs as a group file.
#include "window/MainWindow.h"

#include "catalog/KeyedCollection.h"
#include "group/GroupFile.h"
#include "platform/CodePage.h"
#include "platform/Files.h"

namespace zv {
namespace {

const char* const kCrLf = "\r\n";

} // namespace

// A group that already has a file name is written in place; otherwise the user is asked for a path
// first.
void MainWindow::SaveGroup() {
    if (catalogs_.GroupNamed())
        WriteGroupFile();
    else
        SaveGroupAs();
}

// Returns an empty string when the dialog is cancelled; a NestedLoop is held while the dialog is
// up.
std::string MainWindow::AskGroupSavePath() {
    FileDialogRequest request;
    request.title = "Save File As";
    request.initialDir = catalogs_.GroupDir();
    request.fileName = catalogs_.GroupFileName();
    request.filter = std::string(kGroupFileMarker) + " (*.tbg)|*.tbg";
    NestedLoop loop(*this);
    std::optional<std::string> path = shell_.AskSavePath(request);
    shell_.ProcessEvents();
    return path.value_or("");
}

void MainWindow::SaveGroupAs() {
    std::string path = AskGroupSavePath();
    if (path.empty())
        return;
    // The extension check ignores case: "a.TBG" is kept as it is, "a.txt" becomes "a.txt.tbg", and
    // a path shorter than three characters always gets the suffix.
    if (path.size() < 3 || FoldKey(path.substr(path.size() - 3)) != "tbg")
        path += ".tbg";
    // Any answer other than Yes leaves the group's path as it was and writes nothing.
    if (FileExists(path)) {
        NestedLoop loop(*this);
        MessageAnswer answer = shell_.ShowMessage(
            path + kCrLf + "This file already exists." + kCrLf + kCrLf + "Replace existing file?",
            MessageButtons::YesNo, MessageIcon::Question, "Save Tabulon Group File");
        if (answer != MessageAnswer::Yes)
            return;
    }
    // The path is set before writing, so WriteGroupFile and its error message use the new name; it
    // stays set even if the write fails.
    catalogs_.SetGroupFilePath(path);
    WriteGroupFile();
}

bool MainWindow::WriteGroupFile() {
    // The layout is the marker, "=", the catalog count, then one catalog path per line, each
    // ending in CRLF; two catalogs give "<marker>=2\r\n<path1>\r\n<path2>\r\n".
    std::string text = std::string(kGroupFileMarker) + "=" + std::to_string(catalogs_.Count());
    for (const auto& entry : catalogs_)
        text += kCrLf + entry.second->Path();
    text += kCrLf;
    try {
        std::string bytes;
        // The text is turned into the default ANSI code page; a path that code page cannot
        // represent stops the save with a message.
        if (!AnsiCodePage::Default().FromUtf8(text, bytes))
            throw std::runtime_error("A catalog path has characters the group file cannot hold.");
        // Written beside the old file and renamed over it: a failure leaves the old group whole.
        WriteFileAtomically(catalogs_.GroupFilePath(), bytes);
        // True only when the file was written; a failure is reported to the user and gives false.
        return true;
    } catch (const std::exception& e) {
        ShowMessage("Couldn't save group file " + catalogs_.GroupFileName() + "." + kCrLf +
                        e.what(),
                    MessageIcon::Information);
        return false;
    }
}

} // namespace zv
