// Opens arbitrary bytes as a user-data file through the window's Open link: the person picks
// the file, the window reads and parses it and hands it to the page.
#include "catalog/CExplorerPricelist.h"
#include "fuzz/FuzzSupport.h"
#include "platform/PrivateTempDir.h"
#include "window/MainWindow.h"

#include <stdexcept>

namespace {

struct Fixture {
    zv::PrivateTempDir tempDir;
    zv::fuzz::QuietShell shell;
    zv::fuzz::QuietBrowser browser;
    zv::MainWindow window{shell, browser, tempDir.Path()};
    zv::CExplorerPricelist catalog;

    Fixture() {
        if (!catalog.Load(SAMPLE_CATALOG, tempDir.Path()))
            throw std::runtime_error("the sample catalog does not open");
        shell.openAnswer = tempDir.Path() + "/user.xml";
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fixture;
    zv::fuzz::WriteInput(*fixture.shell.openAnswer, data, size);
    fixture.window.UserData().OpenUserData(fixture.catalog, fixture.browser);
    return 0;
}
