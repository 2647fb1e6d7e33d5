// Support files, views, tree stylesheets and images, and the support directory.
#include "support/TestCatalog.h"

#include "platform/Files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zv::test {
namespace {

// The minimal data document: root id 0 with a NAME child that the view prints.
const std::string kData = "<CATALOG OBJECTID=\"0\"><NAME>Root</NAME></CATALOG>";
const std::string kView =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"html\"/><xsl:template match=\"*\"><p><xsl:value-of select=\"NAME\"/></p>"
    "</xsl:template></xsl:stylesheet>";

class SupportsViewsTest : public ::testing::Test {
  protected:
    // Appends extra blocks to the simple data blocks, wraps the extra control XML through
    // SimpleControl, and loads a fresh file each time. The tests read LoadError after a failed
    // load, so the catalog pointer is set even then.
    bool LoadWith(const std::string& extra, std::vector<Block> more) {
        std::vector<Block> blocks = SimpleBlocks(kData);
        blocks.insert(blocks.end(), more.begin(), more.end());
        std::string path =
            files.Build("c" + std::to_string(counter++) + ".tbe", SimpleControl(extra), blocks);
        return files.Load(path, catalog);
    }

    TestCatalogs files;
    std::unique_ptr<CExplorerPricelist> catalog;
    int counter = 0;
};

// Support keys compare without regard to case. "logo.PNG" duplicates "Logo.png", so the first
// entry stays with its FILE type and spelling, and one message names the later spelling. The other
// duplicate ID values do not clash. An XSL block that is not XML gets a null stylesheet and adds
// no message. Unknown elements such as OTHER are kept under their own tag name.
TEST_F(SupportsViewsTest, DuplicateSupportKeysGiveOneEntryAndOneMessage) {
    ASSERT_TRUE(LoadWith(
        "<SUPPORT><FILE SRC=\"Logo.png\" ID=\"3\"/><XSL SRC=\"logo.PNG\" ID=\"4\"/>"
        "<XSL SRC=\"s.xsl\" ID=\"4\"/><XSL SRC=\"bad.xsl\" ID=\"3\"/><OTHER SRC=\"o\"/></SUPPORT>",
        {{3, "png bytes", false}, {4, kView, false}}));
    EXPECT_EQ(catalog->LoadError(), "Duplicate support item 'logo.PNG'");
    EXPECT_EQ(catalog->Supports().Count(), 4u);
    const CSupport* logo = catalog->Supports().Find("LOGO.png");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->TypeName(), "FILE");
    EXPECT_EQ(logo->FullPath(), catalog->SupportDir() + "/Logo.png");
    EXPECT_EQ(ReadWholeFile(logo->FullPath()), "png bytes");
    EXPECT_NE(catalog->Supports().Find("s.xsl")->XSL(), nullptr);
    EXPECT_EQ(catalog->Supports().Find("bad.xsl")->XSL(), nullptr); // not XML: no message
    EXPECT_EQ(catalog->Supports().Find("o")->TypeName(), "OTHER");
}

TEST_F(SupportsViewsTest, ABlockNamedAgainIsLinkedOnlyWhileItsFirstFileStands) {
    // "a" is replaced by another block after "b" was linked to it: "c" must not be linked to
    // the new "a", and "b" keeps the bytes it had.
    ASSERT_TRUE(LoadWith("<SUPPORT><FILE SRC=\"a\" ID=\"3\"/><FILE SRC=\"b\" ID=\"3\"/>"
                         "<FILE SRC=\"A\" ID=\"4\" COMPRESSED=\"1\"/><FILE SRC=\"a\" ID=\"4\" "
                         "COMPRESSED=\"1\"/><FILE SRC=\"c\" ID=\"3\"/><FILE SRC=\"d\" "
                         "ID=\"4\" COMPRESSED=\"1\"/></SUPPORT>",
                         {{3, "three", false}, {4, "four", true}}));
    // Traced: b takes a's block-3 bytes. The uppercase A, written from decompressed block 4, is
    // the same file as a. So c gets its own copy of "three", while d is the same file as A.
    const std::string dir = catalog->SupportDir() + "/";
    EXPECT_EQ(ReadWholeFile(dir + "a"), "four");
    EXPECT_EQ(ReadWholeFile(dir + "b"), "three");
    EXPECT_EQ(ReadWholeFile(dir + "c"), "three");
    EXPECT_EQ(ReadWholeFile(dir + "d"), "four");
    EXPECT_TRUE(std::filesystem::equivalent(dir + "A", dir + "a"));
    EXPECT_TRUE(std::filesystem::equivalent(dir + "A", dir + "d"));
}

// All 256 byte values must survive, both from a stored block and from a compressed one. COMPRESSED
// accepts "true" as well as "1". A TOC IMG is written into the support directory and listed in
// TreeImages.
TEST_F(SupportsViewsTest, FileBytesArriveUnchanged) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    ASSERT_TRUE(
        LoadWith("<SUPPORT><FILE SRC=\"plain.bin\" ID=\"3\"/><FILE SRC=\"packed.bin\" "
                 "ID=\"4\" COMPRESSED=\"true\"/></SUPPORT><TOC><IMG SRC=\"i.bin\" ID=\"3\"/></TOC>",
                 {{3, all, false}, {4, all + all, true}}));
    EXPECT_EQ(ReadWholeFile(catalog->SupportDir() + "/plain.bin"), all);
    EXPECT_EQ(ReadWholeFile(catalog->SupportDir() + "/packed.bin"), all + all);
    EXPECT_EQ(ReadWholeFile(catalog->SupportDir() + "/i.bin"), all);
    EXPECT_EQ(catalog->TreeImages(), std::vector<std::string>{"i.bin"});
}

// Two loads of one file get separate support directories and keys, both inside TempDir. Releasing
// one catalog removes only its own directory; after both are released, TempDir is empty.
TEST_F(SupportsViewsTest, EachCatalogHasItsOwnDirectoryRemovedWhenReleased) {
    std::string path =
        files.Build("one.tbe", SimpleControl("<SUPPORT><FILE SRC=\"a.css\" ID=\"3\"/></SUPPORT>"),
                    {{1, kData, true}, {2, kRootXsl, false}, {3, "x", false}});
    std::unique_ptr<CExplorerPricelist> first;
    std::unique_ptr<CExplorerPricelist> second;
    ASSERT_TRUE(files.Load(path, first));
    ASSERT_TRUE(files.Load(path, second));
    EXPECT_NE(first->SupportDir(), second->SupportDir());
    EXPECT_NE(first->Key(), second->Key());
    EXPECT_EQ(std::filesystem::path(first->SupportDir()).parent_path(), files.TempDir());
    EXPECT_TRUE(FileExists(first->SupportDir() + "/a.css"));
    std::string firstDir = first->SupportDir();
    first.reset();
    EXPECT_FALSE(std::filesystem::exists(firstDir));
    EXPECT_TRUE(FileExists(second->SupportDir() + "/a.css"));
    second.reset();
    EXPECT_TRUE(ListTree(files.TempDir()).empty());
}

// Parent references, absolute paths, an empty name and a folder that does not exist each fail the
// load, under both SUPPORT FILE and TOC IMG, with the generic message.
TEST_F(SupportsViewsTest, NamesThatLeaveTheSupportDirectoryFailTheLoad) {
    std::vector<std::string> before = ListTree(files.Dir());
    for (const char* name : {"../evil.txt", "..\\evil.txt", "/tmp/evil.txt", "a/../../evil.txt", "",
                             "missing-dir/x.txt"}) {
        for (const char* element : {"SUPPORT><FILE", "TOC><IMG"}) {
            std::string open = element;
            // Cuts the element text at its first '>' to get the outer tag name. "SUPPORT><FILE"
            // gives "SUPPORT", so the snippet closes that tag.
            std::string close = open.substr(0, open.find('>'));
            std::string extra = "<" + open + " SRC=\"" + name + "\" ID=\"3\"/></" + close + ">";
            EXPECT_FALSE(LoadWith(extra, {{3, "evil", false}})) << name << " " << element;
            EXPECT_EQ(catalog->LoadError(), "An unexpected error occurred.") << name;
        }
    }
    catalog.reset();
    EXPECT_FALSE(std::filesystem::exists("/tmp/evil.txt") &&
                 ReadWholeFile("/tmp/evil.txt") == "evil");
    // Afterwards the catalog folder may hold only the built catalogs (c...) and temp entries.
    std::vector<std::string> after = ListTree(files.Dir());
    for (const std::string& entry : after)
        EXPECT_TRUE(entry.rfind("temp", 0) == 0 || entry.rfind("c", 0) == 0) << entry;
}

// The backslash acts as a folder separator, so ".\a.png" lands at the top of the support directory
// and nothing else is created.
TEST_F(SupportsViewsTest, BackslashSeparatesFolders) {
    ASSERT_TRUE(
        LoadWith("<SUPPORT><FILE SRC=\".\\a.png\" ID=\"3\"/></SUPPORT>", {{3, "p", false}}));
    EXPECT_EQ(ReadWholeFile(catalog->SupportDir() + "/a.png"), "p");
    EXPECT_EQ(ListTree(catalog->SupportDir()), std::vector<std::string>{"a.png"});
}

// View and stylesheet tags are accepted as V and lowercase xsl, and names compare without regard
// to case. DISPLAY "False" is false, DEFAULT "-1" is true, and USER " TRUE " is true despite the
// spaces. Main keeps only block 3: block 4 is not XML, and OTHER is ignored. Broken, left with no
// usable stylesheet, is dropped without failing the load.
TEST_F(SupportsViewsTest, ViewAttributesAndStylesheets) {
    ASSERT_TRUE(
        LoadWith("<VIEWS>"
                 "<VIEW NAME=\"Main\" DISPLAY=\"true\" DEFAULT=\"0\"><XSL ID=\"3\"/><XSL ID=\"4\"/>"
                 "<OTHER ID=\"3\"/></VIEW>"
                 "<VIEW NAME=\"Broken\" DISPLAY=\"1\" DEFAULT=\"1\"><XSL ID=\"4\"/></VIEW>"
                 "<V NAME=\"Copy Special\" DISPLAY=\"False\" DEFAULT=\"-1\" USER=\" TRUE \">"
                 "<xsl ID=\"3\" COMPRESSED=\"no\"/></V>"
                 "</VIEWS>",
                 {{3, kView, false}, {4, "<not xml", false}}));
    ASSERT_EQ(catalog->Views().Count(), 2u);
    const CView* main = catalog->Views().Find("MAIN");
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->Display());
    EXPECT_FALSE(main->DefaultDisplay());
    EXPECT_FALSE(main->UserData());
    EXPECT_EQ(main->StyleSheets().size(), 1u);
    EXPECT_EQ(catalog->Views().Find("Broken"), nullptr);
    const CView* special = catalog->Views().Find("copy special");
    ASSERT_NE(special, nullptr);
    EXPECT_FALSE(special->Display());
    EXPECT_TRUE(special->DefaultDisplay());
    EXPECT_TRUE(special->UserData());
}

TEST_F(SupportsViewsTest, BadViewsFailTheLoad) {
    // Each snippet must fail the load on its own. The cases are names that differ only in case, a
    // missing NAME, DISPLAY or DEFAULT, and DISPLAY "yes".
    for (const char* view : {
             "<VIEW NAME=\"A\" DISPLAY=\"1\" DEFAULT=\"1\"><XSL ID=\"3\"/></VIEW>"
             "<VIEW NAME=\"a\" DISPLAY=\"1\" DEFAULT=\"0\"><XSL ID=\"3\"/></VIEW>",
             "<VIEW DISPLAY=\"1\" DEFAULT=\"1\"><XSL ID=\"3\"/></VIEW>",
             "<VIEW NAME=\"A\" DEFAULT=\"1\"><XSL ID=\"3\"/></VIEW>",
             "<VIEW NAME=\"A\" DISPLAY=\"1\"><XSL ID=\"3\"/></VIEW>",
             "<VIEW NAME=\"A\" DISPLAY=\"yes\" DEFAULT=\"1\"><XSL ID=\"3\"/></VIEW>",
         }) {
        EXPECT_FALSE(LoadWith(std::string("<VIEWS>") + view + "</VIEWS>", {{3, kView, false}}))
            << view;
        EXPECT_EQ(catalog->LoadError(), "An unexpected error occurred.") << view;
    }
}

TEST_F(SupportsViewsTest, TocRootAndTreeStylesheets) {
    const std::string other =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"*\"><R><N OBJECTID=\"0\" LABEL=\"second\"/></R></xsl:template>"
        "</xsl:stylesheet>";
    // SimpleControl's TOC holds the first ROOT; a second TOC's ROOT replaces it.
    ASSERT_TRUE(LoadWith("<TOC><XSL ID=\"3\" ROOT=\"true\"/><XSL ID=\"4\"/><XSL ID=\"5\"/>"
                         "<IMG SRC=\"f.png\" ID=\"5\"/></TOC>",
                         {{3, other, false}, {4, kView, false}, {5, "<broken", false}}));
    auto root = catalog->TreeRoot();
    EXPECT_EQ(AttributeText(ChildElements(root->DocumentElement()).at(0), "LABEL"), "second");
    // Block 4 parses as a stylesheet and block 5 does not, so only one tree stylesheet remains.
    // Block 5 is still written out as the image f.png.
    EXPECT_EQ(catalog->TreeXSLs().size(), 1u);
    EXPECT_TRUE(FileExists(catalog->SupportDir() + "/f.png"));

    // No TOC XSL here is marked ROOT, and the only one is not XML, so the load fails with the
    // tree-root message.
    std::string path =
        files.Build("imgonly.tbe",
                    "<DATAFILE><DATA><C ID=\"1\"/></DATA><TOC><IMG SRC=\"f.png\" ID=\"2\"/>"
                    "<XSL ID=\"3\"/></TOC></DATAFILE>",
                    {{1, kData, false}, {2, "img", false}, {3, "<broken", false}});
    EXPECT_FALSE(files.Load(path, catalog));
    EXPECT_EQ(catalog->LoadError(), "Couldn't load tree root doc");
}

TEST_F(SupportsViewsTest, SearchUserDateAndHelp) {
    ASSERT_TRUE(LoadWith("<SEARCH><QUERY><ITEM LABEL=\"Name\"/></QUERY></SEARCH>"
                         "<USERDATE><OPENFILTER>Lists|*.xml</OPENFILTER><SAVEFILTER>Save|*.xml</"
                         "SAVEFILTER></USERDATE>"
                         "<HELP SRC=\"help.chm\" LABEL=\"Catalog help\"/>",
                         {}));
    // A QUERY with at least one ITEM makes the catalog searchable.
    EXPECT_TRUE(catalog->Searchable());
    EXPECT_EQ(NodeName(catalog->SearchXML().DocumentElement()), "SEARCH");
    EXPECT_EQ(catalog->OpenFilter(), "Lists|*.xml");
    EXPECT_EQ(catalog->SaveFilter(), "Save|*.xml");
    EXPECT_EQ(catalog->HelpFile(), "help.chm");
    EXPECT_EQ(catalog->HelpLabel(), "Catalog help");
    // With no user data in the catalog, UserData is an empty USER element.
    EXPECT_EQ(catalog->UserData().Xml(), "<USER/>\n");

    // A QUERY with no items leaves the catalog not searchable.
    ASSERT_TRUE(LoadWith("<SEARCH><QUERY/></SEARCH>", {}));
    EXPECT_FALSE(catalog->Searchable());
}

} // namespace
} // namespace zv::test
