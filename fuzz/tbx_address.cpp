// Follows an arbitrary address as a link in a page of the open sample catalog, then lets the
// timer open whatever catalog the link asked for.
//
// The window lives for the whole run, as in the viewer. After an input that left any other
// set of catalogs open, the sample alone is opened again; every kReloadEvery inputs it is
// reopened regardless, so that state piled up by links (views, expanded levels, lookup
// results) stays bounded.
#include "fuzz/FuzzSupport.h"
#include "platform/PrivateTempDir.h"
#include "search/SaxLookup.h"
#include "window/MainWindow.h"

#include <exception>

namespace {

constexpr unsigned kReloadEvery = 256;

struct Session {
    zv::PrivateTempDir tempDir;
    zv::fuzz::QuietShell shell;
    zv::fuzz::QuietBrowser browser;
    zv::MainWindow window{shell, browser, tempDir.Path()};

    Session() {
        window.Links().SetSaxLookup(zv::SaxLookupIn(
            tempDir.Path(), [this](const std::string& failure) { shell.Diagnostic(failure); }));
        OpenSample();
    }
    void OpenSample() {
        window.AddFile(SAMPLE_CATALOG, true);
        if (window.Catalogs().Count() != 1)
            throw std::runtime_error("the sample catalog does not open");
    }
    bool OnlySampleOpen() {
        return window.Catalogs().Count() == 1 && window.Catalogs().ExistsByPath(SAMPLE_CATALOG);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Session session;
    static unsigned inputs = 0;
    const std::string address(reinterpret_cast<const char*>(data), size);
    session.window.Links().BeforeNavigate(address, session.browser);
    session.window.Links().tmrMisc_Timer();
    if (!session.OnlySampleOpen() || ++inputs % kReloadEvery == 0)
        session.OpenSample();
    return 0;
}
