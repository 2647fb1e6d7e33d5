// What the fuzz targets share: a screen and a browser pane that do nothing, and writing an
// input to a file.
#pragma once

#include "view/Browser.h"
#include "window/Shell.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zv::fuzz {

// A person who cancels every file dialog unless told a path, and takes the default button of
// every message box.
class QuietShell : public Shell {
  public:
    std::optional<std::string> openAnswer;

    MessageAnswer ShowMessage(const std::string&, MessageButtons buttons, MessageIcon,
                              const std::string&) override {
        return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }
    std::optional<std::string> AskOpenPath(const FileDialogRequest&) override { return openAnswer; }
    std::optional<std::string> AskSavePath(const FileDialogRequest&) override {
        return std::nullopt;
    }
    void SetBusy(bool) override {}
    void ShowStatus(const std::string&) override {}
    void ShowCaption(const std::string&) override {}
    void Diagnostic(const std::string&) override {}
    void ProcessEvents() override {}
    void SaveStartupSetting(const std::string&, const std::string&) override {}
    void SetTreeVisible(bool) override {}
    void MenusChanged() override {}
    void StartMiscTimer(int) override {}
    void ShowPickList(const std::vector<PickEntry>&, const std::function<void(size_t)>&) override {}
    FocusedControl ActiveControl() const override { return FocusedControl::Other; }
    void SetClipboardText(const std::string&) override {}
};

class QuietBrowser : public Browser {
  public:
    void Write(const std::string&, CExplorerPricelist*) override {}
    void Navigate(const std::string&, CExplorerPricelist*) override {}
    void NavigateDefault() override {}
    bool Loading() const override { return false; }
    void RunScript(const std::string&) override {}
    std::vector<std::string> MetaElements() const override { return {}; }
    std::string Title() const override { return {}; }
    void CallTbxOpen(const std::string&) override {}
    void Print(const std::string&, const std::string&) override {}
    void CopySelection() override {}
};

// Replaces the file at `path` with the input's bytes.
inline void WriteInput(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

} // namespace zv::fuzz
