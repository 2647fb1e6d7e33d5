// The data document from one block or from fragments, and the outline's children lists.
#include "support/TestCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zv::test {
namespace {

// Wraps a body in a stylesheet that also declares the msxsl namespace, so bodies can call
// msxsl:node-set.
std::string Xsl(const std::string& body) {
    return "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
           "xmlns:msxsl=\"urn:schemas-microsoft-com:xslt\">" +
           body + "</xsl:stylesheet>";
}

// The root holds two FR placeholders, 5 and 7, inside separate SEC elements.
const std::string kRoot =
    "<CATALOG OBJECTID=\"0\"><SEC OBJECTID=\"1\"><NAME>A</NAME><FR OBJECTID=\"5\"/>"
    "</SEC><SEC OBJECTID=\"2\"><FR OBJECTID=\"7\"/></SEC></CATALOG>";
// ITEM 50 holds placeholder 9. The merge test expects the NOTE with no OBJECTID and the ITEM with
// an empty OBJECTID to be left out.
const std::string kFragment5 =
    "<X><ITEM OBJECTID=\"50\"><FR OBJECTID=\"9\"/></ITEM><NOTE>dropped</NOTE>"
    "<ITEM OBJECTID=\"\">empty id</ITEM><ITEM OBJECTID=\"51\"/></X>";
const std::string kFragment7 = "<X><ITEM OBJECTID=\"70\"/></X>";
const std::string kFragment9 = "<X><ITEM OBJECTID=\"90\"/><ITEM OBJECTID=\"91\"/></X>";

// SPLIT names FR as the placeholder element; the FRAGMENT entries go after the root's CATALOG
// entry inside DATA.
std::string SplitControl(const std::string& fragments) {
    return "<DATAFILE><DATA><SPLIT TAGNAME=\"FR\"/><CATALOG OBJECTID=\"0\" ID=\"1\"/>" + fragments +
           "</DATA><TOC><XSL ID=\"2\" ROOT=\"1\"/></TOC></DATAFILE>";
}

class FragmentsTest : public ::testing::Test {
  protected:
    // Always the same six blocks, with only the FRAGMENT list changing. Block 11 is not
    // well-formed and serves the failure cases.
    bool LoadSplit(const std::string& fragments) {
        std::vector<Block> blocks = {{1, kRoot, false},     {2, kRootXsl, false},
                                     {5, kFragment5, true}, {7, kFragment7, false},
                                     {9, kFragment9, true}, {11, "<broken", false}};
        return files.Load(
            files.Build("s" + std::to_string(counter++) + ".tbe", SplitControl(fragments), blocks),
            catalog);
    }
    // The OBJECTID of each node the XPath selects, in the order the query returns them.
    std::vector<std::string> Ids(const std::string& xpath) {
        std::vector<std::string> ids;
        for (xmlNodePtr node : catalog->Query(xpath))
            ids.push_back(AttributeText(node, "OBJECTID"));
        return ids;
    }

    TestCatalogs files;
    std::unique_ptr<CExplorerPricelist> catalog;
    int counter = 0;
};

using Strings = std::vector<std::string>;

// The document order numbers XPath sorts node sets by (0 for an element without one), in
// document order, after checking that those present rise along the document.
std::vector<ptrdiff_t> OrderNumbers(xmlDocPtr doc) {
    // An element whose content pointer holds a negative value is read as numbered: a pointer value
    // of -42 gives 42. Zero or any positive value counts as unnumbered, which the max with 0
    // enforces.
    std::vector<ptrdiff_t> numbers;
    ptrdiff_t last = 0;
    ForEachNodeBelow(xmlDocGetRootElement(doc), [&](xmlNodePtr node) {
        if (node->type != XML_ELEMENT_NODE)
            return;
        const ptrdiff_t number =
            std::max<ptrdiff_t>(0, -reinterpret_cast<ptrdiff_t>(node->content));
        if (number > 0) {
            // Numbered elements must rise along the document, with unnumbered ones skipped over.
            EXPECT_GT(number, last) << "out of order at " << NodeName(node);
            last = number;
        }
        numbers.push_back(number);
    });
    return numbers;
}

// Elements and texts of the whole document as XPath sorts their union, by name or content.
Strings UnionInOrder(const CExplorerPricelist& catalog) {
    // XPath returns a union in document order, so matching a plain walk shows the order numbers
    // agree with the tree.
    Strings order;
    for (xmlNodePtr node : catalog.Query("//ITEM | //NAME | //text()"))
        order.push_back(node->type == XML_ELEMENT_NODE ? NodeName(node) : NodeText(node));
    return order;
}
// A plain depth-first walk, which does not depend on any order numbers.
Strings WalkInOrder(const CExplorerPricelist& catalog) {
    Strings order;
    ForEachNodeBelow(catalog.DocumentElement(), [&](xmlNodePtr node) {
        if (node->type == XML_TEXT_NODE)
            order.push_back(NodeText(node));
        else if (NodeName(node) == "ITEM" || NodeName(node) == "NAME")
            order.push_back(NodeName(node));
    });
    return order;
}

TEST_F(FragmentsTest, WholeDocumentHasNoFragments) {
    ASSERT_TRUE(files.Load(files.Build("w.tbe", SimpleControl(), SimpleBlocks(kRoot)), catalog));
    EXPECT_TRUE(catalog->Fragments().empty());
    // Everything from the first colon on must be ":0:" for a catalog loaded whole.
    EXPECT_EQ(catalog->Key().substr(catalog->Key().find(':')), ":0:");
    // The five are CATALOG 0, SEC 1, FR 5, SEC 2 and FR 7.
    EXPECT_EQ(Ids("//*[@OBJECTID]").size(), 5u);
}

TEST_F(FragmentsTest, SplitCatalogMergesNestedFragmentsInOrder) {
    ASSERT_TRUE(LoadSplit("<FRAGMENT ID=\"5\" OBJECTID=\"5\" COMPRESSED=\"1\"/>"
                          "<FRAGMENT ID=\"7\" OBJECTID=\"7\"/>"
                          "<FRAGMENT ID=\"11\" OBJECTID=\"0\"/>" // the root: skipped, never parsed
                          "<FRAGMENT ID=\"9\" OBJECTID=\"9\" COMPRESSED=\"true\"/>"));
    EXPECT_EQ(catalog->LoadError(), "");
    // An empty list means every listed fragment was merged.
    EXPECT_TRUE(catalog->Fragments().empty());
    EXPECT_EQ(catalog->TagName(), "FR");
    // Only ITEM 50 and 51 arrive under FR 5; the NOTE and the empty-id ITEM were dropped.
    EXPECT_EQ(Ids("//FR[@OBJECTID=5]/*"), (Strings{"50", "51"}));
    EXPECT_EQ(Ids("//FR[@OBJECTID=9]/*"), (Strings{"90", "91"}));
    EXPECT_EQ(Ids("//FR[@OBJECTID=7]/*"), (Strings{"70"}));
    EXPECT_TRUE(catalog->Query("//NOTE").empty());
    EXPECT_TRUE(catalog->Query("//ITEM[@OBJECTID='']").empty());

    // Every element is numbered in document order as it is parsed and merged, so the first
    // transformation has nothing to number.
    xmlDocPtr doc = catalog->DataFile().Handle();
    std::vector<ptrdiff_t> numbers = OrderNumbers(doc);
    // No element is unnumbered right after the load.
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 0), 0);
    EXPECT_EQ(UnionInOrder(*catalog), WalkInOrder(*catalog));
    ASSERT_NE(catalog->TreeRoot(), nullptr);
    // Building the tree root runs a transformation, which leaves the numbers unchanged.
    EXPECT_EQ(OrderNumbers(doc), numbers);
}

TEST_F(FragmentsTest, FailuresOfTheMerge) {
    // Listed before the fragment holding its placeholder: no placeholder yet, no message.
    EXPECT_FALSE(LoadSplit("<FRAGMENT ID=\"9\" OBJECTID=\"9\" COMPRESSED=\"1\"/>"
                           "<FRAGMENT ID=\"5\" OBJECTID=\"5\" COMPRESSED=\"1\"/>"));
    // Both fragments stay listed, and no message is recorded.
    EXPECT_EQ(catalog->LoadError(), "");
    EXPECT_EQ(catalog->Fragments().size(), 2u);
    // A fragment that does not parse.
    EXPECT_FALSE(LoadSplit("<FRAGMENT ID=\"11\" OBJECTID=\"7\"/>"));
    EXPECT_EQ(catalog->LoadError(), "");
    // A fragment whose block is not in the directory.
    EXPECT_FALSE(LoadSplit("<FRAGMENT ID=\"12\" OBJECTID=\"7\"/>"));
    EXPECT_EQ(catalog->LoadError(), "An unexpected error occurred.");
}

// Fragments parse on worker threads: one or several give the same document, the same errors
// and the same messages, whatever order the threads finish in.
TEST_F(FragmentsTest, OneOrSeveralWorkersGiveTheSameDocumentAndErrors) {
    // Thirty fragments, each holding the placeholder of the next, with short texts kept
    // inside their nodes and comments; one declares a namespace on its root and gives xml:ids
    // (moved the slower way).
    const int count = 30;
    // The root holds only the placeholder for fragment 1. In the loop, fragment f is block f + 10,
    // stored compressed when f is even, and its first ITEM holds the placeholder of f + 1 except
    // in the last fragment.
    std::string root = "<CATALOG OBJECTID=\"0\"><FR OBJECTID=\"1\"/></CATALOG>";
    std::string control =
        "<DATAFILE><DATA><SPLIT TAGNAME=\"FR\"/><CATALOG OBJECTID=\"0\" ID=\"1\"/>";
    std::vector<Block> blocks = {{1, root, false}, {2, kRootXsl, false}};
    for (int f = 1; f <= count; ++f) {
        const std::string id = std::to_string(f);
        std::string body = f == 7 ? "<X xmlns:p=\"urn:p\">" : "<X>";
        for (int i = 0; i < 50; ++i) {
            const std::string item = std::to_string(f * 1000 + i);
            body +=
                "<ITEM OBJECTID=\"" + item + "\"" +
                (f == 7 ? " xml:id=\"i" + item + "\" p:a=\"1\"" : "") + "><NAME>n" + item +
                "</NAME><!-- c -->" +
                "<P CUR=\"EUR\">1.5</P><LONG>a text longer than the node keeps inside</LONG>" +
                (i == 0 && f < count ? "<FR OBJECTID=\"" + std::to_string(f + 1) + "\"/>" : "") +
                "</ITEM>";
        }
        body += "</X>";
        control += "<FRAGMENT ID=\"" + std::to_string(f + 10) + "\" OBJECTID=\"" + id +
                   "\" COMPRESSED=\"" + (f % 2 == 0 ? "1" : "0") + "\"/>";
        blocks.push_back({f + 10, body, f % 2 == 0});
    }
    control += "</DATA><TOC><XSL ID=\"2\" ROOT=\"1\"/></TOC></DATAFILE>";
    const std::string good = files.Build("many.tbe", control, blocks);
    // The same with fragment 20 broken: the load stops there.
    blocks[21].content = "<X><ITEM OBJECTID=\"1\">";
    // blocks[21] is fragment 20, since two blocks come before fragment 1 at index 2.
    const std::string broken = files.Build("broken.tbe", control, blocks);

    // A single worker gives the reference document, order numbers and error that the multi-worker
    // runs must match.
    ASSERT_TRUE(files.Load(good, catalog, 1)) << catalog->LoadError();
    const std::string expected = catalog->DataFile().Xml();
    // Nested thirty deep, the room between numbers runs out part of the way down: the
    // elements merged from there on have none, the rest keep theirs, and the first
    // transformation numbers the document again.
    const std::vector<ptrdiff_t> numbers = OrderNumbers(catalog->DataFile().Handle());
    const auto unnumbered = std::count(numbers.begin(), numbers.end(), 0);
    EXPECT_GT(unnumbered, 0);
    // Each fragment has 50 ITEMs with NAME, P and LONG, so 200 elements; more than three
    // fragments' worth stay numbered.
    EXPECT_GT(static_cast<ptrdiff_t>(numbers.size()) - unnumbered, 3 * 200); // a fragment: 200
    // The document element has no number after the load.
    EXPECT_EQ(numbers.front(), 0); // the document element: numbered again by the next run
    EXPECT_EQ(UnionInOrder(*catalog), WalkInOrder(*catalog));
    EXPECT_EQ(Ids("//FR[@OBJECTID=30]/*").size(), 50u);
    // 30 fragments of 50 items each, 1,500 in all.
    EXPECT_EQ(catalog->Query("//ITEM").size(), static_cast<size_t>(count * 50));
    EXPECT_FALSE(files.Load(broken, catalog, 1));
    const std::string brokenError = catalog->LoadError();
    for (unsigned workers : {2u, 3u, 8u}) {
        ASSERT_TRUE(files.Load(good, catalog, workers)) << workers;
        EXPECT_EQ(catalog->DataFile().Xml(), expected) << workers;
        EXPECT_EQ(OrderNumbers(catalog->DataFile().Handle()), numbers) << workers;
        // Item 29017 lies in fragment 29, near the bottom of the nesting.
        EXPECT_EQ(Ids("//*[@OBJECTID=29017]"), (Strings{"29017"})) << workers;
        ASSERT_NE(catalog->TreeRoot(), nullptr);
        // TreeRoot runs the first transformation, after which no element is unnumbered.
        const std::vector<ptrdiff_t> renumbered = OrderNumbers(catalog->DataFile().Handle());
        EXPECT_EQ(std::count(renumbered.begin(), renumbered.end(), 0), 0) << workers;
        EXPECT_EQ(UnionInOrder(*catalog), WalkInOrder(*catalog)) << workers;
        EXPECT_FALSE(files.Load(broken, catalog, workers)) << workers;
        EXPECT_EQ(catalog->LoadError(), brokenError) << workers;
        // After the broken load, all 30 fragments remain listed, whatever the worker count.
        EXPECT_EQ(catalog->Fragments().size(), static_cast<size_t>(count)) << workers;
    }
}

// "<CATALOG>" is never closed, so the data block does not parse.
TEST_F(FragmentsTest, CorruptDataBlock) {
    EXPECT_FALSE(
        files.Load(files.Build("bad.tbe", SimpleControl(), SimpleBlocks("<CATALOG>")), catalog));
    EXPECT_EQ(catalog->LoadError(), "The catalog data is corrupted and connot be loaded.");
}

TEST_F(FragmentsTest, DefaultChildListIsByteExact) {
    const std::string data =
        "<CATALOG OBJECTID=\"0\">"
        "<ITEM OBJECTID=\"7\"><NAME>Bolts</NAME><P OBJECTID=\"8\"/><P OBJECTID=\"9\"/></ITEM>"
        "<GROUP OBJECTID=\"10\"><NAME></NAME><IDENTIFIER>ID-10</IDENTIFIER></GROUP>"
        "<NOTE>not an object</NOTE>"
        "<PART OBJECTID=\"11\"><NAME/>Hexagon socket screw M8</PART>"
        "<PART OBJECTID=\"12\"><NAME>Nuts &amp; \"washers\" &lt;M6&gt;</NAME></PART>"
        // Blocks are windows-1252 bytes: 0xE9 is one character, two bytes once decoded.
        "<PART OBJECTID=\"13\">\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9</PART>"
        "</CATALOG>";
    ASSERT_TRUE(files.Load(files.Build("d.tbe", SimpleControl(), SimpleBlocks(data)), catalog));
    std::string raw;
    // The list comes back parsed, with its exact text in `raw`.
    auto list = catalog->Children("/CATALOG", &raw);
    ASSERT_NE(list, nullptr);
    // The label comes from a non-empty NAME, else from IDENTIFIER, else from the element's text
    // cut to 12 characters: "Hexagon socket screw M8" becomes "Hexagon sock". The 14 é become 12
    // characters, 24 bytes. Quotes are escaped but ">" is not. CHILD is 1 only for ITEM 7, whose
    // children carry OBJECTIDs, and NOTE has no OBJECTID so gets no line.
    EXPECT_EQ(
        raw,
        "<PARENT>"
        "<ITEM OBJECTID=\"7\" LABEL=\"Bolts\" IMAGE=\"default\" CHILD=\"1\" />\r\n"
        "<GROUP OBJECTID=\"10\" LABEL=\"ID-10\" IMAGE=\"default\" CHILD=\"0\" />\r\n"
        "<PART OBJECTID=\"11\" LABEL=\"Hexagon sock\" IMAGE=\"default\" CHILD=\"0\" />\r\n"
        "<PART OBJECTID=\"12\" LABEL=\"Nuts &amp; &quot;washers&quot; &lt;M6>\" "
        "IMAGE=\"default\" CHILD=\"0\" />\r\n"
        "<PART OBJECTID=\"13\" LABEL=\"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
        "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\" IMAGE=\"default\" CHILD=\"0\" />\r\n"
        "</PARENT>");
    EXPECT_EQ(ChildElements(list->DocumentElement()).size(), 5u);
    EXPECT_EQ(AttributeText(ChildElements(list->DocumentElement())[3], "LABEL"),
              "Nuts & \"washers\" <M6>");
}

// The sheets after the root are tried in TOC order, 3 then 4 then 5. The first output that is not
// empty and parses as XML gives the list.
TEST_F(FragmentsTest, TreeStylesheetsFirstNonEmptyOutputWins) {
    const std::string data =
        "<CATALOG OBJECTID=\"0\"><SEC OBJECTID=\"1\"><ITEM OBJECTID=\"2\"/></SEC></CATALOG>";
    // Only CATALOG gets output from the first sheet; the second answers for SEC; the third
    // answers with text that is not XML (ITEM falls back to the default list).
    std::string first = Xsl("<xsl:output method=\"xml\" omit-xml-declaration=\"yes\"/>"
                            "<xsl:template match=\"CATALOG\"><PARENT><A OBJECTID=\"1\" "
                            "LABEL=\"one\"/></PARENT></xsl:template>"
                            "<xsl:template match=\"*\"/>");
    std::string second = Xsl("<xsl:output method=\"xml\" omit-xml-declaration=\"yes\"/>"
                             "<xsl:template match=\"SEC\"><PARENT><B OBJECTID=\"2\" "
                             "LABEL=\"two\"/></PARENT></xsl:template>"
                             "<xsl:template match=\"*\"/>");
    std::string third =
        Xsl("<xsl:output method=\"text\"/><xsl:template match=\"ITEM\">&lt;oops</xsl:template>");
    std::string control = "<DATAFILE><DATA><C ID=\"1\"/></DATA><TOC><XSL ID=\"2\" ROOT=\"1\"/>"
                          "<XSL ID=\"3\"/><XSL ID=\"4\"/><XSL ID=\"5\"/></TOC></DATAFILE>";
    ASSERT_TRUE(files.Load(files.Build("t.tbe", control,
                                       {{1, data, false},
                                        {2, kRootXsl, false},
                                        {3, first, false},
                                        {4, second, false},
                                        {5, third, false}}),
                           catalog));
    std::string raw;
    // OBJECTID 0 is CATALOG, which the first sheet answers.
    auto list = catalog->Children("//*[@OBJECTID=0]", &raw);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(NodeName(ChildElements(list->DocumentElement()).at(0)), "A");
    // The first sheet's empty template leaves SEC to the second sheet.
    list = catalog->Children("//*[@OBJECTID=1]", &raw);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(NodeName(ChildElements(list->DocumentElement()).at(0)), "B");
    // The first two sheets give nothing and the third gives "<oops", so the default list is used.
    // ITEM has no children with OBJECTIDs, so the list is empty.
    list = catalog->Children("//*[@OBJECTID=2]", &raw);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(raw, "<PARENT></PARENT>");
    // A malformed XPath and an XPath that matches nothing both give null.
    EXPECT_EQ(catalog->Children("//*[", &raw), nullptr);
    EXPECT_EQ(catalog->Children("//*[@OBJECTID=99]", &raw), nullptr);
}

TEST_F(FragmentsTest, TransformStartsAtTheElementWithGlobalsAndQueryId) {
    const std::string data =
        "<CATALOG OBJECTID=\"0\"><NAME>Cat</NAME><SEC OBJECTID=\"1\"><NAME>Sec</NAME>"
        "</SEC></CATALOG>";
    std::string sheet =
        Xsl("<xsl:output method=\"text\"/><xsl:param name=\"queryId\"/>"
            "<xsl:param name=\"g_lang\" select=\"'none'\"/>"
            "<xsl:template match=\"/\">document root</xsl:template>"
            "<xsl:template match=\"SEC\"><xsl:variable name=\"v\"><a>x</a><a>y</a></xsl:variable>"
            "<xsl:value-of select=\"concat(NAME, '|', /CATALOG/NAME, '|', $queryId, '|', $g_lang, "
            "'|', count(msxsl:node-set($v)/a))\"/></xsl:template>");
    std::string control =
        "<DATAFILE><DATA><C ID=\"1\"/></DATA><TOC><XSL ID=\"2\" ROOT=\"1\"/></TOC></DATAFILE>";
    ASSERT_TRUE(
        files.Load(files.Build("x.tbe", control, {{1, data, false}, {2, sheet, false}}), catalog));
    xmlNodePtr sec = catalog->SingleNode("//SEC");
    // "Sec" shows the transform starts at SEC, not at the document root, which would print
    // "document root". "Cat" shows /CATALOG is still reachable. queryId arrives as 1, SEC's
    // OBJECTID; g_lang keeps its default "none"; and node-set counts 2.
    EXPECT_EQ(catalog->TransformNode(sec, *catalog->TreeRootXsl()), "Sec|Cat|1|none|2");
    // Sets the global g_lang to "de" for later transformations.
    catalog->UpdateGlobals("g_lang=de");
    // Compiled once, run again with other parameters.
    EXPECT_EQ(catalog->TransformNode(sec, *catalog->TreeRootXsl()), "Sec|Cat|1|de|2");
}

} // namespace
} // namespace zv::test
