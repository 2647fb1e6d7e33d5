// User data: showing it through a user-data view, opening and saving parts of it; printing.
#include "window/UserDataAndPrinting.h"

#include "window/MainWindow.h"

#include "catalog/IsTrue.h"
#include "catalog/KeyedCollection.h"
#include "platform/Files.h"
#include "platform/RandomAccessFile.h"
#include "platform/Text.h"

namespace zv {
namespace {

constexpr int kUserWidth = 640;
constexpr int kUserHeight = 480;
// A user-data file is a part of a page's data; anything larger is not read into memory.
constexpr int64_t kMaxUserDataFile = 64 * 1024 * 1024;

} // namespace

std::string UserDataAndPrinting::UserDataFilter(const std::string& name) {
    return (name.empty() ? std::string("User Data") : name) + " (*.xml)|*.xml|All Files (*.*)|*.*";
}

void UserDataAndPrinting::DisplayUser(CExplorerPricelist& catalog, const CView& view,
                                      const std::string& paramText) {
    if (userWindow_ == nullptr || view.StyleSheets().empty())
        return;
    std::string html;
    try {
        html = window_.Display().RunTransform(catalog.UserData().DocumentElement(),
                                              *view.StyleSheets().front(), {});
    } catch (const std::exception& e) {
        context_.Diagnose("showing the user data in " + view.Name(), e);
        return;
    }
    int width = kUserWidth;
    int height = kUserHeight;
    bool show = true;
    if (!paramText.empty()) {
        for (const std::string& entry : SplitText(paramText, "&")) {
            std::vector<std::string> parts = SplitText(entry, "=");
            const std::string name = UpperAscii(parts[0]);
            // Sizes that are not numbers, or not sensible, are left as they were.
            const double value = parts.size() > 1 ? NumericValue(parts[1]).value_or(0.0) : 0.0;
            const bool size = value >= 1 && value <= 100000;
            if (name == "HEIGHT" && size)
                height = static_cast<int>(value);
            else if (name == "WIDTH" && size)
                width = static_cast<int>(value);
            else if (name == "RESET")
                show = false;
        }
    }
    if (!show)
        return;
    Browser* pane = nullptr;
    {
        WindowContext::NestedLoop loop(context_); // the window's first use waits for its blank page
        pane = &userWindow_->Pane();
    }
    const std::string caption = pane->Title();
    window_.Display().WriteBrowser(*pane, catalog, html);
    userWindow_->Show(width, height, caption);
}

void UserDataAndPrinting::OpenUserData(CExplorerPricelist& catalog, Browser& browser) {
    FileDialogRequest request;
    request.title = "Open User Data";
    request.filter = UserDataFilter(catalog.OpenFilter());
    std::optional<std::string> path;
    {
        WindowContext::NestedLoop loop(context_);
        path = context_.shell.AskOpenPath(request);
    }
    if (!path)
        return;
    try {
        RandomAccessFile file(*path);
        if (file.Size() > kMaxUserDataFile)
            return;
        auto document = NewParser();
        // Text that is not XML gives an empty document, handed over all the same.
        document->LoadXml(file.ReadAt(0, file.Size()));
        std::string xml = document->Empty() ? "" : document->Xml();
        // The serialiser ends the document with a line break the file did not have.
        if (!xml.empty() && xml.back() == '\n')
            xml.pop_back();
        browser.CallTbxOpen(xml);
    } catch (const std::exception& e) {
        context_.Diagnose("opening the user data " + *path, e);
    }
}

void UserDataAndPrinting::SaveUserData(CExplorerPricelist& catalog, const std::string& name) {
    FileDialogRequest request;
    request.title = "Save User Data";
    request.filter = UserDataFilter(catalog.SaveFilter());
    std::optional<std::string> path;
    {
        WindowContext::NestedLoop loop(context_);
        path = context_.shell.AskSavePath(request);
    }
    if (!path)
        return;
    xmlNodePtr element = nullptr;
    try {
        element = catalog.UserData().SelectSingleNode("USER/" + name);
    } catch (const std::exception& e) {
        // A name that is no element name selects nothing: the file is left empty.
        context_.Diagnose("selecting the user data " + name, e);
    }
    try {
        WriteFileAtomically(*path, element != nullptr ? NodeXml(element) : "");
    } catch (const std::exception& e) {
        context_.Diagnose("saving the user data to " + *path, e);
    }
}

void UserDataAndPrinting::IPrint(Browser& browser) {
    TreeNode* selected = context_.tree.Selected();
    const std::string text = selected != nullptr ? selected->Text() : kWindowTitle;
    WindowContext::NestedLoop loop(context_); // the print dialog
    browser.Print(text, text);
}

} // namespace zv
