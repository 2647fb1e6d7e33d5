// xsl:sort orders text as the Windows word sort does; numbers sort as before.
#include "platform/XmlDocument.h"
#include "platform/XslTemplate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zv {
namespace {

// Each call builds a new stylesheet whose template matches the document element of the input. It
// declares the params `order` and `lang` so that sort attributes can refer to `$order` and `$lang`
// as attribute value templates. A body may close that template and open another, because only the
// final `</xsl:template>` is added here.
std::unique_ptr<XslTemplate> Sheet(const std::string& templateBody) {
    auto document = NewParser();
    // A stylesheet that does not load fails this expectation, but the test still goes on and
    // compiles whatever was parsed. The failure is reported in the test output rather than thrown.
    EXPECT_TRUE(document->LoadXml(
        "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        "<xsl:output method='text'/><xsl:param name='order'/><xsl:param name='lang'/>"
        "<xsl:template match='/*'>" +
        templateBody + "</xsl:template></xsl:stylesheet>"));
    return std::make_unique<XslTemplate>(std::move(document));
}

// <r><i>word</i>...</r> from comma-separated words.
std::unique_ptr<XmlDocument> Items(const std::string& words) {
    // Builds the XML as plain text with no escaping, so the words must not contain `<` or `&`.
    std::string xml = "<r>";
    size_t start = 0;
    for (;;) {
        const size_t comma = words.find(',', start);
        // On the last word `comma` is `npos`, and `substr` caps the count at the end of the
        // string. For "a,b": the first pass adds "a" and sets start to 2. The second pass finds no
        // comma and adds "b". An empty input gives one empty `<i/>`.
        xml += "<i>" + words.substr(start, comma - start) + "</i>";
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    auto document = NewParser();
    EXPECT_TRUE(document->LoadXml(xml + "</r>"));
    return document;
}

// The items' text in the order the sort attributes give, comma-separated.
std::string Sorted(const std::string& words, const std::string& sortAttributes,
                   const XsltParams& params = {}) {
    // Each item is written after a comma unless it comes first, so the output is the sorted text
    // joined exactly as the input was. That lets expectations be written in the same form as the
    // input.
    auto sheet = Sheet("<xsl:for-each select='i'><xsl:sort " + sortAttributes +
                       "/><xsl:if test='position() &gt; 1'>,</xsl:if>"
                       "<xsl:value-of select='.'/></xsl:for-each>");
    auto items = Items(words);
    return sheet->Transform(items->DocumentElement(), params);
}

// Each case runs through a freshly compiled stylesheet. No collation state set by one case can
// carry over into the next.
TEST(SortCollationTest, TextSortsAsTheWindowsWordSort) {
    struct Case {
        const char* words;
        const char* attributes;
        const char* expected;
    };
    const Case cases[] = {
        // Base letters first; accents, then case (upper first) only break ties.
        {"Zebra,äpfel,Banane,apfel,Äpfel,Apfel", "lang='de'",
         "Apfel,apfel,Äpfel,äpfel,Banane,Zebra"},
        {"Zebra,äpfel,Banane,apfel,Äpfel,Apfel", "lang='de' case-order='lower-first'",
         "apfel,Apfel,äpfel,Äpfel,Banane,Zebra"},
        {"Zebra,äpfel,Banane,apfel,Äpfel,Apfel", "lang='de' order='descending'",
         "Zebra,Banane,äpfel,Äpfel,apfel,Apfel"},
        {"Äpfel,Apfelsine,Apfel", "lang='en'", "Apfel,Äpfel,Apfelsine"},
        // Hyphens and apostrophes do not count until everything else is equal.
        {"copper,co-op,cook,coop", "lang='en'", "cook,co-op,coop,copper"},
        {"itself,its,it's", "lang='en-US'", "it's,its,itself"},
        // The language's own alphabet.
        {"ö,z,a", "lang='sv'", "a,z,ö"},
        {"ö,z,a", "lang='de'", "a,ö,z"},
        // An unknown language falls back to the user's order instead of failing.
        {"b,A,a", "lang='xx-unknown'", "A,a,b"},
        // Equal keys keep the document's order.
        {"b1,a2,B3,a4", "select='substring(., 1, 1)' lang='en' case-order='lower-first'",
         "a2,a4,b1,B3"},
        // Numbers are unchanged: numeric, NaN before every number.
        {"10,9,x,100,-1", "data-type='number'", "x,-1,9,10,100"},
        {"10,9,x,100,-1", "data-type='number' order='descending'", "100,10,9,-1,x"},
        {"10,9,x,100,-1", "lang='en'", "-1,10,100,9,x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sorted(c.words, c.attributes), c.expected) << c.words << " " << c.attributes;
}

// The same compiled attribute text gives different orders depending only on the params of each
// run. So `lang` and `order` must be read per transform, not fixed when the sheet is built.
TEST(SortCollationTest, AttributeValueTemplatesAreEvaluatedPerRun) {
    const std::string attributes = "lang='{$lang}' order='{$order}'";
    EXPECT_EQ(Sorted("ö,z,a", attributes, {{"lang", "sv"}, {"order", "ascending"}}), "a,z,ö");
    EXPECT_EQ(Sorted("ö,z,a", attributes, {{"lang", "de"}, {"order", "descending"}}), "z,ö,a");
    // An `order` value that is neither `ascending` nor `descending` is refused with `XsltError`;
    // it is not quietly treated as a default.
    EXPECT_THROW(Sorted("b,a", attributes, {{"lang", "de"}, {"order", "sideways"}}), XsltError);
}

// The body ends the `apply-templates` template and starts a template for `i`. The closing tag
// added by `Sheet` finishes that second template.
TEST(SortCollationTest, LaterKeysBreakTiesOfEarlierOnes) {
    auto source = NewParser();
    ASSERT_TRUE(source->LoadXml("<r>"
                                "<i g='Bolts' p='2.5'>A</i><i g='nuts' p='10'>B</i>"
                                "<i g='bolts' p='11'>C</i><i g='Bolts' p='9'>D</i>"
                                "<i g='Äxte' p='1'>E</i><i g='Nuts' p='10'>F</i>"
                                "</r>"));
    // Group by name (case-insensitively equal groups stay apart: upper first), then price
    // descending, then document order.
    auto sheet = Sheet("<xsl:apply-templates select='i'>"
                       "<xsl:sort select='@g' lang='de'/>"
                       "<xsl:sort select='@p' data-type='number' order='descending'/>"
                       "</xsl:apply-templates></xsl:template>"
                       "<xsl:template match='i'><xsl:value-of select='.'/>");
    // Trace: with `de`, Äxte sorts before Bolts, so E comes first. Among the Bolts items the price
    // runs descending, giving D (9) then A (2.5). Next comes bolts C, then Nuts F before nuts B.
    EXPECT_EQ(sheet->Transform(source->DocumentElement(), {}), "EDACFB");
}

// The test brackets the limit from both sides: exactly fifteen keys must work, and one more must
// fail, so the limit can be neither lower nor silently ignored.
TEST(SortCollationTest, AllKeysTheLibraryAcceptsAreUsedAndMoreAreRefused) {
    // Fourteen keys that tie everywhere, then the one that decides: fifteen in all.
    std::string ties;
    // `select='1'` and `string-length(.)` give the same key for every one-letter item. These
    // thirteen plus the first key therefore leave all ties to the last key.
    for (int i = 0; i < 13; ++i)
        ties += "<xsl:sort select='string-length(.)'/>";
    // The text starts a sort element and then closes it. The trailing `<xsl:sort` is completed by
    // the `/>` that `Sorted` appends, making it a plain sort on the item's own text.
    EXPECT_EQ(Sorted("b,c,a", "select='1'/>" + ties + "<xsl:sort"), "a,b,c");
    // The extra `<xsl:sort/>` raises the count to sixteen keys.
    EXPECT_THROW(Sorted("b,c,a", "select='1'/>" + ties + "<xsl:sort/><xsl:sort"), XsltError);
}

// Four threads sort at the same time, each with its own sheet and input. Any result that differs
// shows that collation state is shared between runs.
TEST(SortCollationTest, ConcurrentRunsSortAlike) {
    const std::string words = "Zebra,äpfel,co-op,Banane,apfel,cook,Äpfel,copper,Apfel";
    const std::string expected = "Apfel,apfel,Äpfel,äpfel,Banane,cook,co-op,copper,Zebra";
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t) {
        // Each thread writes only its own slot `results[t]`, so the vector needs no lock. The
        // slots are read only after every thread has been joined.
        threads.emplace_back([&, t] {
            for (int run = 0; run < 25; ++run) {
                // Alternating `de` and `en-GB` makes runs with different languages overlap. Both
                // languages are expected to give the same order for these words.
                const std::string lang = run % 2 == 0 ? "de" : "en-GB";
                std::string result = Sorted(words, "lang='" + lang + "'");
                // The first wrong result is kept and the thread stops, so the failure message
                // shows the order that went wrong.
                if (result != expected) {
                    results[t] = result;
                    return;
                }
            }
            // This is reached only after all 25 runs of the thread matched.
            results[t] = expected;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& result : results)
        EXPECT_EQ(result, expected);
}

} // namespace
} // namespace zv
