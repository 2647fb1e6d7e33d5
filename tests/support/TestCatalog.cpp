/*
 * Gives tests a private folder where catalog container files are written and then loaded into a
 * CExplorerPricelist. Files are built from a control document plus numbered blocks, and loading
 * uses a temp directory nested inside that folder. SimpleControl and SimpleBlocks are meant to be
 * used together: the control names block 1 as compressed data and block 2 as the root stylesheet,
 * and the block list supplies exactly those two. ListTree reports what a folder ends up holding,
 * so tests can check what the code wrote.
 */
#include "support/TestCatalog.h"

#include "platform/Files.h"
#include "platform/PrivateTempDir.h"

#include <algorithm>
#include <filesystem>

namespace zv::test {

const char* const kRootXsl =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:template match=\"/|*\"><R><N OBJECTID=\"{@OBJECTID}\" LABEL=\"root\" CHILD=\"1\"/></R>"
    "</xsl:template></xsl:stylesheet>";

// tempDir_ is built from files_, which works only because files_ is declared first; the directory
// is made here so every Load finds it.
TestCatalogs::TestCatalogs() : tempDir_(files_.Path() + "/temp") {
    MakePrivateDirectory(tempDir_);
}

std::string TestCatalogs::Write(const std::string& name, const std::string& bytes) const {
    std::string path = Dir() + "/" + name;
    WriteNewFile(path, bytes);
    return path;
}

std::string TestCatalogs::Build(const std::string& name, const std::string& control,
                                const std::vector<Block>& blocks, bool compressControl) const {
    return Write(name, ContainerWriter::Build(control, compressControl, blocks));
}

bool TestCatalogs::Load(const std::string& path, std::unique_ptr<CExplorerPricelist>& catalog,
                        unsigned workers) const {
    // Each call makes a fresh catalog, and whatever `catalog` held before is released when it is
    // replaced.
    catalog = std::make_unique<CExplorerPricelist>();
    catalog->SetLoadWorkers(workers);
    return catalog->Load(path, tempDir_);
}

std::string SimpleControl(const std::string& extra) {
    return "<DATAFILE><DATA><CATALOG ID=\"1\" COMPRESSED=\"1\"/></DATA>"
           "<TOC><XSL ID=\"2\" ROOT=\"1\"/></TOC>" +
           extra + "</DATAFILE>";
}

std::vector<Block> SimpleBlocks(const std::string& data) {
    // Block 1 is stored compressed (true) and block 2 plain, matching COMPRESSED="1" on the data
    // and ROOT="1" on the stylesheet in SimpleControl.
    return {{1, data, true}, {2, kRootXsl, false}};
}

std::vector<std::string> ListTree(const std::string& dir) {
    std::vector<std::string> names;
    // Errors go to ec instead of throwing; on a missing folder the iterator starts at its end, so
    // the result is an empty list.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::string name = std::filesystem::relative(it->path(), dir).string();
        if (name != ".lock") // the private directory's own lock, not written by the code tested
            names.push_back(name);
    }
    // Sorted so tests can compare against a fixed list whatever order the traversal took.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace zv::test
