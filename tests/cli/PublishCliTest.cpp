// zavizedu-cli check and export: planted faults found on the right objects, the sample clean,
// and exported sites whose every internal address resolves inside the site.
#include "support/CliRun.h"
#include "support/TestCatalog.h"

#include "platform/Files.h"
#include "view/HtmlPage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

namespace zv::test {
namespace {

// Single quotes keep paths whole in the shell command line.
std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

// An outline root named like the data's root, so that the viewer can show it.
const char* const kOutlineRoot =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:template match=\"/|*\"><R><CATALOG OBJECTID=\"{@OBJECTID}\" LABEL=\"root\" "
    "CHILD=\"1\"/></R></xsl:template></xsl:stylesheet>";

// Item pages show the item and, when it has one, a link to its LINK attribute; FAIL makes the
// stylesheet stop with an error.
const char* const kViewXsl =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"html\"/>"
    "<xsl:template match=\"ITEM\"><xsl:if test=\"@FAIL\"><xsl:message terminate=\"yes\">"
    "boom</xsl:message></xsl:if><html><head><link rel=\"stylesheet\" href=\"{@CSS}\"/></head>"
    "<body><p>Item <xsl:value-of select=\"@OBJECTID\"/></p><xsl:if test=\"@LINK\">"
    "<a href=\"{@LINK}\">go</a></xsl:if></body></html></xsl:template>"
    "<xsl:template match=\"CATALOG|GROUP\"><html><body><p>Group <xsl:value-of "
    "select=\"@OBJECTID\"/></p><a href=\"TBX://NAVIGATE/10\">first item</a>"
    "<a href=\"TBX://PRINT\">print</a><a href=\"TBX://TREE=0\">no tree</a></body></html>"
    "</xsl:template></xsl:stylesheet>";

// One fault of each kind, each on an object of its own.
const char* const kFaultyData =
    "<CATALOG OBJECTID=\"0\"><GROUP OBJECTID=\"1\">"
    "<ITEM OBJECTID=\"10\" CSS=\"style.css\" LINK=\"TBX://NAVIGATE/11\"/>"
    "<ITEM OBJECTID=\"11\" CSS=\"style.css\" LINK=\"TBX://NAVIGATE/999\"/>"
    "<ITEM OBJECTID=\"12\" CSS=\"style.css\"/><ITEM OBJECTID=\"12\" CSS=\"style.css\"/>"
    "<ITEM OBJECTID=\"13\" CSS=\"style.css\" FAIL=\"1\"/>"
    "<ITEM OBJECTID=\"14\" CSS=\"missing.css\"/>"
    "<ITEM OBJECTID=\"15\" CSS=\"style.css\" LINK=\"TBX://NAVIGATE=//ITEM[@CSS]\"/>"
    "<ITEM OBJECTID=\"16\" CSS=\"style.css\" LINK=\"TBX://VIEW=Nowhere\"/>"
    "<ITEM OBJECTID=\"17\" CSS=\"../../../etc/passwd\" LINK=\"TBX://NAVIGATE=//ITEM[\"/>"
    "<ITEM OBJECTID=\"18\" CSS=\"../support/../../x.css\"/>"
    "</GROUP></CATALOG>";

// The names line up with the blocks: style.css is block 4, and view Main uses XSL block 3. The
// search query has one malformed node test ("ITEM[") and one that matches nothing, which gives the
// "search error" finding without an object.
std::string FaultyControl() {
    return SimpleControl("<SUPPORT><FILE SRC=\"style.css\" ID=\"4\"/></SUPPORT>"
                         "<VIEWS><VIEW NAME=\"Main\" DISPLAY=\"1\" DEFAULT=\"1\"><XSL ID=\"3\"/>"
                         "</VIEW></VIEWS>"
                         "<SEARCH><QUERY><E LABEL=\"Bad\" NODE=\"ITEM[\" PATH=\".\"/>"
                         "<E LABEL=\"None\" NODE=\"NOTHING\" PATH=\".\"/></QUERY>"
                         "<DISPLAY><C LABEL=\"Id\" NODE=\"@OBJECTID\"/></DISPLAY></SEARCH>");
}

// Block ids are the ones the control file refers to: 2 for the outline, 3 for the view, 4 for the
// style sheet's text.
std::vector<Block> FaultyBlocks() {
    std::vector<Block> blocks = {{1, kFaultyData, true}, {2, kOutlineRoot, false}};
    blocks.push_back({3, kViewXsl, false});
    blocks.push_back({4, "p { color: black }", false});
    return blocks;
}

// Every href, src and background of the site's pages that is not a web address, a script or
// a fragment, with the page it is on.
std::vector<std::pair<std::string, std::string>> InternalAddresses(const std::string& site) {
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(site)) {
        if (entry.path().extension() != ".html")
            continue;
        HtmlPage page(ReadWholeFile(entry.path().string()));
        page.ForEachAddress([&](xmlNodePtr, const std::string&, const std::string& value) {
            if (value.empty() || value[0] == '#' || value.rfind("javascript:", 0) == 0 ||
                value.rfind("http", 0) == 0 || value.rfind("about:", 0) == 0 ||
                value.rfind("mailto:", 0) == 0)
                return;
            found.emplace_back(entry.path().string(), value);
        });
    }
    return found;
}

void ExpectSiteResolves(const std::string& site) {
    const auto addresses = InternalAddresses(site);
    EXPECT_FALSE(addresses.empty());
    // weakly_canonical folds ".." and links, so the prefix test below sees where a path really
    // ends up.
    const std::string root = std::filesystem::weakly_canonical(site).string();
    for (const auto& [page, address] : addresses) {
        // Cuts at the first '#' or '?': "a.html?x#y" becomes "a.html". With neither present, min
        // is npos and substr keeps the whole address.
        const std::string target =
            address.substr(0, std::min(address.find('#'), address.find('?')));
        const std::filesystem::path resolved =
            std::filesystem::weakly_canonical(std::filesystem::path(page).parent_path() / target);
        EXPECT_TRUE(std::filesystem::exists(resolved)) << page << ": " << address;
        // The resolved path must begin with the site's root, so no address leads outside the site.
        EXPECT_EQ(resolved.string().rfind(root, 0), 0u) << page << ": " << address;
    }
}

std::string AllText(const std::string& site) {
    std::string text;
    // Joins the contents of every regular file under the site, in ListTree's order, so that two
    // sites can be compared byte for byte.
    for (const std::string& name : ListTree(site)) {
        if (std::filesystem::is_regular_file(site + "/" + name))
            text += ReadWholeFile(site + "/" + name);
    }
    return text;
}

TEST(CheckCliTest, FindsEachPlantedFaultOnItsObject) {
    TestCatalogs files;
    const std::string path = files.Build("faulty.tbe", FaultyControl(), FaultyBlocks());
    // With --json each finding is one line, and errors make the status 1.
    CliRun run = RunCli("check --json " + Quote(path));
    EXPECT_EQ(run.status, 1) << run.out;
    std::set<std::string> found;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        // Each line must carry kind, severity and object in this order. The object may be empty,
        // as for search findings.
        static const std::regex fields(
            R"re("kind":"([a-z-]+)","severity":"([a-z]+)","object":"([0-9]*)")re");
        // An ASSERT inside the loop stops the test at the first line that does not match.
        ASSERT_TRUE(std::regex_search(line, match, fields)) << line;
        // Builds keys such as "broken-link error 11".
        found.insert(match[1].str() + " " + match[2].str() + " " + match[3].str());
    }
    // Object 17 yields two findings: its malformed link and its CSS path leading out of the
    // support files. The search key ends in a space because its object is empty. Each key must
    // appear exactly once in the set.
    for (const char* expected : {
             "duplicate-id error 12",
             "broken-link error 11",
             "stylesheet error 13",
             "missing-file error 14",
             "ambiguous-link warning 15",
             "bad-view error 16",
             "malformed-link error 17",
             "missing-file error 17",
             "missing-file error 18",
             "search error ",
         })
        EXPECT_EQ(found.count(expected), 1u) << expected << "\n" << run.out;
    // The good item, its group and the root have nothing to report.
    for (const std::string& problem : found) {
        // The text after the last space is the object; for the search finding it is empty.
        const std::string object = problem.substr(problem.rfind(' ') + 1);
        EXPECT_TRUE(object != "10" && object != "1" && object != "0") << problem;
    }
    // The summary names the kinds and their first objects.
    CliRun human = RunCli("check " + Quote(path));
    EXPECT_EQ(human.status, 1);
    EXPECT_NE(human.out.find("broken-link"), std::string::npos) << human.out;
    EXPECT_NE(human.out.find("object 11"), std::string::npos) << human.out;
}

TEST(CheckCliTest, TheSampleChecksCleanAndUsageErrorsAreTwo) {
    CliRun run = RunCli("check --json " + Quote(SAMPLE_CATALOG));
    EXPECT_EQ(run.status, 0) << run.out;
    // The sample may have warnings but no errors.
    EXPECT_EQ(run.out.find("\"severity\":\"error\""), std::string::npos) << run.out;
    // An unknown view is a usage error (2); a missing catalog gives 1.
    EXPECT_EQ(RunCli("check --view Nowhere " + Quote(SAMPLE_CATALOG)).status, 2);
    EXPECT_EQ(RunCli("check /nonexistent/x.tbe").status, 1);
}

TEST(CheckCliTest, PagesInTheBrowserEngineReportScriptErrorsRefusedRequestsAndDialogs) {
    TestCatalogs files;
    // Only objects with BAD load a picture from an unreachable address and run a script that opens
    // an alert, then calls an undefined function. Object 10 has BAD and the root does not.
    const char* const view =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:output method=\"html\"/><xsl:template match=\"*\"><html><body><p>Object "
        "<xsl:value-of select=\"@OBJECTID\"/></p><xsl:if test=\"@BAD\">"
        "<img src=\"http://192.0.2.1/x.png\"/>"
        "<script>alert('nobody answers'); notDefinedAnywhere();</script>"
        "</xsl:if></body></html></xsl:template></xsl:stylesheet>";
    std::vector<Block> blocks = {
        {1, "<CATALOG OBJECTID=\"0\"><ITEM OBJECTID=\"10\" BAD=\"1\"/></CATALOG>", true},
        {2, kOutlineRoot, false}};
    blocks.push_back({3, view, false});
    const std::string path = files.Build(
        "scripts.tbe",
        SimpleControl("<VIEWS><VIEW NAME=\"Main\" DISPLAY=\"1\" DEFAULT=\"1\"><XSL ID=\"3\"/>"
                      "</VIEW></VIEWS>"),
        blocks);
    CliRun run = RunCli("check --json --pages 5 " + Quote(path), true);
#ifdef ZAVIZEDU_HAS_VIEWER
    // With the viewer built in, page probing runs, and the script error makes the status 1.
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find(R"("kind":"page-script","severity":"error","object":"10")"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(R"("kind":"page-request","severity":"warning","object":"10")"),
              std::string::npos)
        << run.out;
    // A dialog the page opens is closed unanswered: the probe goes on past it.
    EXPECT_NE(
        run.out.find(
            R"("kind":"page-dialog","severity":"warning","object":"10","view":"Main","text":"nobody answers")"),
        std::string::npos)
        << run.out;
    // The root has no BAD attribute, so it must report nothing.
    EXPECT_EQ(run.out.find(R"("object":"0")"), std::string::npos) << run.out;
#else
    // Without the viewer, --pages is refused as a usage error that names the viewer.
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.out.find("needs the viewer"), std::string::npos) << run.out;
#endif
}

TEST(ExportCliTest, TheSampleBecomesASiteWhoseLinksResolve) {
    TestCatalogs files;
    // The target folder's parents do not exist yet; export has to create them.
    const std::string site = files.Dir() + "/site/nested";
    CliRun run = RunCli("export " + Quote(SAMPLE_CATALOG) + " " + Quote(site), true);
    ASSERT_EQ(run.status, 0) << run.out;
    ExpectSiteResolves(site);
    EXPECT_TRUE(FileExists(site + "/index.html"));
    // A page is written whole: the root's ends with the publisher's address.
    EXPECT_NE(ReadWholeFile(site + "/1-fasteners-tbe/1-price-list/0.html").find("Portfield"),
              std::string::npos);
    // The leak checks below search every file of the site, not only its pages.
    const std::string text = AllText(site);
    // Nothing of the exporting machine: not the catalog's folder, the output, the support
    // files' temporary copies.
    const std::string sampleDir = std::filesystem::path(SAMPLE_CATALOG).parent_path().string();
    EXPECT_EQ(text.find(sampleDir), std::string::npos);
    EXPECT_EQ(text.find(files.Dir()), std::string::npos);
    EXPECT_EQ(text.find("file:"), std::string::npos);

    // Same input, same bytes; a folder that holds anything needs --force.
    const std::string again = files.Dir() + "/again";
    ASSERT_EQ(RunCli("export " + Quote(SAMPLE_CATALOG) + " " + Quote(again)).status, 0);
    // A second export of the same catalog must give the same file names and the same bytes.
    EXPECT_EQ(ListTree(site), ListTree(again));
    EXPECT_EQ(text, AllText(again));
    // again now holds files, so the same export is refused with status 2 and a hint about --force;
    // with --force it succeeds.
    CliRun refused = RunCli("export " + Quote(SAMPLE_CATALOG) + " " + Quote(again), true);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.out.find("--force"), std::string::npos) << refused.out;
    EXPECT_EQ(RunCli("export --force " + Quote(SAMPLE_CATALOG) + " " + Quote(again)).status, 0);
}

TEST(ExportCliTest, AFaultyCatalogStaysInsideItsSite) {
    TestCatalogs files;
    const std::string path = files.Build("faulty.tbe", FaultyControl(), FaultyBlocks());
    const std::string parent = files.Dir() + "/out";
    const std::string site = parent + "/site";
    // A faulty catalog still exports (status 0). The item whose stylesheet terminates is reported
    // as "could not show".
    CliRun run = RunCli("export " + Quote(path) + " " + Quote(site), true);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("could not show"), std::string::npos) << run.out;
    ExpectSiteResolves(site);
    // The first entry under out must be site: the export writes nothing beside its own folder.
    EXPECT_EQ(ListTree(parent).front(), "site");
    // No written path contains "..", whatever the planted CSS paths ask for.
    for (const std::string& name : ListTree(site))
        EXPECT_EQ(name.find(".."), std::string::npos) << name;
    // Pages for every item, the print link for the browser's, tree links inert.
    const std::string text = AllText(site);
    // The duplicate id 12 still gets its page.
    EXPECT_NE(text.find("Item 12"), std::string::npos);
    EXPECT_NE(text.find("javascript:window.print()"), std::string::npos);
    EXPECT_NE(text.find("This link needs the ORX Zavizedu viewer."), std::string::npos);
}

} // namespace
} // namespace zv::test
