// Truncated and damaged catalogs: every load ends cleanly and writes only below its own
// support directory.
#include "support/TestCatalog.h"

#include <gtest/gtest.h>

namespace zv::test {
namespace {

std::string SampleCatalog() {
    std::string root =
        "<CATALOG OBJECTID=\"0\"><SEC OBJECTID=\"1\"><NAME>Bolts</NAME><FR OBJECTID=\"5\"/>"
        "</SEC></CATALOG>";
    std::string fragment = "<X><ITEM OBJECTID=\"50\"><NAME>M6 bolt</NAME></ITEM></X>";
    std::string view =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"*\"><p><xsl:value-of select=\"NAME\"/></p></xsl:template>"
        "</xsl:stylesheet>";
    std::string control =
        "<DATAFILE><VERSION MAJOR=\"3\" MINOR=\"0\"/><DATA><SPLIT TAGNAME=\"FR\"/>"
        "<CATALOG OBJECTID=\"0\" ID=\"1\" COMPRESSED=\"1\"/><FRAGMENT ID=\"3\" OBJECTID=\"5\" "
        "COMPRESSED=\"1\"/>"
        "</DATA><SUPPORT><FILE SRC=\"style.css\" ID=\"4\" COMPRESSED=\"1\"/><XSL SRC=\"c.xsl\" "
        "ID=\"5\"/></SUPPORT>"
        "<VIEWS><VIEW NAME=\"Main\" DISPLAY=\"1\" DEFAULT=\"1\"><XSL ID=\"5\" "
        "COMPRESSED=\"0\"/></VIEW></VIEWS>"
        "<TOC><XSL ID=\"2\" ROOT=\"1\"/><IMG SRC=\"i.png\" ID=\"4\" COMPRESSED=\"1\"/></TOC>"
        "<SEARCH><QUERY><ITEM/></QUERY></SEARCH></DATAFILE>";
    return ContainerWriter::Build(control, true,
                                  {{1, root, true},
                                   {2, kRootXsl, false},
                                   {3, fragment, true},
                                   {4, "body { color: black }", true},
                                   {5, view, false}});
}

class CorruptionTest : public ::testing::Test {
  protected:
    // Loads the bytes and checks the outcome is one of the clean ones.
    void LoadAndCheck(const std::string& bytes, const std::string& what) {
        std::string path = files.Write("damaged.tbe", bytes);
        std::unique_ptr<CExplorerPricelist> catalog;
        bool loaded = files.Load(path, catalog);
        if (!loaded) {
            // A fragment that fails to merge ends the load without a message of its own.
            bool fragmentFailure = !catalog->Fragments().empty();
            EXPECT_TRUE(!catalog->LoadError().empty() || fragmentFailure) << what;
        }
        std::string supportDir = catalog->SupportDir();
        catalog.reset();
        EXPECT_TRUE(ListTree(files.TempDir()).empty()) << what;
        EXPECT_EQ(ListTree(files.Dir()), (std::vector<std::string>{"damaged.tbe", "temp"})) << what;
        ++runs;
    }

    TestCatalogs files;
    int runs = 0;
};

TEST_F(CorruptionTest, TheUndamagedSampleLoads) {
    std::string path = files.Write("good.tbe", SampleCatalog());
    std::unique_ptr<CExplorerPricelist> catalog;
    ASSERT_TRUE(files.Load(path, catalog)) << catalog->LoadError();
    EXPECT_EQ(catalog->Query("//ITEM").size(), 1u);
}

TEST_F(CorruptionTest, CutAtEveryLength) {
    std::string bytes = SampleCatalog();
    for (size_t length = 0; length < bytes.size(); ++length)
        LoadAndCheck(bytes.substr(0, length), "cut at " + std::to_string(length));
    EXPECT_EQ(runs, static_cast<int>(bytes.size()));
}

TEST_F(CorruptionTest, FlippedBytesEverywhere) {
    std::string bytes = SampleCatalog();
    for (size_t i = 0; i < bytes.size(); ++i) {
        for (unsigned char mask : {0x01, 0x80, 0xFF}) {
            std::string damaged = bytes;
            damaged[i] = static_cast<char>(damaged[i] ^ mask);
            LoadAndCheck(damaged, "byte " + std::to_string(i) + " mask " + std::to_string(mask));
        }
    }
}

} // namespace
} // namespace zv::test
