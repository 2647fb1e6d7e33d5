// zavizedu-cli search and the script's find commands on the bundled sample.
#include "cli/ScriptSession.h"
#include "support/CliRun.h"
#include "support/TestCatalog.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zv::test {
namespace {

// Counts matches that may overlap, since each search restarts one byte after the previous match:
// "aa" occurs twice in "aaa".
size_t Occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Builds a search command line on the sample catalog, with the path single-quoted like the
// multi-word values in the arguments.
std::string Search(const std::string& arguments) {
    return std::string("search '") + SAMPLE_CATALOG + "' " + arguments;
}

TEST(SearchCliTest, SearchesTheSample) {
    struct Case {
        const char* arguments;
        int count;
    };
    const Case cases[] = {
        {"--attribute 'Article number' --comparison 'Starts With' --text 7045Z-M3", 6},
        {"--attribute 'where used' --comparison Equals --text NP-10X50", 3},
        {"--attribute Material --comparison Contains --text A4", 18},
        {"--attribute Name --comparison Equals --text 'no such name'", 0},
    };
    for (const Case& c : cases) {
        CliRun run = RunCli(Search(c.arguments));
        EXPECT_EQ(run.status, 0) << c.arguments;
        // rfind from position 0 can only match at the start, so this checks that the output begins
        // with the results event and its count.
        EXPECT_EQ(run.out.rfind("{\"event\":\"results\",\"count\":" + std::to_string(c.count) +
                                    ",\"rows\":[",
                                0),
                  0u)
            << run.out;
        // Each row carries exactly one key beginning with k_, so the number of keys equals the
        // number of rows.
        EXPECT_EQ(Occurrences(run.out, "\"key\":\"k_"), static_cast<size_t>(c.count));
    }
    CliRun where = RunCli(Search("--attribute 'Where used' --comparison Equals --text NP-10X50"));
    // One row in full: its key with the element path of the found article and the search as a
    // found parameter, its tag, and the five column values in heading order.
    EXPECT_NE(where.out.find("\"key\":\"k_311004:-:PRICELIST[@OBJECTID=0]/SECTION[@OBJECTID=5000]"
                             "/GROUP[@OBJECTID=5300]/FAMILY[@OBJECTID=5310]/ARTICLE[@OBJECTID="
                             "531004]:-:found=NP-10X50\",\"tag\":\"1-:0:!!!found=NP-10X50\","
                             "\"columns\":[\"NP-10X50\",\"Nylon plug 10 x 50, polyamide\","
                             "\"Polyamide\",\"15.00\",\"Assortment cases\"]"),
              std::string::npos)
        << where.out;
}

TEST(SearchCliTest, RefusesWhatItCannotRun) {
    // The exit status is 1 for an attribute that is not offered and for a file that is not a
    // catalog, and 2 for an unknown comparison, an empty search text or a missing catalog path.
    EXPECT_EQ(RunCli(Search("--attribute Nope --comparison Equals --text x")).status, 1);
    EXPECT_EQ(RunCli(Search("--attribute Name --comparison Like --text x")).status, 2);
    EXPECT_EQ(RunCli(Search("--attribute Name --comparison Equals --text ''")).status, 2);
    EXPECT_EQ(RunCli("search --attribute Name --comparison Equals --text x").status, 2);
    TestCatalogs files;
    std::string bad = files.Write("bad.tbe", "nope");
    EXPECT_EQ(RunCli(Search("'" + bad + "' --attribute Name --comparison Equals --text x")).status,
              1);
}

TEST(SearchCliTest, ScriptFindSortsAndNavigates) {
    TestCatalogs files;
    std::ostringstream out;
    cli::ScriptSession session(out, files.TempDir());
    // Before a catalog is open, find answers with an error event and dump find says the window is
    // not open.
    session.Run("find Name|Contains|x");
    EXPECT_NE(out.str().find("{\"event\":\"error\",\"text\":\"Find is not available\"}"),
              std::string::npos)
        << out.str();
    session.Run("dump find");
    EXPECT_NE(out.str().find("the Find window is not open"), std::string::npos);

    session.Run(std::string("open ") + SAMPLE_CATALOG);
    // The output is cleared before each step, so the checks see only that step's events.
    out.str("");
    session.Run("find Where used|Equals|NP-10X50");
    const std::string results = out.str();
    EXPECT_EQ(results.rfind("{\"event\":\"results\",\"count\":3,", 0), 0u) << results;

    out.str("");
    session.Run("findsort 4"); // "Found in": ascending on the first click
    session.Run("dump find");
    const std::string dump = out.str();
    EXPECT_EQ(dump.rfind("{\"event\":\"find\",\"attributes\":[\"Article number\",\"Name\","
                         "\"Material\",\"Standard\",\"Where used\"],\"selectedAttribute\":"
                         "\"Where used\",\"comparison\":\"Equals\",\"columns\":[\"Article no.\","
                         "\"Name\",\"Material\",\"Price (EUR)\",\"Found in\"],\"findNowEnabled\":"
                         "true,\"stopEnabled\":false,\"status\":\"3 records found\",\"rows\":[",
                         0),
              0u)
        << dump;
    size_t cases = dump.find("\"Assortment cases\"");
    size_t plugs = dump.find("\"Nylon expansion plugs\"");
    ASSERT_NE(plugs, std::string::npos);
    EXPECT_LT(cases, plugs);

    out.str("");
    session.Run("findclick 2"); // the article itself, now last
    session.Run("dump state");
    EXPECT_NE(out.str().find(":0::3000::3100::3110::311004:\",\"lastParams\":[\"found=NP-10X50\"]"),
              std::string::npos)
        << out.str();

    // A press below the last row does nothing at all.
    out.str("");
    // Rows are counted from 0, so 3 is past the last of the three rows.
    session.Run("findclick 3");
    EXPECT_EQ(out.str(), "");

    // Each of these three is refused with one error event: a row that is not a number, a column
    // past the five, and an empty search text.
    session.Run("findclick x");
    session.Run("findsort 5");
    session.Run("find Name|Equals|");
    EXPECT_EQ(Occurrences(out.str(), "\"event\":\"error\""), 3u) << out.str();
}

} // namespace
} // namespace zv::test
