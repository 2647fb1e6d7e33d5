// An exported site as a browser reads it: Chromium (headless) shows the same text on three
// exported pages as on the viewer's pages of the same objects.
#include "support/CliRun.h"
#include "support/TestCatalog.h"

#include "platform/Files.h"

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <regex>
#include <sstream>

namespace zv::test {
namespace {

const char* const kChromium = "/usr/bin/chromium";

// The DOM Chromium builds for a file, scripts run.
std::string DumpDom(const std::string& file, const std::string& profile) {
    // Runs Chromium through the shell under a 60-second timeout, drops its error output and
    // returns only standard output, the serialized DOM. A crash or timeout therefore gives an
    // empty or cut-short string, not a failure here. Each call names its own profile folder, so
    // the browser keeps its state apart from any other run.
    return RunShell(std::string("timeout 60 ") + kChromium +
                    " --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir='" +
                    profile + "' --dump-dom 'file://" + file + "' 2>/dev/null")
        .out;
}

// Lets unique_ptr free the parsed document on every way out of VisibleText, the null case
// included.
struct DocFree {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};

// Elements whose text a reader does not see: script, style and head, matched without regard to
// case, and any element whose id is exactly "zv-nav". A node that is not an element is never
// skipped.
bool Skipped(xmlNodePtr node) {
    if (node->type != XML_ELEMENT_NODE)
        return false;
    if (xmlStrcasecmp(node->name, BAD_CAST "script") == 0 ||
        xmlStrcasecmp(node->name, BAD_CAST "style") == 0 ||
        xmlStrcasecmp(node->name, BAD_CAST "head") == 0)
        return true;
    // xmlGetProp hands back a copy, or null when there is no id. It is freed before returning on
    // both branches.
    xmlChar* id = xmlGetProp(node, BAD_CAST "id");
    const bool navigation = id != nullptr && xmlStrcmp(id, BAD_CAST "zv-nav") == 0;
    xmlFree(id);
    return navigation;
}

// Walks the siblings depth first and appends each text node's content with a trailing space. A
// skipped element's children are never visited, so its whole subtree drops out.
void CollectText(xmlNodePtr node, std::string& text) {
    for (; node != nullptr; node = node->next) {
        if (Skipped(node))
            continue;
        if (node->type == XML_TEXT_NODE && node->content != nullptr)
            text += reinterpret_cast<const char*>(node->content) + std::string(" ");
        CollectText(node->children, text);
    }
}

// The words a page shows, blanks folded: what a reader sees of it, without the site's own
// navigation.
std::string VisibleText(const std::string& dom) {
    // Recover mode, with errors, warnings and the network turned off, still builds a tree from
    // loose markup. If parsing fails, doc is null and the result is the empty string.
    std::unique_ptr<xmlDoc, DocFree> doc(htmlReadMemory(
        dom.data(), static_cast<int>(dom.size()), nullptr, "UTF-8",
        HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_RECOVER));
    std::string raw;
    if (doc)
        CollectText(xmlDocGetRootElement(doc.get()), raw);
    std::istringstream words(raw);
    std::string folded;
    // Splitting on whitespace and joining with single spaces makes the comparison blind to layout.
    // For example "  Price\n  list " becomes "Price list".
    for (std::string word; words >> word;)
        folded += (folded.empty() ? "" : " ") + word;
    return folded;
}

TEST(ExportBrowserTest, ChromiumShowsTheViewersTextOnExportedPages) {
    if (access(kChromium, X_OK) != 0)
        GTEST_SKIP() << "Debian's chromium package is not installed";
    TestCatalogs files;
    const std::string site = files.Dir() + "/site";
    // The exported page paths below assume the sample lays out as 1-fasteners-tbe/1-price-list
    // inside the site.
    ASSERT_EQ(RunCli("export '" SAMPLE_CATALOG "' '" + site + "'").status, 0);

    // The viewer's pages of the root, a section and a group, as the detail pane has them.
    const std::string script =
        files.Write("pages.txt", "open " SAMPLE_CATALOG "\nclick 1-:0:\ndump page\nexpand 1-:0:\n"
                                 "click 1-:0::1000:\ndump page\nexpand 1-:0::1000:\n"
                                 "click 1-:0::1000::1100:\ndump page\n");
    CliRun session = RunCli("script '" + script + "'");
    ASSERT_EQ(session.status, 0);
    std::vector<std::string> viewerPages;
    std::istringstream events(session.out);
    for (std::string line; std::getline(events, line);) {
        // Every output line must be JSON; parse throws on any other line, and the test fails.
        const nlohmann::json event = nlohmann::json::parse(line);
        if (event.value("event", "") == "page" && event.value("kind", "") == "html")
            viewerPages.push_back(event["html"]);
    }
    // Three "dump page" commands, so three pages, in the order root, section, group; exported[]
    // below is paired with them by index.
    ASSERT_EQ(viewerPages.size(), 3u) << session.out;

    const char* const exported[] = {"0.html", "1000.html", "1100.html"};
    for (size_t at = 0; at < 3; ++at) {
        const std::string viewerFile =
            files.Write("viewer" + std::to_string(at) + ".html", viewerPages[at]);
        // The viewer's HTML also goes through Chromium, so scripts on both sides have run before
        // their text is compared.
        const std::string viewerText = VisibleText(DumpDom(viewerFile, files.Dir() + "/p1"));
        const std::string siteText = VisibleText(
            DumpDom(site + "/1-fasteners-tbe/1-price-list/" + exported[at], files.Dir() + "/p2"));
        EXPECT_FALSE(viewerText.empty()) << exported[at];
        EXPECT_EQ(siteText, viewerText) << exported[at];
    }

    // The site's search page finds what the search window finds.
    CliRun search =
        RunCli("search '" SAMPLE_CATALOG "' --attribute Name --comparison Contains --text hexagon");
    std::smatch count;
    // The hit count comes from the CLI's JSON, captured as the digits after "count":.
    ASSERT_TRUE(std::regex_search(search.out, count, std::regex(R"("count":([0-9]+))")));
    const std::string found =
        VisibleText(DumpDom(site + "/1-fasteners-tbe/search.html#attribute=1&comparison=Contains"
                                   "&text=hexagon",
                            files.Dir() + "/p3"));
    // The page must show the CLI's number followed by " found", e.g. "3 found" for a count of 3.
    EXPECT_NE(found.find(count[1].str() + " found"), std::string::npos) << found;
    // Makes sure the two sides do not agree merely by both finding nothing.
    EXPECT_NE(std::stoi(count[1].str()), 0);
}

} // namespace
} // namespace zv::test
