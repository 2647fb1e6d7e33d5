// Looks up a record in arbitrary bytes taken as a catalog's side data: once as the plain XML
// file in the viewer's chunks, once as the compressed ".tbr" file, inflated as a stream and
// parsed in small chunks (1 to 64 bytes, from the first byte) so that text runs split across
// chunks. The tag and the text are those of the sample's stock list.
#include "catalog/CExplorerPricelist.h"
#include "fuzz/FuzzSupport.h"
#include "platform/PrivateTempDir.h"
#include "search/SaxLookup.h"

#include <cstdio>
#include <stdexcept>

namespace {

struct Fixture {
    zv::PrivateTempDir tempDir;
    zv::CExplorerPricelist catalog;

    Fixture() {
        if (!catalog.Load(SAMPLE_CATALOG, tempDir.Path()))
            throw std::runtime_error("the sample catalog does not open");
    }
};

const char* const kTag = "STOCK";
const char* const kText = "7045Z-M3X8";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fixture;
    const std::string dir = fixture.tempDir.Path();

    const std::string plain = dir + "/side.xml";
    zv::fuzz::WriteInput(plain, data, size);
    zv::SaxLookup(fixture.catalog, plain, kTag, kText, dir);

    // Only the .tbr exists under this name, so the lookup inflates it.
    const std::string packed = dir + "/packed.tbr";
    zv::fuzz::WriteInput(packed, data, size);
    const size_t chunk = size > 0 ? 1 + data[0] % 64 : 1;
    zv::SaxLookup(fixture.catalog, dir + "/packed.xml", kTag, kText, dir, chunk);
    std::remove(packed.c_str());
    return 0;
}
