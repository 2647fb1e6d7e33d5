// Lookups by object id answered from the index must select exactly what libxml2's XPath selects.
#include "catalog/ObjectIndex.h"
#include "catalog/ObjectPath.h"
#include "support/TestCatalog.h"

#include <gtest/gtest.h>

namespace zv::test {
namespace {

// Nested duplicates, ancestors that do not match, namespaces and OBJECTID texts that are or are
// not the number 7.
const std::string kData =
    "<R OBJECTID=\"0\">"
    "<G OBJECTID=\"1\"><I OBJECTID=\"10\"/>"
    "<G OBJECTID=\"1\"><I OBJECTID=\"10\"/><I OBJECTID=\"11\"/></G></G>"
    "<G OBJECTID=\"2\"><H OBJECTID=\"3\"><I OBJECTID=\"12\"/></H></G>"
    "<X OBJECTID=\"4\"><I OBJECTID=\"13\"/></X>"
    "<p:G xmlns:p=\"urn:p\" OBJECTID=\"5\"><I OBJECTID=\"14\"/></p:G>"
    "<G xmlns=\"urn:d\" OBJECTID=\"6\"><I OBJECTID=\"15\"/></G>"
    "<H OBJECTID=\"1\"><G OBJECTID=\"1\"><G OBJECTID=\"1\"><I OBJECTID=\"20\"/></G></G></H>"
    "<N OBJECTID=\"7.0\"/><N OBJECTID=\" 7 \"/><N OBJECTID=\"abc\"/><N/><N OBJECTID=\"007\"/>"
    "<N OBJECTID=\"-7\"/><N xmlns:p=\"urn:p\" p:OBJECTID=\"7\"/><N OBJECTID=\"\"/>"
    "<N OBJECTID=\"-0\"/><N OBJECTID=\"0.5\"/><N OBJECTID=\"1e1\"/>"
    "<a-b.c OBJECTID=\"8\"><_x OBJECTID=\"9\"/></a-b.c>"
    "</R>";

// The same names and ids under a document element in a namespace.
const std::string kNamespacedRoot =
    "<R xmlns=\"urn:d\" OBJECTID=\"0\"><G xmlns=\"\" OBJECTID=\"1\"><I OBJECTID=\"10\"/></G>"
    "<N xmlns=\"\" OBJECTID=\"7\"/></R>";

// A count of -1 also means ObjectPath::Parse must reject the expression, so the catalog answers it
// through libxml2 rather than the index.
struct Case {
    const char* xpath;
    int count; // selected in kData; -1 for an expression left to libxml2
};

const Case kCases[] = {
    {"//G[@OBJECTID=1]", 4},
    {"//G[@OBJECTID=1]//I[@OBJECTID=10]", 2},
    {"//G[@OBJECTID=1]/I[@OBJECTID=10]", 2},
    {"/R[@OBJECTID=0]/G[@OBJECTID=1]/I[@OBJECTID=10]", 1},
    {"/R[@OBJECTID=0]/G[@OBJECTID=1]/G[@OBJECTID=1]/I[@OBJECTID=10]", 1},
    {"R[@OBJECTID=0]/G[@OBJECTID=1]//I[@OBJECTID=11]", 1},
    {"//G[@OBJECTID=1]//G[@OBJECTID=1]//I[@OBJECTID=10]", 1},
    {"//G[@OBJECTID=1]//G[@OBJECTID=1]//I[@OBJECTID=20]", 1},
    // The nearest G's parent is a G; only the outer one's is the H.
    {"//H[@OBJECTID=1]/G[@OBJECTID=1]//I[@OBJECTID=20]", 1},
    {"//H[@OBJECTID=1]/G[@OBJECTID=1]/I[@OBJECTID=20]", 0},
    {"//R[@OBJECTID=0]//G[@OBJECTID=2]//H[@OBJECTID=3]//I[@OBJECTID=12]", 1},
    {"//R[@OBJECTID=0]/G[@OBJECTID=2]//I[@OBJECTID=12]", 1},
    {"/R[@OBJECTID=0]/G[@OBJECTID=2]/I[@OBJECTID=12]", 0},
    {"//G[@OBJECTID=4]//I[@OBJECTID=13]", 0},
    {"//G[@OBJECTID=2]//I[@OBJECTID=13]", 0},
    {"//*[@OBJECTID=4]/I[@OBJECTID=13]", 1},
    {"/G[@OBJECTID=1]", 0},
    {"/R[@OBJECTID=1]", 0},
    {"/*[@OBJECTID=0]", 1},
    {"*[@OBJECTID=0]//*[@OBJECTID=1]", 5},
    {"//*[@OBJECTID=0]", 2},
    {"//G[@OBJECTID=5]", 0},
    {"//*[@OBJECTID=5]/I[@OBJECTID=14]", 1},
    {"//G[@OBJECTID=6]", 0},
    {"//I[@OBJECTID=15]", 0},
    {"//*[@OBJECTID=6]/*[@OBJECTID=15]", 1},
    {"//N[@OBJECTID=7]", 3},
    {"//N[@OBJECTID=7.0]", 3},
    {"//N[@OBJECTID=007.]", 3},
    {"//N[@OBJECTID=-7]", 1},
    {"//N[@OBJECTID=-0]", 1},
    {"//N[@OBJECTID=.5]", 1},
    {"//N[@OBJECTID=10]", 1},
    {"//n[@OBJECTID=7]", 0},
    {"//*[@OBJECTID=99]", 0},
    {"//a-b.c[@OBJECTID=8]/_x[@OBJECTID=9]", 1},
    // Not of the indexed form.
    {"//G[@OBJECTID=1][2]", -1},
    {"//G[@OBJECTID='1']", -1},
    {"//G[@OBJECTID = 1]", -1},
    {"//G[@OBJECTID=1 and @OBJECTID]", -1},
    {"//G[@OBJECTID>0]", -1},
    {"//G[@ID=1]", -1},
    {"//p:G[@OBJECTID=5]", -1},
    {"//G[@OBJECTID=1]/..", -1},
    {"descendant::G[@OBJECTID=1]", -1},
    {"//G[@OBJECTID=1]/", -1},
    {"//G[@OBJECTID=--1]", -1},
    {"//G", -1},
    {"", -1},
};

// Turns nodes into libxml2 node paths so that a mismatch prints readable paths. A null path
// becomes "?", and the returned string is freed after it is copied.
std::vector<std::string> Paths(const std::vector<xmlNodePtr>& nodes) {
    std::vector<std::string> paths;
    for (xmlNodePtr node : nodes) {
        xmlChar* path = xmlGetNodePath(node);
        paths.push_back(path != nullptr ? reinterpret_cast<const char*>(path) : "?");
        xmlFree(path);
    }
    return paths;
}

class ObjectIndexTest : public ::testing::Test {
  protected:
    // The counter gives each load a new file name, so repeated opens in one test do not reuse an
    // earlier file. An ASSERT inside this void helper returns only from the helper.
    void Open(const std::string& data) {
        std::string name = "c" + std::to_string(counter_++) + ".tbe";
        ASSERT_TRUE(files.Load(files.Build(name, SimpleControl(), SimpleBlocks(data)), catalog));
    }

    // Compares the catalog's answers with libxml2's on the data document and returns how many
    // nodes were selected (-1 when the expression is not XPath).
    int ExpectSameAsLibxml2(const std::string& xpath) {
        // The data document's own XPath is the reference. When it throws XPathError, both catalog
        // lookups must throw as well.
        SCOPED_TRACE(xpath);
        const XmlDocument& doc = catalog->DataFile();
        std::vector<xmlNodePtr> expected;
        try {
            expected = doc.SelectNodes(xpath);
        } catch (const XPathError&) {
            EXPECT_THROW(catalog->Query(xpath), XPathError);
            EXPECT_THROW(catalog->SingleNode(xpath), XPathError);
            return -1;
        }
        // Query must return the same nodes in the same document order, and SingleNode must return
        // the first of them.
        EXPECT_EQ(Paths(catalog->Query(xpath)), Paths(expected));
        EXPECT_EQ(catalog->SingleNode(xpath), doc.SelectSingleNode(xpath));
        return static_cast<int>(expected.size());
    }

    std::unique_ptr<CExplorerPricelist> catalog;
    TestCatalogs files;

  private:
    int counter_ = 0;
};

TEST_F(ObjectIndexTest, LookupsSelectWhatLibxml2Selects) {
    Open(kData);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.xpath);
        // The index is used for exactly the cases with a non-negative count. Whichever path
        // answers, the results must match libxml2's.
        EXPECT_EQ(ObjectPath::Parse(c.xpath).has_value(), c.count >= 0);
        int selected = ExpectSameAsLibxml2(c.xpath);
        if (c.count >= 0) {
            EXPECT_EQ(selected, c.count);
        }
    }
}

TEST_F(ObjectIndexTest, DocumentElementInANamespace) {
    Open(kNamespacedRoot);
    for (const Case& c : kCases)
        ExpectSameAsLibxml2(c.xpath);
    EXPECT_EQ(ExpectSameAsLibxml2("/*[@OBJECTID=0]/G[@OBJECTID=1]/I[@OBJECTID=10]"), 1);
    EXPECT_EQ(ExpectSameAsLibxml2("/R[@OBJECTID=0]"), 0);
}

// Children builds a PARENT string holding one line per child element, each with an empty LABEL,
// IMAGE "default" and CHILD "0", separated by CRLF. It returns null when the path selects nothing;
// here id 4 belongs to an X, not a G.
TEST_F(ObjectIndexTest, ChildrenSelectsThroughTheIndex) {
    Open(kData);
    std::string raw;
    ASSERT_NE(catalog->Children("/R[@OBJECTID=0]/G[@OBJECTID=1]/G[@OBJECTID=1]", &raw), nullptr);
    EXPECT_EQ(raw, "<PARENT><I OBJECTID=\"10\" LABEL=\"\" IMAGE=\"default\" CHILD=\"0\" />\r\n"
                   "<I OBJECTID=\"11\" LABEL=\"\" IMAGE=\"default\" CHILD=\"0\" />\r\n</PARENT>");
    EXPECT_EQ(catalog->Children("//G[@OBJECTID=4]", &raw), nullptr);
}

TEST_F(ObjectIndexTest, PlaceholdersOfFragmentsAreFoundThroughTheIndex) {
    // The first FR numbered 5 in no namespace holds fragment 5, which holds the placeholder of
    // fragment 6; the SEC and the p:FR with the same id come before it.
    const std::string root =
        "<CATALOG OBJECTID=\"0\"><SEC OBJECTID=\"5\"><p:FR xmlns:p=\"urn:p\" OBJECTID=\"5\"/>"
        "<FR OBJECTID=\"5.0\"/></SEC><FR OBJECTID=\"5\"/></CATALOG>";
    // SPLIT names FR as the placeholder tag, and each FRAGMENT maps an OBJECTID to the block that
    // holds its content. Blocks 5 and 6 are those contents.
    const std::string control =
        "<DATAFILE><DATA><SPLIT TAGNAME=\"FR\"/><CATALOG OBJECTID=\"0\" ID=\"1\"/>"
        "<FRAGMENT ID=\"5\" OBJECTID=\"5\"/><FRAGMENT ID=\"6\" OBJECTID=\"6\"/></DATA>"
        "<TOC><XSL ID=\"2\" ROOT=\"1\"/></TOC></DATAFILE>";
    ASSERT_TRUE(files.Load(files.Build("f.tbe", control,
                                       {{1, root, false},
                                        {2, kRootXsl, false},
                                        {5,
                                         "<X><ITEM OBJECTID=\"50\"><FR OBJECTID=\"6\"/></ITEM>"
                                         "<ITEM OBJECTID=\"5\"/></X>",
                                         false},
                                        {6, "<X><ITEM OBJECTID=\"60\"/></X>", false}}),
                           catalog));
    // The lookup passes through two placeholders: FR "5.0" under SEC gets block 5's ITEM 50, whose
    // FR 6 gets block 6's ITEM 60.
    EXPECT_EQ(ExpectSameAsLibxml2("//SEC[@OBJECTID=5]/FR[@OBJECTID=5]/ITEM[@OBJECTID=50]"
                                  "/FR[@OBJECTID=6]/ITEM[@OBJECTID=60]"),
              1);
    // The five are SEC, p:FR, FR "5.0", ITEM 5 from fragment 5, and the last FR 5. Fragment
    // content appears once, under the first placeholder.
    EXPECT_EQ(ExpectSameAsLibxml2("//*[@OBJECTID=5]"), 5);
    EXPECT_EQ(ExpectSameAsLibxml2("/CATALOG[@OBJECTID=0]/FR[@OBJECTID=5]/*[@OBJECTID=50]"), 0);
}

// The catalog must be told after a subtree is linked in and before it is unlinked or freed.
// Otherwise the index would miss the nodes or keep pointers to freed nodes.
TEST_F(ObjectIndexTest, SubtreesAddedAndRemovedStayInDocumentOrder) {
    Open("<R OBJECTID=\"0\"><G OBJECTID=\"1\"/><S OBJECTID=\"2\"/><G OBJECTID=\"1\"/></R>");
    ASSERT_EQ(ExpectSameAsLibxml2("//G[@OBJECTID=1]"), 2); // the index is built now
    xmlDocPtr data = catalog->DataFile().Handle();
    xmlNodePtr root = catalog->DocumentElement();
    xmlNodePtr middle = ChildElements(root)[1];

    auto side = NewParser();
    ASSERT_TRUE(side->LoadXml("<Q OBJECTID=\"3\"><G OBJECTID=\"1\"><I OBJECTID=\"4\"/></G></Q>"));
    // The copy is made recursively into the data document so that it can be linked there.
    xmlNodePtr added = xmlDocCopyNode(side->DocumentElement(), data, 1);
    ASSERT_NE(added, nullptr);
    // Placing Q before S puts its G between the two original G elements in document order. The
    // match results must reflect that order.
    xmlAddPrevSibling(middle, added);
    catalog->DataSubtreeAdded(added);
    EXPECT_EQ(ExpectSameAsLibxml2("//G[@OBJECTID=1]"), 3);
    EXPECT_EQ(ExpectSameAsLibxml2("/R[@OBJECTID=0]/Q[@OBJECTID=3]/G[@OBJECTID=1]/I[@OBJECTID=4]"),
              1);
    catalog->DataSubtreeAdded(added); // told twice: still one of each
    EXPECT_EQ(ExpectSameAsLibxml2("//G[@OBJECTID=1]"), 3);

    // Moved to the end: it leaves, then arrives again.
    catalog->DataSubtreeRemoving(added);
    xmlUnlinkNode(added);
    EXPECT_EQ(ExpectSameAsLibxml2("//G[@OBJECTID=1]"), 2);
    xmlAddChild(root, added);
    catalog->DataSubtreeAdded(added);
    EXPECT_EQ(ExpectSameAsLibxml2("//G[@OBJECTID=1]"), 3);

    catalog->DataSubtreeRemoving(added);
    xmlUnlinkNode(added);
    // The index is notified before the node is freed.
    xmlFreeNode(added);
    EXPECT_EQ(ExpectSameAsLibxml2("//*[@OBJECTID=1]"), 2);
    EXPECT_EQ(ExpectSameAsLibxml2("//I[@OBJECTID=4]"), 0);
}

// The index covers the root element too, so it holds all five elements. Find returns nodes in
// document order.
TEST(ObjectIndex, RemovingASubtreeDropsEveryElementOfIt) {
    auto doc = NewParser();
    ASSERT_TRUE(doc->LoadXml("<R OBJECTID=\"1\"><A OBJECTID=\"1\"><B OBJECTID=\"2\">"
                             "<C OBJECTID=\"1\"/></B></A><D OBJECTID=\"1\"/></R>"));
    xmlNodePtr root = doc->DocumentElement();
    ObjectIndex index(root);
    EXPECT_EQ(index.Size(), 5u);
    xmlNodePtr a = ChildElements(root)[0];
    xmlNodePtr c = ChildElements(ChildElements(a)[0])[0];
    xmlNodePtr d = ChildElements(root)[1];
    // Removing A also drops B and C; only R and D keep id 1.
    index.Remove(a);
    EXPECT_EQ(index.Find(1), (std::vector<xmlNodePtr>{root, d}));
    EXPECT_TRUE(index.Find(2).empty());
    // Adding A back restores its descendants in their document positions, between R and D.
    index.Add(a);
    EXPECT_EQ(index.Find(1), (std::vector<xmlNodePtr>{root, a, c, d}));
    EXPECT_EQ(index.Size(), 5u);
}

} // namespace
} // namespace zv::test
