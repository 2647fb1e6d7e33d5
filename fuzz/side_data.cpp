// Looks up a record in arbitrary bytes taken as a catalog's side data: once as the plain XML
// file in the viewer's chunks, once as the compressed ".tbr" file, inflated as a stream and
// parsed in small chunks (1 to 64 bytes, from the first byte) so that text runs split across
// chunks. The tag and the text are those of the sample's stock list.
#include "catalog/CExplorerPricelist.h"
#include "fuzz/FuzzSupport.h"
#include "platform/PrivateTempDir.h"
#include "search/SaxLookup.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace {

// The side data lies beside the catalog, in the catalog's own folder (the lookup reads nothing
// else; the program's run directories least of all): a copy of the sample in a folder of the
// fuzzer's own.
struct Fixture {
    zv::PrivateTempDir tempDir;
    std::string folder;
    zv::CExplorerPricelist catalog;

    Fixture() {
        char name[] = "/tmp/zv-fuzz-side-XXXXXX";
        if (::mkdtemp(name) == nullptr)
            throw std::runtime_error("no folder for the side data");
        folder = name;
        const std::string copy = folder + "/fasteners.tbe";
        std::filesystem::copy_file(SAMPLE_CATALOG, copy);
        if (!catalog.Load(copy, tempDir.Path()))
            throw std::runtime_error("the sample catalog does not open");
    }
    ~Fixture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

const char* const kTag = "STOCK";
const char* const kText = "7045Z-M3X8";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fixture;
    const std::string dir = fixture.folder;
    const std::string run = fixture.tempDir.Path();

    const std::string plain = dir + "/side.xml";
    zv::fuzz::WriteInput(plain, data, size);
    zv::SaxLookup(fixture.catalog, plain, kTag, kText, run);

    // Only the .tbr exists under this name, so the lookup inflates it.
    const std::string packed = dir + "/packed.tbr";
    zv::fuzz::WriteInput(packed, data, size);
    const size_t chunk = size > 0 ? 1 + data[0] % 64 : 1;
    zv::SaxLookup(fixture.catalog, dir + "/packed.xml", kTag, kText, run, chunk);
    std::remove(packed.c_str());
    return 0;
}
