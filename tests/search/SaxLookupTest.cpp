// The side-data record lookup: which records match, what is copied, and how results come and go
// in the catalog's data document.
#include "support/TestCatalog.h"

#include "catalog/ContainerWriter.h"
#include "platform/Files.h"
#include "platform/PrivateTempDir.h"
#include "platform/XmlDocument.h"
#include "search/SaxLookup.h"

#include <gtest/gtest.h>

namespace zv::test {
namespace {

// Returns the text after the last slash. With no slash, rfind gives npos, which wraps to 0 when 1
// is added, so the whole path comes back.
std::string FileNameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

class SaxLookupTest : public ::testing::Test {
  protected:
    void SetUp() override { LoadCatalog("<ROOT OBJECTID=\"0\"><X OBJECTID=\"1\"/></ROOT>"); }

    // Each call builds a new file, c1.tbe, c2.tbe and so on, so a reload never writes over the
    // catalog still loaded. The ASSERT leaves only this helper, not the test.
    void LoadCatalog(const std::string& data) {
        std::string path = files.Build("c" + std::to_string(++built_) + ".tbe", SimpleControl(),
                                       SimpleBlocks(data));
        ASSERT_TRUE(files.Load(path, catalog)) << catalog->LoadError();
    }

    // The QUERY elements of the data document, serialised one after another.
    std::string Results() const {
        std::string out;
        // Only direct children of the document element are looked at, which is where the checks
        // below expect a lookup's QUERY elements.
        for (xmlNodePtr node : ChildElements(catalog->DocumentElement())) {
            if (NodeName(node) == "QUERY")
                out += NodeXml(node);
        }
        return out;
    }

    TestCatalogs files;
    std::unique_ptr<CExplorerPricelist> catalog;

  private:
    int built_ = 0;
};

// One lookup: a description for the trace, the side-data document, the element name and key text
// to look for, and the QUERY elements expected afterwards, serialised.
struct LookupCase {
    const char* what;
    const char* document;
    const char* tag;
    const char* text;
    const char* results;
};

// Names and key texts match without regard to case, and the key is the first run of text directly
// inside the element. Every expected result carries id 1, and the cases pin down what counts as
// one run.
const LookupCase kLookups[] = {
    {"record found and its fields copied", "<L><ITEM>ABC<NAME>x</NAME><P>5</P></ITEM></L>", "item",
     "abc", "<QUERY id=\"1\"><NAME>x</NAME><P>5</P></QUERY>"},
    {"no record with that text", "<L><ITEM>ABC<NAME>x</NAME></ITEM></L>", "ITEM", "ABD", ""},
    {"text after a child element is no key", "<L><ITEM><K/>ABC<NAME>x</NAME></ITEM></L>", "ITEM",
     "ABC", ""},
    {"key in a child: copying ends at its end tag",
     "<L><ITEM><ID>ABC</ID><NAME>x</NAME></ITEM></L>", "ID", "ABC", "<QUERY id=\"1\"/>"},
    {"whitespace replaces the text of the element copied last",
     "<L>\n <ITEM>A<NAME>x</NAME>\n  <P>5</P>\n </ITEM>\n <ITEM>B<N>1</N></ITEM>\n</L>", "ITEM",
     "A", "<QUERY id=\"1\"><NAME>\n  </NAME><P>\n </P></QUERY>"},
    {"two records, two results",
     "<L><ITEM>A<N>1</N></ITEM><ITEM>B</ITEM><ITEM>a<N>2</N></ITEM></L>", "ITEM", "A",
     "<QUERY id=\"1\"><N>1</N></QUERY><QUERY id=\"1\"><N>2</N></QUERY>"},
    {"nested elements side by side, attributes left out",
     "<L><ITEM>K<A x=\"1\"><B>1</B><C>2</C></A><D>3</D></ITEM></L>", "ITEM", "K",
     "<QUERY id=\"1\"><A/><B>1</B><C>2</C><D>3</D></QUERY>"},
    {"first end tag of the name ends the record",
     "<L><ITEM>K<ITEM>x</ITEM><N>1</N></ITEM><N>2</N></L>", "ITEM", "K",
     "<QUERY id=\"1\"><ITEM>x</ITEM></QUERY>"},
    {"another element before the text leaves the tag", "<L><ITEM><B/>K<N>1</N></ITEM></L>", "ITEM",
     "K", ""},
    {"character reference splits the key", "<L><ITEM>AB&#67;<N>1</N></ITEM></L>", "ITEM", "ABC",
     ""},
    {"run before a character reference is the key", "<L><ITEM>AB&#x43;D<N>1</N></ITEM></L>", "ITEM",
     "ab", "<QUERY id=\"1\"><N>1</N></QUERY>"},
    {"a reference is a run of its own", "<L><ITEM>K<N>a&#66;c</N></ITEM></L>", "ITEM", "K",
     "<QUERY id=\"1\"><N>c</N></QUERY>"},
    {"entity reference splits the key", "<L><ITEM>A&amp;B<N>1</N></ITEM></L>", "ITEM", "A&B", ""},
    {"CDATA section is one run", "<L><ITEM><![CDATA[A<B]]><N>1</N></ITEM></L>", "ITEM", "a<b",
     "<QUERY id=\"1\"><N>1</N></QUERY>"},
    {"CDATA then text are two runs", "<L><ITEM><![CDATA[AB]]>C<N>1</N></ITEM></L>", "ITEM", "ABC",
     ""},
    {"adjacent CDATA sections are two runs",
     "<L><ITEM><![CDATA[A]]><![CDATA[B]]><N>1</N></ITEM></L>", "ITEM", "AB", ""},
    {"comment ends a run", "<L><ITEM>A<!-- c -->B<N>1</N></ITEM></L>", "ITEM", "A",
     "<QUERY id=\"1\"><N>1</N></QUERY>"},
    {"names and texts without regard to case, Latin-1 letters too",
     "<l><Item>\xC3\x84pfel<n>1</n></Item></l>", "ITEM", "\xC3\xA4PFEL",
     "<QUERY id=\"1\"><n>1</n></QUERY>"},
    {"local names of namespaced elements",
     "<r:L xmlns:r=\"urn:r\"><r:ITEM>K<r:N>1</r:N></r:ITEM></r:L>", "ITEM", "K",
     "<QUERY id=\"1\"><N>1</N></QUERY>"},
    {"declared entity expands, as a run of its own",
     "<!DOCTYPE L [<!ENTITY e \"EE\">]><L><ITEM>K<N>x&e;</N><M>&e;</M></ITEM></L>", "ITEM", "K",
     "<QUERY id=\"1\"><N>EE</N><M>EE</M></QUERY>"},
    {"external entity is not read",
     "<!DOCTYPE L [<!ENTITY x SYSTEM \"/etc/passwd\">]><L><ITEM>K<N>&x;</N></ITEM></L>", "ITEM",
     "K", "<QUERY id=\"1\"><N/></QUERY>"},
    {"fatal error keeps what was copied before it",
     "<L><ITEM>K<N>1</N></ITEM><ITEM>K<N>2</N><bad></ITEM><ITEM>K</ITEM></L>", "ITEM", "K",
     "<QUERY id=\"1\"><N>1</N></QUERY><QUERY id=\"1\"><N>2</N><bad/></QUERY>"},
};

TEST_F(SaxLookupTest, RecordsInDocuments) {
    // Chunks of one and seven bytes cut every run somewhere: what the handler sees must not
    // depend on where the parser's buffers end.
    for (size_t chunk : {size_t{1}, size_t{7}, kSaxChunkSize}) {
        for (const LookupCase& c : kLookups) {
            SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(chunk));
            // Each case starts from a catalog with no results, so QUERY elements from the previous
            // case cannot show up.
            LoadCatalog("<ROOT OBJECTID=\"0\"/>");
            // The previous case's file is removed before this case's document is written under the
            // same name.
            std::string path = files.Dir() + "/side.xml";
            ::unlink(path.c_str());
            files.Write("side.xml", c.document);
            // The last argument sets how many bytes are handed to the parser at a time.
            SaxLookup(*catalog, path, c.tag, c.text, files.TempDir(), chunk);
            EXPECT_EQ(Results(), c.results);
        }
    }
}

TEST_F(SaxLookupTest, LongRecordFarIntoTheFile) {
    // Texts longer than the parser's internal pieces, with letters that need decoding, in a
    // record that lies beyond the first buffers.
    std::string key;
    std::string value;
    // In the key, 234 of the 700 positions get a two-byte sequence, making 934 bytes. The value
    // has 140 four-byte pieces ending in CR LF and 560 six-byte words, making 3920 bytes.
    for (int i = 0; i < 700; ++i) {
        key += i % 3 == 0 ? "\xC3\xA9" : "k";
        value += i % 5 == 0 ? "\xC3\xBC\r\n" : "value ";
    }
    std::string document = "<L>";
    for (int i = 0; i < 40; ++i)
        document += "<ITEM>" + key + std::to_string(i) + "<V>" + value + "</V></ITEM>\n";
    document += "<ITEM>" + key + "<V>" + value + "</V><W>&lt;" + value + "&gt;</W><X><![CDATA[" +
                value + "]]></X></ITEM></L>";
    files.Write("long.xml", document);

    // XML parsing turns each CR LF into a single LF, so the expected value is the written one with
    // every carriage return removed.
    std::string expected = value;
    for (size_t at = expected.find('\r'); at != std::string::npos; at = expected.find('\r'))
        expected.erase(at, 1);
    // 4093 bytes does not divide the document evenly, so buffer ends fall at varying places inside
    // the long texts.
    for (size_t chunk : {size_t{1}, size_t{4093}, kSaxChunkSize}) {
        SCOPED_TRACE(chunk);
        SaxLookup(*catalog, files.Dir() + "/long.xml", "ITEM", key, files.TempDir(), chunk);
        // Each pass removes the previous pass's result before adding its own, so a single QUERY
        // stands under ROOT.
        xmlNodePtr query = catalog->SingleNode("/ROOT/QUERY");
        ASSERT_NE(query, nullptr);
        std::vector<xmlNodePtr> fields = ChildElements(query);
        ASSERT_EQ(fields.size(), 3u);
        EXPECT_EQ(NodeText(fields[0]), expected);
        EXPECT_EQ(NodeText(fields[1]), ">"); // the last run: the reference
        EXPECT_EQ(NodeText(fields[2]), expected);
    }
}

TEST_F(SaxLookupTest, NextLookupRemovesOnlyTheFirstEarlierResult) {
    files.Write("two.xml", "<L><R>K<N>1</N></R><R>K<N>2</N></R><R>J<N>3</N></R></L>");
    std::string path = files.Dir() + "/two.xml";
    SaxLookup(*catalog, path, "R", "K", files.TempDir());
    ASSERT_EQ(Results(), "<QUERY id=\"1\"><N>1</N></QUERY><QUERY id=\"1\"><N>2</N></QUERY>");
    // Looking up J removes only the first earlier result, N 1, keeps N 2 and appends N 3.
    SaxLookup(*catalog, path, "R", "J", files.TempDir());
    EXPECT_EQ(Results(), "<QUERY id=\"1\"><N>2</N></QUERY><QUERY id=\"1\"><N>3</N></QUERY>");
    // A lookup with nothing to read still removes one.
    SaxLookup(*catalog, files.Dir() + "/none.xml", "R", "K", files.TempDir());
    EXPECT_EQ(Results(), "<QUERY id=\"1\"><N>3</N></QUERY>");
}

TEST_F(SaxLookupTest, ReadsOnlySideDataTheCatalogOwns) {
    const std::string record = "<L><account>alice<server>s</server><pw>p</pw></account></L>";
    PrivateTempDir elsewhere;
    WriteNewFile(elsewhere.Path() + "/accounts.xml", record);
    files.Write(".accounts.xml", record);
    files.Write("accounts.xml", record);
    // A file outside the catalog's folder, a hidden file inside it, and a path that climbs out
    // with .. into the other folder are all refused, leaving no results.
    for (const std::string& path :
         {elsewhere.Path() + "/accounts.xml", files.Dir() + "/.accounts.xml",
          files.Dir() + "/../" + FileNameOf(elsewhere.Path()) + "/accounts.xml"}) {
        SaxLookup(*catalog, path, "account", "alice", files.TempDir());
        EXPECT_EQ(Results(), "") << path;
    }
    // The same record in a plain file of the catalog's folder is read, and the fields after the
    // key are copied.
    SaxLookup(*catalog, files.Dir() + "/accounts.xml", "account", "alice", files.TempDir());
    EXPECT_EQ(Results(), "<QUERY id=\"1\"><server>s</server><pw>p</pw></QUERY>");
}

TEST_F(SaxLookupTest, ObjectIndexFollowsAddedAndRemovedResults) {
    // The existing result holds an element with OBJECTID 7, which goes when the lookup removes
    // that result.
    LoadCatalog("<ROOT OBJECTID=\"0\"><QUERY id=\"1\"><X OBJECTID=\"7\">old</X></QUERY>"
                "<Y OBJECTID=\"8\"/></ROOT>");
    ASSERT_NE(catalog->SingleNode("//*[@OBJECTID=7]"), nullptr); // the index is built now
    files.Write("s.xml", "<L><R>K<N>new</N></R></L>");

    SaxLookup(*catalog, files.Dir() + "/s.xml", "R", "K", files.TempDir());

    // The already built index follows the change: 7 is no longer found, 8 still finds Y, and the
    // copied N can be selected.
    EXPECT_EQ(catalog->SingleNode("//*[@OBJECTID=7]"), nullptr);
    EXPECT_EQ(catalog->SingleNode("//*[@OBJECTID=8]"), catalog->SingleNode("/ROOT/Y"));
    xmlNodePtr copied = catalog->SingleNode("/ROOT/QUERY[@id='1']/N");
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(NodeText(copied), "new");
    // Copied elements sort after the rest of the document.
    std::vector<xmlNodePtr> all = catalog->Query("//Y | //N");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1], copied);
}

TEST_F(SaxLookupTest, SideDataFileThroughTheViewersLookup) {
    // The side data is stored as a .tbr container under a name with a space, while the lookup is
    // given the .xml name with the space written as %20. It still finds the record, matching b2
    // against B2 without regard to case.
    files.Write("stock file.tbr",
                ContainerWriter::StoredForm("<L><S>A1<Q>3</Q></S><S>B2<Q>4</Q></S></L>", true));
    std::vector<std::string> reported;
    auto lookup = SaxLookupIn(files.TempDir(),
                              [&](const std::string& failure) { reported.push_back(failure); });
    lookup(*catalog, files.Dir() + "/stock%20file.xml", "S", "b2");
    EXPECT_EQ(Results(), "<QUERY id=\"1\"><Q>4</Q></QUERY>");
    // The lookup leaves a Serial.xml in the temporary folder it was given.
    EXPECT_TRUE(FileExists(files.TempDir() + "/Serial.xml"));

    // A damaged file: the earlier result goes, nothing comes, nothing breaks.
    std::string damaged = ContainerWriter::StoredForm("<L><S>A1<Q>3</Q></S></L>", true);
    // Dropping the last six bytes damages the stored form; the lookup still removes the earlier
    // result, adds nothing and reports nothing.
    files.Write("cut.tbr", damaged.substr(0, damaged.size() - 6));
    lookup(*catalog, files.Dir() + "/cut.xml", "S", "A1");
    EXPECT_EQ(Results(), "");
    EXPECT_TRUE(reported.empty());

    // The copy cannot be written: the viewer is told why.
    auto nowhere = SaxLookupIn(files.Dir() + "/no such folder",
                               [&](const std::string& failure) { reported.push_back(failure); });
    nowhere(*catalog, files.Dir() + "/stock%20file.xml", "S", "b2");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("stock%20file.xml: cannot create"), std::string::npos)
        << reported[0];
}

TEST_F(SaxLookupTest, EntityExpansionIsBounded) {
    std::string document = "<!DOCTYPE L [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
    char previous = 'a';
    // Ten levels, b to k, each refer ten times to the level before, so k would be ten to the tenth
    // times the length of a.
    for (char name = 'b'; name <= 'k'; ++name) {
        document += std::string("<!ENTITY ") + name + " \"";
        for (int i = 0; i < 10; ++i)
            document += std::string("&") + previous + ";";
        document += "\">";
        previous = name;
    }
    document += "]><L><R>K<N>&k;</N></R></L>";
    files.Write("bomb.xml", document);
    // The handlers are set up by hand, with the catalog to write into, the tag, the key text and
    // the result id all set before ParseSideData runs.
    ContentHandlerImpl content;
    ErrorHandlerImpl errors;
    content.SetXMLDom(*catalog);
    content.SetTag("R");
    content.SetQueryText("K");
    content.SetQueryId("1");
    // Parsing fails, yet the result and its N stay in the catalog, holding far less than the full
    // expansion.
    EXPECT_FALSE(ParseSideData(files.Dir() + "/bomb.xml", content, errors));
    xmlNodePtr copied = catalog->SingleNode("/ROOT/QUERY/N");
    ASSERT_NE(copied, nullptr);
    EXPECT_LT(NodeText(copied).size(), 1000000u);
}

} // namespace
} // namespace zv::test
