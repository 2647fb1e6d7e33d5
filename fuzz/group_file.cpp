// Reads arbitrary bytes as a group file, then opens it as the window does, which opens each
// catalog it lists.
#include "fuzz/FuzzSupport.h"
#include "group/GroupFile.h"
#include "platform/PrivateTempDir.h"
#include "window/MainWindow.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zv::PrivateTempDir tempDir;
    static zv::fuzz::QuietShell shell;
    static zv::fuzz::QuietBrowser browser;
    static zv::MainWindow window(shell, browser, tempDir.Path());

    const std::string path = tempDir.Path() + "/input.tbg";
    zv::fuzz::WriteInput(path, data, size);
    try {
        zv::ReadGroupFile(path);
    } catch (const std::exception&) {
        // An unreadable file is reported by the caller.
    }
    // Clearing first leaves only what this input opened.
    window.AddFile(path, true);
    return 0;
}
