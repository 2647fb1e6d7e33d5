// zavizedu-cli end to end: info, children, pack and unpack on the bundled sample.
#include "support/TestCatalog.h"

#include "platform/Files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

namespace zv::test {
namespace {

struct CliRun {
    int status = -1;
    std::string out;
};

CliRun RunCli(const std::string& arguments) {
    CliRun run;
    std::string command = std::string(ZAVIZEDU_CLI) + " " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

TEST(CliTest, InfoOfTheSampleIsClean) {
    CliRun run = RunCli("info " + Quote(SAMPLE_CATALOG));
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\"loaded\":true,\"errors\":[]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"fragments\":0"), std::string::npos);
    EXPECT_NE(run.out.find("\"searchable\":true"), std::string::npos);
}

TEST(CliTest, InfoRemovesItsDirectoriesAndReportsFailures) {
    TestCatalogs files;
    std::string bad = files.Write("bad.tbe", "nope");
    CliRun run =
        RunCli("info " + Quote(SAMPLE_CATALOG) + " " + Quote(bad) + " --globals 'g_a=1&x=2'");
    EXPECT_EQ(run.status, 1);
    size_t second = run.out.find('\n');
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(run.out.find("\"errors\":[\"Invalid file header.\"]", second), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"globals\":[\"g_a=1\"]"), std::string::npos);
    size_t dirAt = run.out.find("\"supportDir\":\"");
    ASSERT_NE(dirAt, std::string::npos);
    std::string dir = run.out.substr(dirAt + 14, run.out.find('"', dirAt + 14) - dirAt - 14);
    EXPECT_NE(dir.find("/TMP"), std::string::npos);
    EXPECT_FALSE(FileExists(dir)) << dir;
    EXPECT_EQ(RunCli("info").status, 2);
}

TEST(CliTest, ChildrenOfTheSample) {
    CliRun root = RunCli("children " + Quote(SAMPLE_CATALOG));
    EXPECT_EQ(root.status, 0);
    EXPECT_NE(root.out.find("OBJECTID=\"0\""), std::string::npos) << root.out;
    CliRun level = RunCli("children " + Quote(SAMPLE_CATALOG) + " '//*[@OBJECTID=0]' --raw");
    EXPECT_EQ(level.status, 0);
    EXPECT_NE(level.out.find("LABEL="), std::string::npos) << level.out;
    EXPECT_EQ(RunCli("children " + Quote(SAMPLE_CATALOG) + " '//*['").status, 1);
}

TEST(CliTest, UnpackThenPackGivesAnEquivalentCatalog) {
    TestCatalogs files;
    std::string folder = files.Dir() + "/unpacked";
    std::string repacked = files.Dir() + "/again.tbe";
    ASSERT_EQ(RunCli("unpack " + Quote(SAMPLE_CATALOG) + " " + Quote(folder)).status, 0);
    ASSERT_EQ(RunCli("pack " + Quote(folder) + " " + Quote(repacked)).status, 0);
    CliRun original = RunCli("info " + Quote(SAMPLE_CATALOG));
    CliRun again = RunCli("info " + Quote(repacked));
    ASSERT_EQ(again.status, 0);
    // Same description apart from the path and the run's own directories.
    auto strip = [](std::string json) {
        for (const char* field : {"\"path\":\"", "\"supportDir\":\"", "\"file\":\""}) {
            size_t at = 0;
            while ((at = json.find(field, at)) != std::string::npos) {
                size_t start = at + std::string(field).size();
                json.erase(start, json.find('"', start) - start);
                at = start;
            }
        }
        return json;
    };
    EXPECT_EQ(strip(original.out), strip(again.out));
    EXPECT_EQ(RunCli("children " + Quote(repacked) + " '//*[@OBJECTID=0]' --raw").out,
              RunCli("children " + Quote(SAMPLE_CATALOG) + " '//*[@OBJECTID=0]' --raw").out);
}

TEST(CliTest, ScriptSessionOpensExpandsAndRendersTheSample) {
    TestCatalogs files;
    std::string script = files.Write("session.txt", "# a session\n"
                                                    "open " SAMPLE_CATALOG "\n"
                                                    "expand 1-:0:\n"
                                                    "expand 1-:0::2000:\n"
                                                    "\n"
                                                    "click 1-:0::2000::2100:\n"
                                                    "click 1-:0::9999:\n"
                                                    "frobnicate\n"
                                                    "dump page\n"
                                                    "dump state\n"
                                                    "remove\n"
                                                    "dump tree\n");
    CliRun run = RunCli("script " + Quote(script));
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos;
         start = end + 1)
        lines.push_back(run.out.substr(start, end - start));
    auto has = [&](const std::string& text) {
        for (const std::string& line : lines) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(has("{\"event\":\"status\",\"text\":\"Loading " SAMPLE_CATALOG "\"}"));
    EXPECT_TRUE(has("{\"event\":\"status\",\"text\":\"Meridian Fasteners - Price List 2025\\\\"
                    "Bolts, nuts and washers\\\\Hexagon bolts and screws\"}"));
    EXPECT_TRUE(has("{\"event\":\"error\",\"text\":\"no tree node with the key '1-:0::9999:'\"}"));
    EXPECT_TRUE(has("{\"event\":\"error\",\"text\":\"unknown command: frobnicate\"}"));
    EXPECT_TRUE(has("{\"event\":\"page\",\"kind\":\"html\",\"html\":\"<html>"));
    EXPECT_TRUE(has("\"lastNodeKey\":\"1-:0::2000::2100:\""));
    EXPECT_TRUE(has("\"lastPath\":\"" SAMPLE_CATALOG "\""));
    // After the only catalog is removed the tree holds the placeholder root alone.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "{\"event\":\"node\",\"depth\":0,\"key\":\"K\",\"text\":\"No Catalog "
                            "loaded\",\"tag\":\"VOID\",\"image\":\"\",\"expandedImage\":\"\","
                            "\"expanded\":false,\"selected\":false}");
}

TEST(CliTest, ScriptSessionFollowsLinksAndSavesGroups) {
    TestCatalogs files;
    const std::string group = files.Dir() + "/set.tbg";
    std::string script = files.Write("links.txt", "open " SAMPLE_CATALOG "\n"
                                                  "answer 2\n"
                                                  "tbx TBX://NAVIGATE=//OFFER\n"
                                                  "pick 0\n"
                                                  "tbx TBX://OPENCATALOG=fasteners/default.asp?go\n"
                                                  "wait 299\n"
                                                  "dump state\n"
                                                  "wait 1\n"
                                                  "answer " +
                                                      group +
                                                      "\n"
                                                      "savegroupas\n"
                                                      "answer " +
                                                      group +
                                                      "\n"
                                                      "answer yes\n"
                                                      "savegroupas\n");
    CliRun run = RunCli("script " + Quote(script));
    EXPECT_EQ(run.status, 0);
    auto at = [&](const std::string& text) { return run.out.find(text); };
    size_t list = at("{\"event\":\"picklist\",\"entries\":[{\"key\":\"1-:0::");
    ASSERT_NE(list, std::string::npos) << run.out;
    // The queued answer clicks the third entry, then "pick 0" the first; the list stays open.
    EXPECT_NE(run.out.find("showObject('", list), std::string::npos);
    size_t state = at("{\"event\":\"state\"");
    ASSERT_NE(state, std::string::npos);
    EXPECT_NE(run.out.find("\"catalogs\":[{\"key\":\"1-:0:\"", state), std::string::npos)
        << "the catalog is opened only when the timer fires";
    EXPECT_NE(at("{\"event\":\"script\",\"pane\":\"detail\",\"code\":\"Command('go');\"}"),
              std::string::npos);
    EXPECT_NE(at("{\"event\":\"message\",\"title\":\"Save Tabulon Group File\""),
              std::string::npos);
    EXPECT_EQ(
        ReadWholeFile(group),
        "ORX Zavizedu Group File=1\r\n" +
            std::string(SAMPLE_CATALOG).substr(0, std::string(SAMPLE_CATALOG).rfind('/') + 1) +
            "fasteners.tbe\r\n");
}

} // namespace
} // namespace zv::test
