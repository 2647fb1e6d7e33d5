// Reading tables of contents and indexes (.hhc, .hhk): nesting, character sets, sloppy markup,
// and hostile files that must stay bounded.
#include "help/Sitemap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace zv {
namespace {

std::string Entry(const std::string& name, const std::string& local = "") {
    std::string text =
        "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"" + name + "\">";
    if (!local.empty())
        text += "<param name=\"Local\" value=\"" + local + "\">";
    return text + "</OBJECT>\n";
}

struct Expected {
    std::string name;
    std::string local;
    int depth;
};

void ExpectEntries(const Sitemap& sitemap, const std::vector<Expected>& expected) {
    ASSERT_EQ(sitemap.entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sitemap.entries[i].name, expected[i].name);
        EXPECT_EQ(sitemap.entries[i].local, expected[i].local);
        EXPECT_EQ(sitemap.entries[i].depth, expected[i].depth);
    }
}

TEST(Sitemap, ReadsNestingNamesAndCharacterSets) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<Expected> entries;
    };
    const Case cases[] = {
        {"nested lists",
         "<HTML><HEAD><OBJECT type=\"text/site properties\"><param name=\"Name\" "
         "value=\"no\"></OBJECT></HEAD><BODY><UL>" +
             Entry("Top", "top.htm") + "<UL>" + Entry("Child", "sub\\child.htm#part") + "<UL>" +
             Entry("Grandchild", "g.htm") + "</UL>" + Entry("Second child") + "</UL>" +
             Entry("Next", "ms-its:other.chm::/next.htm") + "</UL></BODY></HTML>",
         {{"Top", "top.htm", 0},
          {"Child", "sub\\child.htm#part", 1},
          {"Grandchild", "g.htm", 2},
          {"Second child", "", 1},
          {"Next", "ms-its:other.chm::/next.htm", 0}}},
        // Tag soup as help compilers accept it: lower-case tags, unquoted values, no </OBJECT>,
        // lists inside list items, a level skipped, several pages for one index keyword.
        {"sloppy markup",
         "<ul><li><object type=text/sitemap><param name=name value=One><param name=local "
         "value=1.htm>\n<li><OBJECT TYPE=\"TEXT/SITEMAP\"><PARAM NAME=\"NAME\" "
         "VALUE=\"Two\"><PARAM NAME=Local VALUE=2a.htm><PARAM NAME=Name VALUE=Other><PARAM "
         "NAME=Local VALUE=2b.htm></OBJECT><ul><ul><ul>" +
             Entry("Deep", "d.htm") + "</ul></ul></ul></ul>" + Entry("After", "a.htm"),
         {{"One", "1.htm", 0}, {"Two", "2a.htm", 0}, {"Deep", "d.htm", 1}, {"After", "a.htm", 0}}},
        // Names stay text: markup in them is not read, entities are.
        {"markup in names",
         "<UL>" + Entry("&lt;b&gt;Bold&lt;/b&gt; &amp; co", "x.htm") +
             Entry("<img src=x onerror=alert(1)>", "y.htm") + Entry("line\none\ttab  ") + "</UL>",
         {{"<b>Bold</b> & co", "x.htm", 0},
          {"<img src=x onerror=alert(1)>", "y.htm", 0},
          {"line one tab", "", 0}}},
        {"windows-1252 without a declaration",
         "<UL>" + Entry("Schl\xFCssel \x80 \x84Zitat\x93", "k.htm") + "</UL>",
         {{"Schl\xC3\xBCssel \xE2\x82\xAC \xE2\x80\x9EZitat\xE2\x80\x9C", "k.htm", 0}}},
        {"declared utf-8",
         "<HEAD><meta http-equiv=\"Content-Type\" content=\"text/html; "
         "charset=UTF-8\"></HEAD><UL>" +
             Entry("D\u00FCbel", "d.htm") + "</UL>",
         {{"D\u00FCbel", "d.htm", 0}}},
        {"declared windows-1250",
         "<meta charset='windows-1250'><UL>" + Entry("\x8Aroub", "s.htm") + "</UL>",
         {{"\xC5\xA0roub", "s.htm", 0}}},
        // A wide character set named in single bytes is wrong; the bytes are what they look.
        {"utf-16 named inside",
         "<meta charset=\"utf-16\"><UL>" + Entry("D\u00FCbel", "d.htm") + "</UL>",
         {{"D\u00FCbel", "d.htm", 0}}},
        {"nothing", "", {}},
        {"not a sitemap", "\x01\xFF<<<>>>&&;<UL><UL></UL>", {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        const Sitemap sitemap = ReadSitemap(row.text, "windows-1252");
        EXPECT_FALSE(sitemap.tooLarge);
        EXPECT_FALSE(sitemap.cut);
        ExpectEntries(sitemap, row.entries);
    }
}

TEST(Sitemap, HostileFilesStayBounded) {
    const auto start = std::chrono::steady_clock::now();

    // Nesting far deeper than any table of contents: read without recursion, kept shallow.
    std::string deep = "<UL>" + Entry("Top", "t.htm");
    for (int i = 0; i < 200000; ++i)
        deep += "<UL>";
    deep += Entry("Bottom", "b.htm") + Entry("Beside", "c.htm");
    Sitemap sitemap = ReadSitemap(deep, "windows-1252");
    ExpectEntries(sitemap, {{"Top", "t.htm", 0}, {"Bottom", "b.htm", 1}, {"Beside", "c.htm", 1}});
    // Nesting that steps down one level at a time stops at the deepest level kept.
    std::string stairs;
    for (int i = 0; i < 100; ++i)
        stairs += "<UL>" + Entry("level");
    sitemap = ReadSitemap(stairs, "windows-1252");
    ASSERT_EQ(sitemap.entries.size(), 100u);
    EXPECT_EQ(sitemap.entries[kDeepestSitemapEntry].depth, kDeepestSitemapEntry);
    EXPECT_EQ(sitemap.entries.back().depth, kDeepestSitemapEntry);

    // More entries than are kept.
    std::string many = "<UL>";
    for (size_t i = 0; i < kMostSitemapEntries + 10; ++i)
        many += "<li><object type=text/sitemap><param name=Name value=e" + std::to_string(i) +
                "></object>";
    ASSERT_LE(many.size(), kLargestSitemap);
    sitemap = ReadSitemap(many, "windows-1252");
    EXPECT_TRUE(sitemap.cut);
    ASSERT_EQ(sitemap.entries.size(), kMostSitemapEntries);
    EXPECT_EQ(sitemap.entries.back().name, "e" + std::to_string(kMostSitemapEntries - 1));

    // A file past the size bound is not read at all.
    sitemap = ReadSitemap(std::string(kLargestSitemap + 1, ' '), "windows-1252");
    EXPECT_TRUE(sitemap.tooLarge);
    EXPECT_TRUE(sitemap.entries.empty());

    // An endless name is cut, and not inside a character.
    std::string longName;
    for (int i = 0; i < 1000; ++i)
        longName += "\xC3\xBC"; // ü
    sitemap = ReadSitemap("<UL>" + Entry("a" + longName) + "</UL>", "windows-1252");
    ASSERT_EQ(sitemap.entries.size(), 1u);
    const std::string& name = sitemap.entries[0].name;
    EXPECT_LE(name.size(), kLongestSitemapName);
    EXPECT_GE(name.size(), kLongestSitemapName - 2);
    EXPECT_EQ(name.substr(name.size() - 2), "\xC3\xBC");

    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

} // namespace
} // namespace zv
