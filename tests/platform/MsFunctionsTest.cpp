// The ms: extension functions stylesheets written for the Windows processor call.
#include "platform/XmlDocument.h"
#include "platform/XslTemplate.h"
#include "platform/msxml/SortCollation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zv {
namespace {

// Runs `expression` through xsl:value-of in a stylesheet that declares ms: (and a: for a
// prefix the source does not know), with the source's root element as the context node.
std::string Evaluate(const std::string& expression, const XsltParams& params = {}) {
    // The prefix s is bound only in the source, for the namespace-uri cases. The text "2" of e is
    // what the cases that read e use.
    auto source = NewParser();
    EXPECT_TRUE(source->LoadXml("<r xmlns:s='urn:source-s'><e>2</e></r>"));
    auto document = NewParser();
    // The expression is placed inside a double-quoted select attribute, so cases write string
    // literals with single quotes and write double quotes as &quot;.
    EXPECT_TRUE(document->LoadXml(
        "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
        "xmlns:ms='urn:schemas-microsoft-com:xslt' xmlns:a='urn:style-a'>"
        "<xsl:output method='text'/><xsl:param name='p'/>"
        "<xsl:template match='/*'><xsl:value-of select=\"" +
        expression + "\"/></xsl:template></xsl:stylesheet>"));
    // The stylesheet document is moved into the template, so `document` is empty afterwards.
    XslTemplate sheet(std::move(document));
    // Text output makes the result exactly the string value of the expression.
    return sheet.Transform(source->DocumentElement(), params);
}

struct Case {
    const char* expression;
    const char* expected;
};

void ExpectAll(std::initializer_list<Case> cases) {
    for (const Case& c : cases)
        EXPECT_EQ(Evaluate(c.expression), c.expected) << c.expression;
}

// 'y' is the year modulo 100 without padding, so 2009 gives "9", and 'yy' pads it to "09". "''"
// gives a single quote. Time letters such as hh:mm are plain text in a date picture.
TEST(MsFunctionsTest, FormatDateFillsWindowsPicturesWithTheLocalesNames) {
    ExpectAll({
        {"ms:format-date('2024-03-05', 'dddd, MMMM d, yyyy', 'en-US')", "Tuesday, March 5, 2024"},
        {"ms:format-date('2024-03-05T14:07:09', 'ddd dd MMM yy', 'en-US')", "Tue 05 Mar 24"},
        {"ms:format-date('2024-11-25', 'M/d/y', 'en-US')", "11/25/24"},
        {"ms:format-date('2009-01-04', 'MM-dd-yy y', 'en-US')", "01-04-09 9"},
        {"ms:format-date('2024-03-05', 'dddd, d. MMMM yyyy', 'de-DE')", "Dienstag, 5. März 2024"},
        {"ms:format-date('2024-03-05', 'ddd, dd. MMM yyyy', 'de-DE')", "Di, 05. Mär 2024"},
        {"ms:format-date('2024-12-29', 'dddd MMMM', 'de')", "Sonntag Dezember"},
        // Runs longer than the longest form mean that form; quotes make text literal.
        {"ms:format-date('2024-03-05', 'ddddddd MMMMMM', 'en-US')", "Tuesday March"},
        {"ms:format-date('2024-03-05', &quot;'Day' d 'of' MMMM, ''yy&quot;, 'en-US')",
         "Day 5 of March, '24"},
        {"ms:format-date('2024-03-05', &quot;'it''s' hh:mm&quot;, 'en-US')", "it's hh:mm"},
        // The locale may be written the old way; an empty picture is the short date.
        {"ms:format-date('2024-03-05', 'MMMM', 'EN_us')", "March"},
        {"ms:format-date('2024-03-05', '', 'en-US')", "3/5/2024"},
        {"ms:format-date('2024-03-05', '', 'de-DE')", "05.03.2024"},
        // Partial dates are filled from the first month and day; zones do not move the date.
        {"ms:format-date('2024-03', 'MMMM d yyyy', 'en-US')", "March 1 2024"},
        {"ms:format-date('2024', 'MMM d yyyy', 'en-US')", "Jan 1 2024"},
        {"ms:format-date('2024-03-05T23:30:00-05:00', 'd', 'en-US')", "5"},
        {"ms:format-date('2024-02-29T24:00:00', 'MMMM d', 'en-US')", "March 1"},
        {"ms:format-date(' 2024-03-05 ', 'd', 'en-US')", "5"},
        // Not dates: empty.
        {"ms:format-date('2023-02-29', 'd', 'en-US')", ""},
        {"ms:format-date('2024-13-01', 'd', 'en-US')", ""},
        {"ms:format-date('2024-00-10', 'd', 'en-US')", ""},
        {"ms:format-date('05.03.2024', 'd', 'en-US')", ""},
        {"ms:format-date('14:07:09', 'd', 'en-US')", ""},
        {"ms:format-date('-2024-03-05', 'd', 'en-US')", ""},
        {"ms:format-date('12024-03-05', 'd', 'en-US')", ""},
        {"ms:format-date('2024-03-05T14:07', 'd', 'en-US')", ""},
        {"ms:format-date('2024-03-05+15:00', 'd', 'en-US')", ""},
        {"ms:format-date('', 'd', 'en-US')", ""},
    });
}

// 'h' counts hours on a 12-hour clock, so 00:05 shows as 12 and 14:07 as 2. 't' gives the first
// letter of AM/PM, and 'tt' gives both letters. Fractions and zones are dropped. 24:00:00 reads as
// midnight, but 24:00:01 is rejected.
TEST(MsFunctionsTest, FormatTimeFillsWindowsTimePictures) {
    ExpectAll({
        {"ms:format-time('2024-03-05T14:07:09', 'hh:mm:ss tt', 'en-US')", "02:07:09 PM"},
        {"ms:format-time('14:07:09', 'h:m:s t', 'en-US')", "2:7:9 P"},
        {"ms:format-time('00:05:00', 'h:mm tt', 'en-US')", "12:05 AM"},
        {"ms:format-time('12:00:00', 'hh tt', 'en-US')", "12 PM"},
        {"ms:format-time('14:07:09.987+02:00', 'HH:mm:ss', 'en-US')", "14:07:09"},
        {"ms:format-time('09:03:01', &quot;H 'h' mm 'min' s&quot;, 'de-DE')", "9 h 03 min 1"},
        {"ms:format-time('14:07:09', '', 'en-US')", "2:07:09 PM"},
        {"ms:format-time('14:07:09', '', 'de-DE')", "14:07:09"},
        // Date letters are text in a time picture; a date alone is its midnight.
        {"ms:format-time('14:07:09', 'HH:mm dd', 'en-US')", "14:07 dd"},
        {"ms:format-time('2024-03-05', 'HH:mm', 'en-US')", "00:00"},
        {"ms:format-time('24:00:00', 'HH:mm', 'en-US')", "00:00"},
        {"ms:format-time('25:00:00', 'HH', 'en-US')", ""},
        {"ms:format-time('14:60:00', 'HH', 'en-US')", ""},
        {"ms:format-time('24:00:01', 'HH', 'en-US')", ""},
        {"ms:format-time('2pm', 'HH', 'en-US')", ""},
    });
}

// The reason a run stopped, as a failed view shows it.
std::string ErrorOf(const std::string& expression, const XsltParams& params = {}) {
    // Only XsltError is caught. Any other exception goes on to the test, and a run that succeeds
    // yields "no error".
    try {
        Evaluate(expression, params);
    } catch (const XsltError& e) {
        return e.what();
    }
    return "no error";
}

TEST(MsFunctionsTest, UnknownLocalesStopTheRunAndHugePicturesAreRefused) {
    EXPECT_EQ(ErrorOf("ms:format-date('2024-03-05', 'd', 'xx-YY')"),
              "ms:format-date: unknown locale 'xx-YY'");
    EXPECT_EQ(ErrorOf("ms:format-time('10:00:00', 'h', 'not a locale')"),
              "ms:format-time: unknown locale 'not a locale'");
    EXPECT_EQ(ErrorOf("ms:string-compare('a', 'b', 'qq')"),
              "ms:string-compare: unknown language 'qq'");
    EXPECT_EQ(ErrorOf("ms:string-compare('a', 'b', 'en', 'x')"),
              "ms:string-compare: unknown option 'x'");
    EXPECT_EQ(ErrorOf("ms:utc()"), "ms:utc takes 1 argument");
    // A locale name from the data is quoted only so far.
    EXPECT_EQ(ErrorOf("ms:format-date('2024-03-05', 'd', $p)", {{"p", std::string(5000, 'x')}}),
              "ms:format-date: unknown locale '" + std::string(100, 'x') + "'");
    // Each picture letter may grow into a long name: the result is capped, not the memory.
    std::string picture;
    // Each "ddd," becomes the four characters "Tue,". The 300000 repeats would therefore give
    // 1,200,000 characters, which is past the 1 MB cap.
    for (int i = 0; i < 300000; ++i)
        picture += "ddd,";
    EXPECT_EQ(ErrorOf("ms:format-date('2024-03-05', $p, 'en-US')", {{"p", picture}}),
              "ms:format-date: the picture makes a text longer than 1 MB");
    // 1000 repeats give exactly 4000 characters, which stays under the cap.
    picture.resize(4000);
    EXPECT_EQ(
        Evaluate("string-length(ms:format-date('2024-03-05', $p, 'en-US'))", {{"p", picture}}),
        "4000");
}

// Results are -1, 0 or 1. The hyphen is passed over at the first level, so "co-op" compares like
// "coop": it is after "cook" (p > k) and before "copper" (o < p). Swedish puts ö after z, while
// German sorts it with o. The text "2" of e is compared as a string, so it comes after "10".
TEST(MsFunctionsTest, StringCompareOrdersWordsByLanguage) {
    ExpectAll({
        {"ms:string-compare('1', '2', 'en-US', 'i')", "-1"},
        {"ms:string-compare('2', '2', 'en-US', 'i')", "0"},
        {"ms:string-compare('3', '2', 'en-US', 'i')", "1"},
        // Case-sensitive with lower case first by default; "u" upper first, "i" ignores case.
        {"ms:string-compare('a', 'A', 'en-US')", "-1"},
        {"ms:string-compare('a', 'A', 'en-US', 'u')", "1"},
        {"ms:string-compare('a', 'A', 'en-US', 'i')", "0"},
        {"ms:string-compare('Zebra', 'apple', 'en-US')", "1"},
        // Base letters first, accents break ties, even with "i".
        {"ms:string-compare('Äpfel', 'Apfelsine', 'de')", "-1"},
        {"ms:string-compare('Äpfel', 'apfel', 'de', 'i')", "1"},
        {"ms:string-compare('co-op', 'cook', 'en')", "1"},
        {"ms:string-compare('co-op', 'copper', 'en')", "-1"},
        {"ms:string-compare('ö', 'z', 'sv')", "1"},
        {"ms:string-compare('ö', 'z', 'de')", "-1"},
        {"ms:string-compare(e, '10', 'en')", "1"},
    });
}

// The zone is applied and then dropped, even across a year or a leap day. Fractions keep three
// digits. Missing date or time parts are written as dashes; a time alone wraps without a date
// (01:00+02:00 gives 23:00). Offsets past ±14:00, years past 9999, negative years, invalid dates
// and non-strings give an empty result.
TEST(MsFunctionsTest, UtcNormalisesSchemaDatesAndTimes) {
    ExpectAll({
        {"ms:utc('2026-09-29T10:00:00+08:00')", "2026-09-29T02:00:00"},
        {"ms:utc('2026-09-29T10:00:00Z')", "2026-09-29T10:00:00"},
        {"ms:utc('2026-09-29T10:00:00')", "2026-09-29T10:00:00"},
        {"ms:utc('2026-09-29T10:00:00.5-05:30')", "2026-09-29T15:30:00.500"},
        {"ms:utc('2026-09-29T10:00:00.1234567')", "2026-09-29T10:00:00.123"},
        {"ms:utc('2000-01-01T01:00:00+02:00')", "1999-12-31T23:00:00"},
        {"ms:utc('2024-02-28T23:00:00-02:00')", "2024-02-29T01:00:00"},
        {"ms:utc('2026-09-29T24:00:00')", "2026-09-30T00:00:00"},
        {"ms:utc(' 2026-09-29 ')", "2026-09-29T--:--:--"},
        {"ms:utc('10:00:00')", "----------T10:00:00"},
        {"ms:utc('01:00:00+02:00')", "----------T23:00:00"},
        {"ms:utc('2026-09')", "2026-09---T--:--:--"},
        {"ms:utc('2026')", "2026------T--:--:--"},
        {"ms:utc('--09-29')", "-----09-29T--:--:--"},
        {"ms:utc('---29')", "--------29T--:--:--"},
        {"ms:utc('2026-02-30T00:00:00')", ""},
        {"ms:utc('9999-12-31T23:00:00-02:00')", ""},
        {"ms:utc('-0001-01-01')", ""},
        {"ms:utc('2026-09-29T10:00:00+14:30')", ""},
        {"ms:utc('tomorrow')", ""},
        {"ms:utc(2026)", ""},
    });
}

// Only the schema spellings INF, -INF and NaN are accepted, so "inf" gives NaN. An exponent that
// overflows gives Infinity, and a decimal comma is not a number.
TEST(MsFunctionsTest, NumberReadsSchemaDoubles) {
    ExpectAll({
        {"ms:number('1e3')", "1000"},
        {"ms:number(' 2.5E-1 ')", "0.25"},
        {"ms:number('+1')", "1"},
        {"ms:number('.5')", "0.5"},
        {"ms:number('5.')", "5"},
        {"ms:number('-0.0') = 0", "true"},
        {"ms:number('INF')", "Infinity"},
        {"ms:number('-INF')", "-Infinity"},
        {"ms:number('1e400')", "Infinity"},
        {"ms:number('NaN')", "NaN"},
        {"ms:number('inf')", "NaN"},
        {"ms:number('1,5')", "NaN"},
        {"ms:number('1e')", "NaN"},
        {"ms:number('.')", "NaN"},
        {"ms:number('')", "NaN"},
        {"ms:number(e) + 1", "3"},
    });
}

// local-name needs at most one colon, with text on both sides of it and no spaces. namespace-uri
// resolves the prefix against the source node's namespaces, with xml always bound.
TEST(MsFunctionsTest, QualifiedNamesResolveAgainstTheSourceNode) {
    ExpectAll({
        {"ms:local-name('a:b')", "b"},
        {"ms:local-name('b')", "b"},
        {"ms:local-name('a:b:c')", ""},
        {"ms:local-name(':b')", ""},
        {"ms:local-name('a:')", ""},
        {"ms:local-name(' b')", ""},
        {"ms:namespace-uri('s:b')", "urn:source-s"},
        {"ms:namespace-uri('a:b')", ""}, // the stylesheet's prefixes do not count
        {"ms:namespace-uri('xml:lang')", "http://www.w3.org/XML/1998/namespace"},
        {"ms:namespace-uri('b')", ""},
        {"ms:namespace-uri('s:')", ""},
    });
}

TEST(MsFunctionsTest, UserLocaleComesFromTheEnvironmentAsPosixChoosesIt) {
    struct EnvCase {
        const char* lcAll;
        const char* category;
        const char* lang;
        const char* expected;
    };
    // LC_ALL wins unless it is null or empty, then the category, then LANG. The codeset and any @
    // modifier are dropped, and C, POSIX, unknown locales or no setting at all give en_US.
    const EnvCase cases[] = {
        {nullptr, nullptr, nullptr, "en_US"},        {nullptr, nullptr, "de_DE.UTF-8", "de_DE"},
        {"", "fr_FR.UTF-8", "de_DE.UTF-8", "fr_FR"}, {"sv_SE", "fr_FR", "de_DE", "sv_SE"},
        {nullptr, "C", "de_DE.UTF-8", "en_US"},      {nullptr, nullptr, "POSIX", "en_US"},
        {nullptr, nullptr, "sr_RS@latin", "sr_RS"},  {nullptr, nullptr, "xx_YY.UTF-8", "en_US"},
    };
    for (const EnvCase& c : cases)
        EXPECT_EQ(UserLocaleId(c.lcAll, c.category, c.lang), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.category ? c.category : "-") << " "
            << (c.lang ? c.lang : "-");
}

} // namespace
} // namespace zv
