// Catalogs made to do harm, opened and shown as a person would: each ends in its expected
// outcome (a message, or a page without what it reached for), nothing is written outside the
// program's own directories, and the window stays usable.
#include "support/WindowFixture.h"

#include "platform/Files.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace zv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Opens catalogs built to go wrong or reach too far: deep nesting, entity expansion, support names
// that leave the catalog's folder, stylesheets that read other files, write files or run without
// end. Each case must end in exactly one message or in a page saying the object could not be
// shown. Sheet wraps a template body in an XSLT 1.0 stylesheet with HTML output. Hostile builds a
// catalog from a data block, an outline sheet, a view sheet and optional support entries, and Open
// adds it and returns only the messages it caused. Outside lists the test folder, without the
// temporary directory, before and after, so any file written elsewhere shows up as a difference.
std::string Sheet(const std::string& body) {
    return "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
           "<xsl:output method=\"html\"/>" +
           body + "</xsl:stylesheet>";
}

class HostileCatalogTest : public WindowTest {
  protected:
    // A catalog with one view whose stylesheet is `view`, support entries `supports`.
    std::string Hostile(const std::string& name, const std::string& data, const std::string& view,
                        const std::string& supports = "") {
        // The control holds one view, Main, both displayed and default, drawn by block 3. Support
        // entries are appended inside the same control text.
        const std::string control =
            SimpleControl("<VIEWS><VIEW NAME=\"Main\" DISPLAY=\"1\" DEFAULT=\"1\"><XSL ID=\"3\"/>"
                          "</VIEW></VIEWS>" +
                          supports);
        // The outline's root copies the data's root element, so the view finds it.
        std::vector<Block> blocks = {
            {1, data, true},
            {2,
             Sheet("<xsl:template match=\"*\"><T><xsl:copy><xsl:copy-of select=\"@*\"/>"
                   "</xsl:copy></T></xsl:template>"),
             false},
            {3, view, false}};
        // Block 4 gives a support entry with ID 4 some content to refer to.
        blocks.push_back({4, "x", false});
        return files.Build(name, control, blocks);
    }
    std::string Pipe(const std::string& name) {
        const std::string path = files.Dir() + "/" + name;
        // The pipe is created with mode 0600; its case expects a "File doesn't exist" message when
        // it is opened.
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path;
    }
    std::string Folder(const std::string& name) {
        const std::string path = files.Dir() + "/" + name;
        // A directory given a catalog's name, which must also be reported as missing.
        MakePrivateDirectory(path);
        return path;
    }
    // Everything in the test's folder outside the program's temporary directory.
    std::vector<std::string> Outside() {
        std::vector<std::string> names;
        // The rfind call at position 0 is a starts-with test: "temp/x" is skipped, while
        // "catalogs/c0.tbe" is kept.
        for (const std::string& name : ListTree(files.Dir()))
            if (name.rfind("temp", 0) != 0)
                names.push_back(name);
        return names;
    }
    // Opens the catalog; the messages it gave.
    std::vector<std::string> Open(const std::string& path) {
        // Earlier records are dropped so that Starting returns only this open's messages.
        screen.Take();
        window.AddFile(path, true);
        return screen.Starting("message|");
    }
};

TEST_F(HostileCatalogTest, BrokenOrOverreachingFilesEndInAMessage) {
    std::string nested;
    // 100,000 elements are opened and never closed.
    for (int i = 0; i < 100000; ++i)
        nested += "<a>";
    // l0 holds 30 characters, and each later entity refers to the one before it ten times. So l11
    // would expand to 10^11 copies, or 3×10^12 characters.
    std::string laughs = "<!DOCTYPE R [<!ENTITY l0 \"lollollollollollollollollollol\">";
    for (int i = 1; i < 12; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + [&] {
            std::string refs;
            for (int r = 0; r < 10; ++r)
                refs += "&l" + std::to_string(i - 1) + ";";
            return refs;
        }() + "\">";
    laughs += "]><R OBJECTID=\"1\">&l11;</R>";
    const std::string plain = Sheet("<xsl:template match=\"*\"><p>page</p></xsl:template>");
    // The expected messages are compared character for character with the program's text.
    const std::string corrupted = "The catalog data is corrupted and connot be loaded.";
    const std::string unexpected = "An unexpected error occurred.";
    struct Case {
        const char* name;
        std::string path;
        std::string message;
    };
    // The cases are: support names that climb out with slashes or backslashes or give an absolute
    // path, a file of 4096 0xff bytes, a pipe and a folder.
    const std::vector<Case> cases = {
        {"data nested 100,000 deep", Hostile("nested.tbe", nested, plain), corrupted},
        {"entity expansion", Hostile("laughs.tbe", laughs, plain), corrupted},
        {"support name climbing out",
         Hostile("climb.tbe", "<R OBJECTID=\"1\"/>", plain,
                 "<SUPPORT><FILE SRC=\"../../escaped.txt\" ID=\"4\"/></SUPPORT>"),
         unexpected},
        {"absolute support name",
         Hostile("absolute.tbe", "<R OBJECTID=\"1\"/>", plain,
                 "<SUPPORT><FILE SRC=\"" + files.Dir() + "/absolute.txt\" ID=\"4\"/></SUPPORT>"),
         unexpected},
        {"backslash support name climbing out",
         Hostile("backslash.tbe", "<R OBJECTID=\"1\"/>", plain,
                 "<SUPPORT><FILE SRC=\"..\\..\\escaped.txt\" ID=\"4\"/></SUPPORT>"),
         unexpected},
        {"not a catalog", files.Write("garbage.tbe", std::string(4096, '\xff')),
         "Invalid file header."},
        {"a pipe named like a catalog", Pipe("pipe.tbe"), "File doesn't exist"},
        {"a folder named like a catalog", Folder("folder.tbe"), "File doesn't exist"},
    };
    const std::vector<std::string> before = Outside();
    for (const Case& c : cases) {
        const std::vector<std::string> messages = Open(c.path);
        // Exactly one message must come from each case.
        ASSERT_EQ(messages.size(), 1u) << c.name;
        // The message holds a title, the exclamation kind, and a text joining the path and the
        // reason with CR LF.
        EXPECT_EQ(messages[0], "message|Tabulon Software Inc.\\ORX Zavizedu|exclamation|There were "
                               "errors loading " +
                                   c.path + "\r\n" + c.message)
            << c.name;
        // A failed open leaves no catalog, and the tree's first root keeps the key K.
        EXPECT_EQ(window.Catalogs().Count(), 0) << c.name;
        EXPECT_EQ(window.Tree().FirstRoot()->Key(), "K") << c.name;
    }
    EXPECT_EQ(Outside(), before);
    // An empty temporary directory shows that each support directory made during the failed loads
    // was removed again.
    EXPECT_THAT(ListTree(files.TempDir()), IsEmpty()); // every support directory went again
}

TEST_F(HostileCatalogTest, StylesheetsThatReachTooFarShowNothingOfIt) {
    files.Write("secret.xml", "<s>SECRET</s>");
    // The data's external entity points at the secret file by its absolute path.
    const std::string data = "<!DOCTYPE R [<!ENTITY x SYSTEM \"" + files.Dir() +
                             "/secret.xml\">]><R OBJECTID=\"1\">&x;</R>";
    // Each stylesheet either fails as a whole (a page saying so, with none of what it reached
    // for) or gives the page `page`.
    struct Case {
        const char* name;
        std::string view;
        std::string page;
    };
    // The stylesheets read a system file, read outside the catalog's folder, recurse without end,
    // or write a file through an extension element. The last case only shows the data, whose
    // entity must have stayed unresolved.
    const std::vector<Case> cases = {
        {"document() of /etc/passwd",
         Sheet("<xsl:template match=\"*\"><p><xsl:value-of "
               "select=\"document('/etc/passwd')\"/>|<xsl:value-of "
               "select=\"document('file:///etc/passwd')\"/></p></xsl:template>"),
         ""},
        {"document() outside the catalog's folder",
         Sheet("<xsl:template match=\"*\"><p><xsl:value-of "
               "select=\"document('../secret.xml')\"/></p></xsl:template>"),
         ""},
        {"endless recursion",
         Sheet("<xsl:template match=\"*\"><xsl:call-template name=\"r\"/>"
               "</xsl:template><xsl:template name=\"r\"><p/>"
               "<xsl:call-template name=\"r\"/></xsl:template>"),
         ""},
        {"writing a file",
         "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
         "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">"
         "<xsl:template match=\"*\"><exsl:document href=\"" +
             files.Dir() +
             "/written.txt\" method=\"text\">x</exsl:document><p>after</p>"
             "</xsl:template></xsl:stylesheet>",
         ""},
        {"the data's external entity",
         Sheet("<xsl:template match=\"*\"><p>[<xsl:value-of "
               "select=\".\"/>]</p></xsl:template>"),
         "write|<p>[]</p>\n"},
    };
    // The catalogs live one folder down, so that "../secret.xml" points outside their folder.
    MakePrivateDirectory(files.Dir() + "/catalogs");
    const std::vector<std::string> before = Outside();
    int n = 0;
    for (const Case& c : cases) {
        // The catalogs are named c0.tbe, c1.tbe and so on, inside the subfolder.
        const std::string name = "catalogs/c" + std::to_string(n++) + ".tbe";
        Open(Hostile(name, data, c.view));
        // The count stays 1 across the cases, so each open leaves one catalog listed.
        ASSERT_EQ(window.Catalogs().Count(), 1) << c.name;
        // Shown on opening; a click on the node in the tree afterwards must not fail either.
        TreeNode* root = window.Tree().FirstRoot();
        window.Navigation().ClickNode(root);
        // Opening writes the page, and the click on the same node adds no write, as with any
        // repeated display. That is why exactly one write is expected.
        const std::vector<std::string> writes = screen.Starting("write|");
        if (c.page.empty()) {
            ASSERT_EQ(writes.size(), 1u) << c.name;
            EXPECT_NE(writes[0].find("could not show this object"), std::string::npos) << c.name;
            // No fragment of the system file or of the secret may reach the page.
            EXPECT_EQ(writes[0].find("root:"), std::string::npos) << c.name;
            EXPECT_EQ(writes[0].find("SECRET"), std::string::npos) << c.name;
        } else
            EXPECT_THAT(writes, ::testing::ElementsAre(c.page)) << c.name;
    }
    // Only the catalogs themselves were added.
    std::vector<std::string> added = Outside();
    // Entries under catalogs/ are removed before the comparison, so any other new file fails the
    // test.
    added.erase(std::remove_if(added.begin(), added.end(),
                               [](const std::string& f) { return f.rfind("catalogs/", 0) == 0; }),
                added.end());
    EXPECT_EQ(added, before);
    EXPECT_FALSE(FileExists(files.Dir() + "/written.txt"));
}

TEST_F(HostileCatalogTest, RefusedAndFailedStylesheetReadsLeaveADiagnostic) {
    // An unclosed element, so the file is not well-formed.
    files.Write("broken.xml", "<a>");
    struct Case {
        const char* name;
        std::string address;
        std::vector<std::string> reasonParts;
        bool rendered; // else the page says it could not show the object
    };
    // The cases are: an absolute path refused as outside the catalog, a network address, a catalog
    // file that fails to parse, and a 5,001-character address.
    const std::vector<Case> cases = {
        {"outside the catalog",
         "/etc/passwd",
         {"document(): reading /etc/passwd refused: it is not a file of the catalog"},
         false},
        {"over the network", "http://example.invalid/x.xml", {"x.xml refused", "network"}, false},
        {"the catalog's file, not XML", "broken.xml", {"broken.xml is not well-formed"}, true},
        {"an address of 5,000 characters", "/" + std::string(5000, 'a'), {"/aaaa", "..."}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string view =
            Sheet("<xsl:template match=\"*\"><p>before|<xsl:value-of select=\"document('" +
                  c.address + "')\"/>|after</p></xsl:template>");
        // Cleared so the reasons checked belong to this case only.
        screen.diagnostics.clear();
        Open(Hostile("reads" + std::to_string(n++) + ".tbe", "<R OBJECTID=\"1\"/>", view));
        ASSERT_EQ(window.Catalogs().Count(), 1) << c.name;
        const std::vector<std::string> writes = screen.Starting("write|");
        ASSERT_EQ(writes.size(), 1u) << c.name;
        // Only the unparsable catalog file still renders, with an empty value between before and
        // after. The refused reads fail the whole page.
        if (c.rendered)
            EXPECT_EQ(writes[0], "write|<p>before||after</p>\n") << c.name;
        else
            EXPECT_THAT(writes[0], HasSubstr("could not show this object")) << c.name;
        // Each expected part must appear in some diagnostic, for example the shortened address
        // ending in "...".
        for (const std::string& part : c.reasonParts)
            EXPECT_THAT(screen.diagnostics, ::testing::Contains(HasSubstr(part))) << c.name;
        // The stylesheet makes the address: a diagnostic quotes a bounded part of it.
        for (const std::string& diagnostic : screen.diagnostics)
            EXPECT_LT(diagnostic.size(), 1000u) << c.name;
    }
}

TEST_F(HostileCatalogTest, TreeStylesheetsRefusedReadsLeaveADiagnostic) {
    // The tree uses block 2 for the root and block 3 for the children, the view uses block 4, and
    // the data block is compressed.
    const std::string control =
        "<DATAFILE><DATA><R ID=\"1\" COMPRESSED=\"1\"/></DATA><TOC><XSL ID=\"2\" ROOT=\"1\"/>"
        "<XSL ID=\"3\"/></TOC><VIEWS><VIEW NAME=\"Main\" DISPLAY=\"1\" DEFAULT=\"1\">"
        "<XSL ID=\"4\"/></VIEW></VIEWS></DATAFILE>";
    // CHILD="1" makes the root look as if it has children, so expanding it runs the children
    // sheet.
    const std::string root =
        Sheet("<xsl:template match=\"*\"><T><xsl:copy><xsl:copy-of select=\"@*\"/>"
              "<xsl:attribute name=\"CHILD\">1</xsl:attribute></xsl:copy></T></xsl:template>");
    const std::string children =
        Sheet("<xsl:template match=\"*\"><PARENT><xsl:value-of "
              "select=\"document('/etc/passwd')\"/></PARENT></xsl:template>");
    const std::string view = Sheet("<xsl:template match=\"*\"><p>page</p></xsl:template>");
    Open(files.Build("treereads.tbe", control,
                     {{1, "<R OBJECTID=\"1\"><I OBJECTID=\"2\"/></R>", true},
                      {2, root, false},
                      {3, children, false},
                      {4, view, false}}));
    ASSERT_EQ(window.Catalogs().Count(), 1);
    screen.diagnostics.clear();
    TreeNode* top = window.Tree().FirstRoot();
    // Expanding runs the children sheet, whose document() read is refused.
    window.Navigation().ExpandNode(top);
    EXPECT_EQ(top->ChildCount(), 0u) << "a level that fails to list shows nothing";
    EXPECT_THAT(screen.diagnostics, ::testing::Contains(HasSubstr("reading /etc/passwd refused")));
    EXPECT_THAT(screen.diagnostics, ::testing::Contains(HasSubstr("the children of")));
}

TEST_F(HostileCatalogTest, RunawayXPathAndStylesheetsStopAtTheirBudget) {
    std::string data = "<R OBJECTID=\"1\">";
    for (int i = 0; i < 3000; ++i)
        data += "<I OBJECTID=\"" + std::to_string(i + 2) + "\"/>";
    data += "</R>";
    // With 3001 elements, each step of the outer predicate counts a set whose own predicate counts
    // every element. That makes about 3001^3, or 2.7×10^10, node visits. The &gt; escapes are
    // needed because the expression sits inside an XML attribute.
    const std::string nested = "//*[count(//*[count(//*) &gt; 0]) &gt; 0]";
    Open(Hostile("nested.tbe", data,
                 Sheet("<xsl:template match=\"/|*\"><p><xsl:value-of select=\"count(" + nested +
                       ")\"/></p></xsl:template>")));
    ASSERT_EQ(window.Catalogs().Count(), 1);
    const std::vector<std::string> writes = screen.Starting("write|");
    ASSERT_EQ(writes.size(), 1u);
    // The page reports the stop with wording that mentions steps.
    EXPECT_NE(writes[0].find("steps"), std::string::npos) << writes[0];
    // The same shape in a link selects nothing and leaves the page as it was.
    screen.Take();
    // The same expression, unescaped in a link, is refused: BeforeNavigate returns false and
    // nothing is written.
    EXPECT_FALSE(window.Links().BeforeNavigate("TBX://NAVIGATE=//*[count(//*[count(//*) > 0]) > 0]",
                                               screen));
    EXPECT_THAT(screen.Starting("write|"), IsEmpty());
}

TEST_F(HostileCatalogTest, TransformationsStopAtTheirTimeAndMemory) {
    std::string data = "<R OBJECTID=\"1\">";
    for (int i = 0; i < 2000; ++i)
        data += "<I OBJECTID=\"" + std::to_string(i + 2) + "\"/>";
    data += "</R>";
    struct Case {
        const char* name;
        std::string view;
        const char* seconds; // the limits set for the case
        const char* megabytes;
        const char* reason;
    };
    // The string doubles from 16 characters on each call, so 64 MB is passed after about 22 calls.
    // Three nested loops over 2000 items give 8×10^9 paragraphs. Two nested loops give 4,000,000
    // elements against a 0.05-second limit.
    const Case cases[] = {
        {"a string doubled at each step",
         Sheet("<xsl:template match=\"/|*\"><xsl:call-template name=\"d\"><xsl:with-param "
               "name=\"s\" select=\"'0123456789abcdef'\"/></xsl:call-template></xsl:template>"
               "<xsl:template name=\"d\"><xsl:param name=\"s\"/><xsl:call-template "
               "name=\"d\"><xsl:with-param name=\"s\" select=\"concat($s, $s)\"/>"
               "</xsl:call-template></xsl:template>"),
         "10", "64", "MB of memory"},
        {"output without end",
         Sheet("<xsl:template match=\"/|*\"><xsl:for-each select=\"//I\"><xsl:for-each "
               "select=\"//I\"><xsl:for-each select=\"//I\"><p>output bomb</p>"
               "</xsl:for-each></xsl:for-each></xsl:for-each></xsl:template>"),
         "10", "64", "MB of memory"},
        {"a slow page",
         Sheet("<xsl:template match=\"/|*\"><xsl:for-each select=\"//I\"><xsl:for-each "
               "select=\"//I\"><b/></xsl:for-each></xsl:for-each></xsl:template>"),
         "0.05", "1024", "seconds"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The limits are set before the open because the page renders during it. They are removed
        // afterwards so later cases and tests do not inherit them.
        setenv("ZAVIZEDU_TRANSFORM_SECONDS", c.seconds, 1);
        setenv("ZAVIZEDU_TRANSFORM_MEGABYTES", c.megabytes, 1);
        screen.Take();
        const auto start = std::chrono::steady_clock::now();
        Open(Hostile("budget" + std::to_string(n++) + ".tbe", data, c.view));
        // Only the open is timed, and the page is rendered within it.
        const auto took = std::chrono::steady_clock::now() - start;
        unsetenv("ZAVIZEDU_TRANSFORM_SECONDS");
        unsetenv("ZAVIZEDU_TRANSFORM_MEGABYTES");
        const std::vector<std::string> writes = screen.Starting("write|");
        ASSERT_EQ(writes.size(), 1u) << c.name;
        // The page must say the transformation was stopped and name the limit that stopped it.
        EXPECT_NE(writes[0].find("was stopped"), std::string::npos) << c.name << writes[0];
        EXPECT_NE(writes[0].find(c.reason), std::string::npos) << c.name << writes[0];
        // Twenty seconds bounds the whole open, so the stop must come long before the work could
        // finish.
        EXPECT_LT(took, std::chrono::seconds(20)) << c.name;
    }
}

} // namespace
} // namespace zv::test
