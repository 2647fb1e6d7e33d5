// zavizedu-cli end to end: info, children, pack and unpack on the bundled sample; the command
// line (help, version, usage errors) and the JSON it prints.
#include "support/CliRun.h"
#include "support/TestCatalog.h"

#include "platform/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <regex>

namespace zv::test {
namespace {

// RunCli takes the whole command line as one string, so paths and expressions with blanks or
// brackets are quoted to stay one argument each.
std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

TEST(CliTest, InfoOfTheSampleIsClean) {
    CliRun run = RunCli("info " + Quote(SAMPLE_CATALOG));
    EXPECT_EQ(run.status, 0);
    // The JSON has no blanks between fields, so each fact is checked as an exact substring.
    EXPECT_NE(run.out.find("\"loaded\":true,\"errors\":[]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"fragments\":0"), std::string::npos);
    EXPECT_NE(run.out.find("\"searchable\":true"), std::string::npos);
}

TEST(CliTest, InfoRemovesItsDirectoriesAndReportsFailures) {
    TestCatalogs files;
    std::string bad = files.Write("bad.tbe", "nope");
    // Two catalogs print two JSON lines, and the globals string "g_a=1&x=2" is expected to keep
    // only g_a=1.
    CliRun run =
        RunCli("info " + Quote(SAMPLE_CATALOG) + " " + Quote(bad) + " --globals 'g_a=1&x=2'");
    EXPECT_EQ(run.status, 1);
    size_t second = run.out.find('\n');
    ASSERT_NE(second, std::string::npos);
    // The search starts at the first newline, so the header error must belong to the second
    // catalog's line and not the sample's.
    EXPECT_NE(run.out.find("\"errors\":[\"Invalid file header.\"]", second), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"globals\":[\"g_a=1\"]"), std::string::npos);
    size_t dirAt = run.out.find("\"supportDir\":\"");
    ASSERT_NE(dirAt, std::string::npos);
    // 14 is the length of "supportDir":" including both quotes, and the value runs from there to
    // the next quote.
    std::string dir = run.out.substr(dirAt + 14, run.out.find('"', dirAt + 14) - dirAt - 14);
    EXPECT_NE(dir.find("/TMP"), std::string::npos);
    // The support directory named in the output must be gone once the tool has exited.
    EXPECT_FALSE(FileExists(dir)) << dir;
    // With no catalog given, info is a usage error, status 2, not a load failure, status 1.
    EXPECT_EQ(RunCli("info").status, 2);
}

TEST(CliTest, ChildrenOfTheSample) {
    CliRun root = RunCli("children " + Quote(SAMPLE_CATALOG));
    EXPECT_EQ(root.status, 0);
    EXPECT_NE(root.out.find("OBJECTID=\"0\""), std::string::npos) << root.out;
    CliRun level = RunCli("children " + Quote(SAMPLE_CATALOG) + " '//*[@OBJECTID=0]' --raw");
    EXPECT_EQ(level.status, 0);
    EXPECT_NE(level.out.find("LABEL="), std::string::npos) << level.out;
    // A malformed XPath fails with status 1, not the usage status 2.
    EXPECT_EQ(RunCli("children " + Quote(SAMPLE_CATALOG) + " '//*['").status, 1);
    // A catalog without a tree stylesheet has no root to show.
    TestCatalogs files;
    // The control XML has a catalog entry but no view, so children has no tree stylesheet to build
    // a root from.
    const std::string noToc = files.Build(
        "notoc.tbe", "<DATAFILE><DATA><CATALOG ID=\"1\" COMPRESSED=\"1\"/></DATA></DATAFILE>",
        SimpleBlocks("<R OBJECTID=\"0\"/>"));
    EXPECT_EQ(RunCli("children " + Quote(noToc)).status, 1);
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
        // Each named value is erased down to its closing quote, leaving for example "path":"".
        // Setting at to start moves past the emptied value so the search goes on from there.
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
    // The raw children of the root must match byte for byte as well.
    EXPECT_EQ(RunCli("children " + Quote(repacked) + " '//*[@OBJECTID=0]' --raw").out,
              RunCli("children " + Quote(SAMPLE_CATALOG) + " '//*[@OBJECTID=0]' --raw").out);
}

// What unpack makes of the folder it is given: created when missing, refused (and left alone)
// when it holds something or is a file.
TEST(CliTest, UnpackCreatesItsFolderAndRefusesOneInUse) {
    enum class Before { Missing, Empty, HoldsAFile, IsAFile };
    struct Case {
        const char* name;
        Before before;
        bool force;
        bool badCatalog;
        int status;
        const char* message; // on standard error when refused
    };
    const Case cases[] = {
        {"missing, with missing parents", Before::Missing, false, false, 0, ""},
        {"empty", Before::Empty, false, false, 0, ""},
        {"not empty", Before::HoldsAFile, false, false, 2, "is not empty"},
        {"not empty, forced", Before::HoldsAFile, true, false, 0, ""},
        {"a file", Before::IsAFile, false, false, 2, "is not a folder"},
        {"a file, forced", Before::IsAFile, true, false, 2, "is not a folder"},
        {"missing, catalog unreadable", Before::Missing, false, true, 2, "not a catalog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestCatalogs files;
        const std::string bad = files.Write("bad.tbe", "not a catalog at all");
        std::string out = files.Dir() + "/out";
        // A nested a/b/out makes unpack create the missing parents too. The other cases use out
        // directly in the test folder.
        if (c.before == Before::Missing) {
            out = files.Dir() + "/a/b/out";
        } else if (c.before == Before::IsAFile) {
            files.Write("out", "keep me");
        } else {
            // Empty and HoldsAFile both start from a real folder. HoldsAFile then adds keep.txt
            // below.
            ASSERT_TRUE(std::filesystem::create_directory(out));
        }
        if (c.before == Before::HoldsAFile)
            files.Write("out/keep.txt", "keep me");

        // The refusal messages come on standard error. The second argument true is passed so they
        // can be found in run.out.
        CliRun run = RunCli("unpack " + Quote(c.badCatalog ? bad : SAMPLE_CATALOG) + " " +
                                Quote(out) + (c.force ? " --force" : ""),
                            true);
        EXPECT_EQ(run.status, c.status) << run.out;
        // A refused unpack must leave the disk as it was. No a folder is made when the catalog is
        // unreadable, the plain file keeps its text, and the folder still holds only keep.txt.
        if (c.status != 0) {
            EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
            if (c.before == Before::Missing) {
                EXPECT_FALSE(std::filesystem::exists(files.Dir() + "/a")) << "left a folder";
            } else if (c.before == Before::IsAFile) {
                EXPECT_EQ(ReadWholeFile(out), "keep me");
            } else {
                EXPECT_EQ(ListTree(out), std::vector<std::string>{"keep.txt"});
            }
            continue;
        }
        // A forced unpack into a folder in use writes beside the existing file and does not delete
        // it.
        if (c.before == Before::HoldsAFile) {
            EXPECT_EQ(ReadWholeFile(out + "/keep.txt"), "keep me");
        }
        // Only successful cases reach this point. Their folder must pack back into a catalog that
        // loads with no errors.
        const std::string repacked = files.Dir() + "/again.tbe";
        ASSERT_EQ(RunCli("pack " + Quote(out) + " " + Quote(repacked)).status, 0);
        CliRun info = RunCli("info " + Quote(repacked));
        EXPECT_EQ(info.status, 0);
        EXPECT_NE(info.out.find("\"loaded\":true,\"errors\":[]"), std::string::npos) << info.out;
    }
}

TEST(CliTest, ScriptSessionOpensExpandsAndRendersTheSample) {
    TestCatalogs files;
    // The comment line and the blank line are skipped. Each expand or click key extends its
    // parent's key with a child number between colons, as 1-:0: becomes 1-:0::2000:.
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
    // The script runs to the end despite the unknown command and the missing key, so the status is
    // still 0.
    CliRun run = RunCli("script " + Quote(script));
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> lines;
    // Only text ended by a newline becomes a line; anything after the last newline is dropped.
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
    // The status text joins the labels along the path with a backslash. JSON doubles it and the
    // C++ literal doubles it again, so four are written.
    EXPECT_TRUE(has("{\"event\":\"status\",\"text\":\"Meridian Fasteners - Price List 2025\\\\"
                    "Bolts, nuts and washers\\\\Hexagon bolts and screws\"}"));
    EXPECT_TRUE(has("{\"event\":\"error\",\"text\":\"no tree node with the key '1-:0::9999:'\"}"));
    EXPECT_TRUE(has("{\"event\":\"error\",\"text\":\"unknown command: frobnicate\"}"));
    EXPECT_TRUE(has("{\"event\":\"page\",\"kind\":\"html\",\"html\":\"<html>"));
    EXPECT_TRUE(has("\"lastNodeKey\":\"1-:0::2000::2100:\""));
    EXPECT_TRUE(has("\"lastPath\":\"" SAMPLE_CATALOG "\""));
    // After the only catalog is removed the tree holds the placeholder root alone.
    ASSERT_FALSE(lines.empty());
    // The last command is dump tree, so its one node event is the final line.
    EXPECT_EQ(lines.back(), "{\"event\":\"node\",\"depth\":0,\"key\":\"K\",\"text\":\"No Catalog "
                            "loaded\",\"tag\":\"VOID\",\"image\":\"\",\"expandedImage\":\"\","
                            "\"expanded\":false,\"selected\":false}");
}

TEST(CliTest, ScriptSessionFollowsAPredicateLinkAsTheStylesheetWroteIt) {
    TestCatalogs files;
    // The literal is split after \xBC because the hex escape would otherwise take in the following
    // "bel".
    std::string script = files.Write("predicate.txt", "open " SAMPLE_CATALOG "\nlink Nylond\xC3\xBC"
                                                      "bel 6 x 30\ndump state\n");
    CliRun run = RunCli("script " + Quote(script));
    EXPECT_EQ(run.status, 0);
    // The home page counts articles with the sample's script function.
    EXPECT_NE(run.out.find("(98 articles)"), std::string::npos);
    // The link holds a predicate with blanks, quotes and a German name; it finds its article.
    EXPECT_EQ(run.out.find("\"event\":\"error\""), std::string::npos) << run.out;
    // The key shows that the link selected a node four levels below the catalog's root.
    EXPECT_NE(run.out.find("\"lastNodeKey\":\"1-:0::3000::3100::3110::311002:\""),
              std::string::npos);
}

TEST(CliTest, ScriptSessionLeavesATraceOfAFailedUserDataWrite) {
    TestCatalogs files;
    const std::string target = files.Dir() + "/no such folder/basket.xml";
    // answer queues the file name for the next save dialog. The target's folder does not exist, so
    // the save fails.
    std::string script = files.Write("save.txt", "open " SAMPLE_CATALOG "\nanswer " + target +
                                                     "\ntbx TBX://SAVEAS=BASKET\n");
    CliRun run = RunCli("script " + Quote(script));
    EXPECT_EQ(run.status, 0);
    // A failed write is reported as a diagnostic event that names the target followed by a colon,
    // and the session still exits 0.
    EXPECT_NE(run.out.find("{\"event\":\"diagnostic\",\"text\":\"saving the user data to " +
                           target + ": "),
              std::string::npos)
        << run.out;
}

TEST(CliTest, ScriptSessionReportsAStylesheetReadItRefused) {
    TestCatalogs files;
    // The page stylesheet asks document() for a file outside the catalog.
    const std::string sheet =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"*\"><p><xsl:value-of select=\"document('/etc/passwd')\"/></p>"
        "</xsl:template></xsl:stylesheet>";
    // The outline's root copies the data's root element, so the view finds it.
    const std::vector<Block> blocks = {
        {1, "<R OBJECTID=\"1\"/>", true},
        {2,
         "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
         "<xsl:template match=\"*\"><T><xsl:copy><xsl:copy-of select=\"@*\"/></xsl:copy></T>"
         "</xsl:template></xsl:stylesheet>",
         false},
        {3, sheet, false}};
    // The only view, Main, uses block 3, so opening the catalog runs that stylesheet.
    const std::string catalog = files.Build(
        "reads.tbe",
        SimpleControl("<VIEWS><VIEW NAME=\"Main\" DISPLAY=\"1\" DEFAULT=\"1\"><XSL ID=\"3\"/>"
                      "</VIEW></VIEWS>"),
        blocks);
    std::string script = files.Write("reads.txt", "open " + catalog + "\n");
    CliRun run = RunCli("script " + Quote(script));
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("{\"event\":\"diagnostic\",\"text\":\"document(): reading "
                           "/etc/passwd refused: it is not a file of the catalog\"}"),
              std::string::npos)
        << run.out;
    // The refused file's text must not reach the output in any form.
    EXPECT_EQ(run.out.find("root:"), std::string::npos);
}

TEST(CliTest, ScriptSessionFollowsLinksAndSavesGroups) {
    TestCatalogs files;
    const std::string group = files.Dir() + "/set.tbg";
    // The picklist from NAVIGATE takes "answer 2", and OPENCATALOG is held by a timer. The state
    // is dumped after wait 299, before the following wait 1. The second savegroupas targets the
    // existing file again, and "answer yes" is queued for the message it raises.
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
    // Only the first catalog entry is checked; its key is the sample's, 1-:0:.
    EXPECT_NE(run.out.find("\"catalogs\":[{\"key\":\"1-:0:\"", state), std::string::npos)
        << "the catalog is opened only when the timer fires";
    // The text after "?" in the OPENCATALOG address ends up as the argument of a Command call in
    // the detail pane.
    EXPECT_NE(at("{\"event\":\"script\",\"pane\":\"detail\",\"code\":\"Command('go');\"}"),
              std::string::npos);
    EXPECT_NE(at("{\"event\":\"message\",\"title\":\"Save Tabulon Group File\""),
              std::string::npos);
    // The group file is a header line, then one line per catalog, each ended by CRLF. rfind('/') +
    // 1 keeps the sample's folder with its trailing slash, so the entry becomes that folder plus
    // fasteners.tbe.
    EXPECT_EQ(
        ReadWholeFile(group),
        "ORX Zavizedu Group File=1\r\n" +
            std::string(SAMPLE_CATALOG).substr(0, std::string(SAMPLE_CATALOG).rfind('/') + 1) +
            "fasteners.tbe\r\n");
}

TEST(CliTest, ScriptSessionCopiesDragsPrintsAndKeepsUserData) {
    TestCatalogs files;
    const std::string basket = files.Dir() + "/basket list.xml";
    const std::string family = "1-:0::1000::1100::1110:";
    const std::string userXml = R"(<USER><BASKET note="Müller &amp; Söhne"><LINE ID="111004" )"
                                R"(QTY="2"/><![CDATA[a < b && c]]></BASKET></USER>)";
    // The basket name holds a blank. userview is given WIDTH and a lower-case height, and the
    // RESET call follows. The second open is cancelled.
    std::string script =
        files.Write("copy.txt", "open " SAMPLE_CATALOG "\nexpand 1-:0:\nexpand 1-:0::1000:\n"
                                "expand 1-:0::1000::1100:\nclick " +
                                    family + "\ncopy\ncopyspecial\ndrag " + family +
                                    " ctrl\ndrag " + family + "\nprint\nuser " + userXml +
                                    "\ndump user\nuserview Shopping List?WIDTH=800&height=300\n"
                                    "userview Shopping List?RESET\nanswer " +
                                    basket + "\ntbxuser TBX://SAVEAS=BASKET\nanswer " + basket +
                                    "\ntbxuser TBX://OPEN\ncancel\ntbxuser TBX://OPEN\n");
    CliRun run = RunCli("script " + Quote(script));
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> events; // the lines these commands print, in order
    for (size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos;
         start = end + 1) {
        std::string line = run.out.substr(start, end - start);
        for (const char* kind : {"clipboard", "print", "window", "user", "dialog"})
            if (line.rfind(std::string(R"({"event":")") + kind + "\"", 0) == 0)
                events.push_back(line);
        if (line.find("tbxOpen(") != std::string::npos)
            events.push_back(line);
    }
    auto starts = [](const std::string& line, const std::string& prefix) {
        return line.rfind(prefix, 0) == 0;
    };
    const std::string label = "Pan head screws ISO 7045, cross recess, steel 4.8 zinc plated";
    // The Copy Special text is tab-separated fields. Only this prefix is compared.
    const std::string special = R"({"event":"clipboard","text":"7045Z-M3X6\tPan head screw )"
                                R"(ISO 7045 M3 x 6, steel 4.8 zinc plated\t200\tpcs\t4.73\t4000)";
    const std::string filter =
        R"("filter":"Meridian shopping list (*.xml)|*.xml|All Files (*.*)|*.*"})";
    // Eleven events in this order: copy, copy special, both drags, print, user, window, save
    // dialog, open dialog, tbxOpen, and the cancelled open's dialog.
    ASSERT_EQ(events.size(), 11u) << run.out;
    EXPECT_EQ(events[0], R"({"event":"clipboard","text":")" + label + "\"}");
    EXPECT_TRUE(starts(events[1], special)) << events[1];
    EXPECT_EQ(events[2], events[1]); // Ctrl-drag: the Copy Special text
    EXPECT_EQ(events[3], events[0]); // plain drag: the label
    EXPECT_EQ(events[4], R"({"event":"print","pane":"detail","header":")" + label +
                             R"(","footer":")" + label + "\"}");
    EXPECT_EQ(events[5],
              R"({"event":"user","xml":"<USER><BASKET note=\"Müller &amp; Söhne\">)"
              R"(<LINE ID=\"111004\" QTY=\"2\"/><![CDATA[a < b && c]]></BASKET></USER>\n"})");
    // The query's WIDTH and height appear as numbers in the window event.
    EXPECT_EQ(events[6], R"({"event":"window","name":"frmUser","shown":true,"width":800,)"
                         R"("height":300,"caption":""})");
    EXPECT_EQ(events[7], R"({"event":"dialog","kind":"save","title":"Save User Data",)" + filter);
    EXPECT_EQ(events[8], R"({"event":"dialog","kind":"open","title":"Open User Data",)" + filter);
    // Saved without a declaration and opened unchanged, byte for byte; the cancelled open
    // shows the dialog and calls nothing.
    const std::string saved = R"(<BASKET note="Müller &amp; Söhne"><LINE ID="111004" )"
                              R"(QTY="2"/><![CDATA[a < b && c]]></BASKET>)";
    EXPECT_EQ(ReadWholeFile(basket), saved);
    // The XML is escaped once as a script string and again as JSON, so each quote in it becomes
    // \\\" here.
    EXPECT_EQ(events[9],
              R"({"event":"script","pane":"user","code":"tbxOpen(\")" +
                  std::string(R"(<BASKET note=\\\"Müller &amp; Söhne\\\"><LINE ID=\\\"111004\\\" )"
                              R"(QTY=\\\"2\\\"/><![CDATA[a < b && c]]></BASKET>)") +
                  R"(\");"})");
    // The cancelled open repeats the dialog event and adds no tbxOpen line.
    EXPECT_EQ(events[10], events[8]);
}

TEST(CliTest, HelpNamesEveryCommandAndEachCommandsPositionalsAndOptions) {
    struct Case {
        const char* arguments;
        std::vector<const char*> names; // each must start a row of the help
    };
    const Case cases[] = {
        {"--help",
         {"info", "children", "pack", "unpack", "packside", "script", "search", "lookup"}},
        {"-h", {"info", "lookup", "--version"}},
        {"info --help", {"CATALOG", "--globals"}},
        {"children --help", {"CATALOG", "XPATH", "--globals", "--raw"}},
        {"pack --help", {"SOURCE_DIR", "OUT.tbe", "--compress-control"}},
        {"unpack --help", {"CATALOG", "OUT_DIR", "--force"}},
        {"packside --help", {"XML", "OUT.tbr"}},
        {"script --help", {"FILE"}},
        {"search --help", {"CATALOG", "--attribute", "--comparison", "--text", "--globals"}},
        {"lookup --help", {"CATALOG", "--saxpath", "--saxtag", "--saxtext"}},
    };
    for (const Case& c : cases) {
        CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.status, 0) << c.arguments;
        for (const char* name : c.names) {
            // A help row starts with a newline and two blanks, then the name and a blank, so a
            // name found inside other text does not count.
            EXPECT_NE(run.out.find("\n  " + std::string(name) + " "), std::string::npos)
                << c.arguments << ": " << name << "\n"
                << run.out;
        }
        // Every help text, for the tool and for each command, ends with the table of exit
        // statuses.
        EXPECT_NE(run.out.find("Exit status: 0 "), std::string::npos) << c.arguments;
        EXPECT_NE(run.out.find("2 usage or I/O error"), std::string::npos) << c.arguments;
    }
}

TEST(CliTest, VersionIsTheProjectsVersion) {
    // The project's version as CMake declares it, beside the sample's source folder.
    const std::string lists = ReadWholeFile(SAMPLE_SOURCE "/../../CMakeLists.txt");
    std::smatch version;
    ASSERT_TRUE(
        std::regex_search(lists, version, std::regex(R"(project\(zavizedu VERSION ([0-9.]+))")));
    CliRun run = RunCli("--version");
    EXPECT_EQ(run.status, 0);
    // The output must be exactly the tool name, one blank, the version and a newline.
    EXPECT_EQ(run.out, "zavizedu-cli " + version[1].str() + "\n");
}

TEST(CliTest, UsageErrorsExitWithTwoAndSayWhy) {
    const std::string sample = Quote(SAMPLE_CATALOG);
    struct Case {
        std::string arguments;
        const char* message; // on standard error
    };
    const Case cases[] = {
        {"", "Commands:"}, // the tool's help
        {"frob", "unknown command frob"},
        {"--bogus info " + sample, "unknown option --bogus"},
        {"info " + sample + " --bogus", "--bogus"},
        {"info " + sample + " --globals", "--globals"},
        {"info", "CATALOG is required"},
        {"children " + sample + " a b", "not expected: b"},
        {"pack only-one", "OUT.tbe is required"},
        {"unpack a b c", "not expected: c"},
        {"script a b", "not expected: b"},
        {"search " + sample + " --attribute Name --comparison Equals --text", "--text"},
        {"search " + sample + " --attribute Name --text x", "--comparison is required"},
        {"search " + sample + " --attribute Name --comparison Like --text x", "Like"},
        {"lookup " + sample + " --saxpath a.xml --saxtext x", "--saxtag is required"},
    };
    for (const Case& c : cases) {
        CliRun run = RunCli(c.arguments, true);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.arguments << ":\n" << run.out;
    }
}

// An option takes the next argument as its value whatever it looks like, as it always has; a
// repeated option keeps its first value.
TEST(CliTest, OptionValuesMayLookLikeOptions) {
    // The counts 3 and 17 come from the sample's articles. "--text --M3" takes "--M3" as the text,
    // which matches nothing. "--globals --raw" takes "--raw" as the globals, which ends up empty
    // like x=2 above.
    const std::string sample = Quote(SAMPLE_CATALOG);
    struct Case {
        std::string arguments;
        const char* expected;
    };
    const Case cases[] = {
        {"search " + sample + " --attribute 'Article number' --comparison Contains --text -M3X6",
         "{\"event\":\"results\",\"count\":3,"},
        {"search " + sample + " --attribute 'Article number' --comparison Contains --text -5",
         "{\"event\":\"results\",\"count\":17,"},
        {"search " + sample + " --text --M3 --attribute 'Article number' --comparison Contains",
         "{\"event\":\"results\",\"count\":0,"},
        {"info " + sample + " --globals g_a=1 --globals g_b=2", "\"globals\":[\"g_a=1\"]"},
        {"info " + sample + " --globals=g_a=1", "\"globals\":[\"g_a=1\"]"},
        {"info " + sample + " --globals --raw", "\"globals\":[]"},
    };
    for (const Case& c : cases) {
        CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.status, 0) << c.arguments;
        EXPECT_NE(run.out.find(c.expected), std::string::npos) << c.arguments << ":\n" << run.out;
    }
}

TEST(CliTest, JsonStringsAreEscapedAndAlwaysUtf8) {
    const std::string kReplacement = "\xEF\xBF\xBD"; // U+FFFD
    struct Case {
        std::string text;
        std::string json; // between the quotes
    };
    const Case cases[] = {
        {"say \"hi\" \\ there", R"(say \"hi\" \\ there)"},
        {"a\bb\fc\td\x01\x1f\x7f"
         "e",
         R"(a\bb\fc\td\u0001\u001f)"
         "\x7f"
         "e"},
        {"M\xC3\xBCller \xE2\x82\xAC 1/2", "M\xC3\xBCller \xE2\x82\xAC 1/2"},
        // A byte that starts or continues nothing is one U+FFFD each.
        {"a\xFF"
         "b\x80"
         "c",
         "a" + kReplacement + "b" + kReplacement + "c"},
        // A sequence cut short is one U+FFFD, and the byte that cut it is read again.
        {"\xE2\x82"
         "A",
         kReplacement + "A"},
        {"Z\xE2\x82", "Z" + kReplacement},
        // Encoded surrogates and overlong forms are not UTF-8 either.
        {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
        {"\xC0\xAF", kReplacement + kReplacement},
    };
    // A page that follows a link to an address no catalog handles shows it: a navigate event.
    std::string script;
    // Each case is sent as the address of a tbx line, and none of these addresses is one a catalog
    // handles.
    for (const Case& c : cases)
        script += "tbx " + c.text + "\n";
    TestCatalogs files;
    CliRun run = RunCli("script " + Quote(files.Write("escapes.txt", script)));
    ASSERT_EQ(run.status, 0);
    std::vector<std::string> urls;
    const std::string prefix = R"({"event":"navigate","pane":"detail","url":")";
    for (size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos;
         start = end + 1) {
        std::string line = run.out.substr(start, end - start);
        // Navigate events to default are left out, so the remaining lines pair one to one, in
        // order, with the cases.
        if (line.rfind(prefix, 0) == 0 && line != prefix + "default\"}")
            urls.push_back(line);
    }
    ASSERT_EQ(urls.size(), std::size(cases)) << run.out;
    for (size_t i = 0; i < urls.size(); ++i)
        EXPECT_EQ(urls[i], prefix + cases[i].json + "\"}") << "case " << i;
}

} // namespace
} // namespace zv::test
