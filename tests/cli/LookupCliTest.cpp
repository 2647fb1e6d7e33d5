// zavizedu-cli lookup on the bundled sample and its stock file.
#include "support/CliRun.h"
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zv::test::CliRun;
using zv::test::RunCli;

// Runs lookup on the sample catalog against the sample stock file, matching tag STOCK to the given
// text, and returns the status and standard output.
CliRun Lookup(const std::string& number) {
    return RunCli(std::string("lookup '") + SAMPLE_CATALOG + "' --saxpath '" + SAMPLE_STOCK +
                  "' --saxtag STOCK --saxtext '" + number + "'");
}

TEST(LookupCliTest, StockRecordsOfTheSample) {
    CliRun found = Lookup("4014Z-M8X50"); // article 211001
    EXPECT_EQ(found.status, 0);
    // The output is exact: one QUERY element with id 1, the record's fields in order, then a
    // newline.
    EXPECT_EQ(found.out, "<QUERY id=\"1\"><NUMBER>4014Z-M8X50</NUMBER><QTY>319</QTY>"
                         "<UNIT>packs</UNIT><WAREHOUSE>Bremen</WAREHOUSE><BIN>F-02-2</BIN>"
                         "</QUERY>\n");

    // The query is in lower case and is still expected to find its record.
    CliRun nested = Lookup("7045z-m3x12"); // article 111004, incoming stock flattened
    EXPECT_EQ(nested.status, 0);
    EXPECT_NE(nested.out.find("<QTY>0</QTY>"), std::string::npos) << nested.out;
    // The nested incoming record comes out flat: an empty INCOMING element followed by its fields
    // as siblings.
    EXPECT_NE(nested.out.find("<INCOMING/><DATE>2025-02-08</DATE><AMOUNT>204</AMOUNT></QUERY>"),
              std::string::npos)
        << nested.out;

    // A number without a record is not an error: status 0 and no output at all.
    CliRun none = Lookup("7045Z-M3X16"); // article 111005 has no record
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "");
}

// A page link with the lookup parameters, followed in a viewer session: the record reaches the
// page the link leads to, and a second lookup replaces it.
TEST(LookupCliTest, PageLinkShowsTheRecord) {
    // Builds a tbx command that navigates to object 211001, carrying the lookup parameters and a
    // stock parameter with the same number.
    auto link = [](const std::string& number) {
        return std::string("tbx TBX://NAVIGATE=211001?SAXPATH=") + SAMPLE_STOCK +
               "&SAXTAG=STOCK&SAXTEXT=" + number + "&stock=" + number + "\n";
    };
    const std::string scriptPath = testing::TempDir() + "/lookup-link.script";
    std::ofstream(scriptPath) << "open " << SAMPLE_CATALOG << "\n"
                              << link("4014Z-M8X50") << "dump page\n"
                              << link("7045Z-M3X16") << "dump page\n";
    CliRun run = RunCli("script '" + scriptPath + "'");
    std::remove(scriptPath.c_str());
    ASSERT_EQ(run.status, 0) << run.out;
    std::vector<std::string> pages;
    std::istringstream lines(run.out);
    // Keeps only lines that begin with the page event's JSON prefix.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("{\"event\":\"page\"", 0) == 0)
            pages.push_back(line);
    ASSERT_EQ(pages.size(), 2u) << run.out;
    EXPECT_NE(pages[0].find("319 packs in stock (Bremen, F-02-2)"), std::string::npos);
    // The second number has no record, so nothing of the first record may stay on the page.
    EXPECT_EQ(pages[1].find("packs in stock"), std::string::npos);
}

TEST(LookupCliTest, UsageAndMissingCatalog) {
    // Leaving out --saxpath and --saxtext is a usage error (2); a catalog that cannot be read
    // gives 1.
    EXPECT_EQ(RunCli(std::string("lookup '") + SAMPLE_CATALOG + "' --saxtag STOCK").status, 2);
    EXPECT_EQ(RunCli("lookup /nonexistent.tbe --saxpath a.xml --saxtag S --saxtext x").status, 1);
}

} // namespace
