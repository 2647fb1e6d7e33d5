// Stylesheets as the Windows processor ran them: addresses written as they stand,
// document(''), msxsl:script functions, and failures that say what failed.
#include "platform/PrivateTempDir.h"
#include "platform/XmlDocument.h"
#include "platform/XslTemplate.h"

#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <libxml/HTMLparser.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace zv {
namespace {

// Binds the `msxsl` prefix and the `user` prefix that script functions are called through.
// `exclude-result-prefixes` keeps both namespace declarations out of the output.
const char* kHead =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
    "xmlns:msxsl=\"urn:schemas-microsoft-com:xslt\" xmlns:user=\"urn:user\" "
    "exclude-result-prefixes=\"msxsl user\">";

// Text output is the default. Tests that check markup pass their own `xsl:output` element.
std::unique_ptr<XslTemplate> Sheet(const std::string& body,
                                   const std::string& output = "<xsl:output method=\"text\"/>") {
    auto document = NewParser();
    EXPECT_TRUE(document->LoadXml(kHead + output + body + "</xsl:stylesheet>"));
    return std::make_unique<XslTemplate>(std::move(document));
}

// The script sits in CDATA, so code containing `<`, `&` or `"` needs no escaping.
// `implements-prefix` makes each function callable as `user:name`.
std::string Script(const std::string& code, const std::string& language = "JScript") {
    return "<msxsl:script language=\"" + language + "\" implements-prefix=\"user\"><![CDATA[" +
           code + "]]></msxsl:script>";
}

std::unique_ptr<XmlDocument> Input(const std::string& xml) {
    auto input = NewParser();
    EXPECT_TRUE(input->LoadXml(xml));
    return input;
}

// From the document node, so that templates for "/" apply.
std::string Transformed(const XslTemplate& sheet, const XmlDocument& input,
                        const XsltParams& params = {}) {
    // Passes the document's handle as a node, so the transform starts above the document element.
    return sheet.Transform(reinterpret_cast<xmlNodePtr>(input.Handle()), params);
}

// Returns the message of the `XsltError`. If nothing was thrown it returns a marker text, which
// callers compare against to tell that no failure happened.
std::string Failure(const XslTemplate& sheet, const XmlDocument& input) {
    try {
        Transformed(sheet, input);
    } catch (const XsltError& e) {
        return e.what();
    }
    return "(no failure)";
}

// The href of every <a> as a browser reads it: entity references decoded, nothing else.
std::vector<std::string> HrefsAsParsed(const std::string& html) {
    // The parse forbids network access and silences errors, so a badly formed page yields fewer
    // links instead of noise. The walk is depth-first without recursion: it descends only into
    // element children, otherwise it climbs to the nearest ancestor that has a next sibling. It
    // ends when the climb passes the document node.
    std::vector<std::string> hrefs;
    htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                                    HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    for (xmlNodePtr node = xmlDocGetRootElement(doc); node != nullptr;) {
        if (node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST "a")) {
            xmlChar* href = xmlGetProp(node, BAD_CAST "href");
            hrefs.emplace_back(href != nullptr ? reinterpret_cast<const char*>(href) : "");
            xmlFree(href);
        }
        if (node->children != nullptr && node->type == XML_ELEMENT_NODE) {
            node = node->children;
            continue;
        }
        while (node != nullptr && node->next == nullptr)
            node = node->parent;
        if (node != nullptr)
            node = node->next;
    }
    xmlFreeDoc(doc);
    return hrefs;
}

TEST(StylesheetDialectTest, AddressesReachThePageAsTheStylesheetWroteThem) {
    // These addresses hold spaces, quotes, an apostrophe, `<`, `>`, `&`, brackets and a non-ASCII
    // letter. The page must carry each one unchanged, not percent-escaped.
    const std::vector<std::string> addresses = {
        "TBX://NAVIGATE=//ITEM[@CODE='a b']",
        "TBX://NAVIGATE=//ITEM[@NAME=\"Dübel 6 mm\"]",
        "TBX://NAVIGATE=//ITEM[@SIZE<5 and @SIZE>1]&VIEW=x y",
        "TBX://VIEW=Notes?TITLE=it's \"quoted\"",
        "http://www.example.com/a?b=1&c=2",
        "pictures/drw screw.png",
    };
    auto input = Input("<root/>");
    // The same addresses are checked under both output methods. Each must come back identical once
    // a browser decodes the entities.
    for (const char* method : {"html", "xml"}) {
        std::string links;
        for (const std::string& address : addresses) {
            std::string escaped;
            // Escapes only what the double-quoted stylesheet attribute cannot hold. The stylesheet
            // parser decodes these again, so the attribute value is exactly the address.
            for (char c : address)
                escaped += c == '&'   ? "&amp;"
                           : c == '<' ? "&lt;"
                           : c == '"' ? "&quot;"
                                      : std::string(1, c);
            links += "<a href=\"" + escaped + "\">x</a>";
        }
        auto sheet = Sheet("<xsl:template match=\"/\"><html><body>" + links +
                               "<img src=\"a b[1].png\"/></body></html></xsl:template>",
                           std::string("<xsl:output method=\"") + method + "\"/>");
        const std::string page = Transformed(*sheet, *input);
        EXPECT_EQ(HrefsAsParsed(page), addresses) << method << ": " << page;
        // The image source with a space and brackets must also appear verbatim in the raw page.
        EXPECT_NE(page.find("a b[1].png"), std::string::npos) << page;
    }
}

// `document('')` yields the stylesheet itself. `user:units` is a top-level element outside the
// XSLT namespace, which the stylesheet may carry as data. Lines are looked up in input order, B
// then A.
TEST(StylesheetDialectTest, EmptyDocumentAddressIsTheStylesheetItself) {
    auto input = Input("<order><line code=\"B\"/><line code=\"A\"/></order>");
    auto sheet =
        Sheet("<user:units><unit code=\"A\">Apples</unit><unit code=\"B\">Bolts</unit></user:units>"
              "<xsl:variable name=\"units\" select=\"document('')/*/user:units/unit\"/>"
              "<xsl:template match=\"/\"><xsl:for-each select=\"order/line\">"
              "<xsl:value-of select=\"$units[@code = current()/@code]\"/>;</xsl:for-each>"
              "</xsl:template>");
    EXPECT_EQ(Transformed(*sheet, *input), "Bolts;Apples;");
    // Also for a catalog's stylesheet, whose other documents come from the catalog's folder.
    PrivateTempDir folder;
    // The readable folder is an empty private one. The units must still come from the stylesheet
    // itself, not from a file looked up in that folder.
    sheet->SetReadableFolders({folder.Path()});
    EXPECT_EQ(Transformed(*sheet, *input), "Bolts;Apples;");
    EXPECT_EQ(Transformed(*sheet, *input), "Bolts;Apples;"); // and again on the compiled sheet
}

// Each part of the expected text checks one conversion. `add(2, 3) * 2` is 10 only if numbers
// arrive as numbers; string concatenation would give "23". `describe` first walks `item(i)` and
// then the separate `nextNode` cursor, which starts again at the first node. `n.text` joins
// descendant text, so "Bolt M6" is one value. `total` sums 2.5 and 4 for 6.5.
TEST(StylesheetDialectTest, ScriptFunctionsTakeAndGiveValuesAsTheWindowsProcessorDid) {
    auto input =
        Input("<list><item code=\"a1\" price=\"2.5\">Nut</item><item code=\"b2\" price=\"4\">"
              "Bolt <b>M6</b></item></list>");
    auto sheet = Sheet(
        Script("function twice(s) { return s + s; }\n"
               "function add(a, b) { return a + b; }\n"
               "function kind(v) { return typeof v; }\n"
               "function positive(n) { return n > 0; }\n"
               "function count(list) { return list.length; }\n"
               "function describe(list) { var out = []; var n;\n"
               "  for (var i = 0; i < list.length; i++) { n = list.item(i);\n"
               "    out.push(n.nodeName + '=' + n.getAttribute('code') + ':' + n.text); }\n"
               "  while ((n = list.nextNode()) != null) out.push(n.getAttribute('price'));\n"
               "  return out.join(','); }\n"
               "function markup(list) { return list.item(0).selectSingleNode('b').xml; }\n"
               "function total(list) { var sum = 0;\n"
               "  var prices = list.item(0).selectNodes('item/@price');\n"
               "  for (var i = 0; i < prices.length; i++) sum += Number(prices.item(i).text);\n"
               "  return sum; }\n"
               "function missing(list) { return list.item(0).getAttribute('none') === null; }\n"
               "var calls = 0; function counter() { return ++calls; }") +
        "<xsl:template match=\"/\">"
        "<xsl:value-of select=\"user:twice('ab')\"/>|"
        "<xsl:value-of select=\"user:add(2, 3) * 2\"/>|"
        "<xsl:value-of select=\"user:kind(1)\"/>,<xsl:value-of select=\"user:kind('1')\"/>,"
        "<xsl:value-of select=\"user:kind(true())\"/>,<xsl:value-of select=\"user:kind(/list)\"/>|"
        "<xsl:if test=\"user:positive(-1)\">wrong</xsl:if>"
        "<xsl:if test=\"user:positive(1)\">yes</xsl:if>|"
        "<xsl:value-of select=\"user:count(//item)\"/>|"
        "<xsl:value-of select=\"user:describe(//item)\"/>|"
        "<xsl:value-of select=\"user:markup(//item[2])\"/>|"
        "<xsl:value-of select=\"user:total(/list)\"/>|"
        "<xsl:value-of select=\"user:missing(/list/item)\"/>|"
        "<xsl:value-of select=\"user:counter()\"/><xsl:value-of select=\"user:counter()\"/>"
        "</xsl:template>");
    const std::string expected =
        "abab|10|number,string,boolean,object|yes|2|item=a1:Nut,item=b2:Bolt M6,2.5,4|<b>M6</b>|"
        "6.5|true|12";
    // `counter` gives "12" within one run because `calls` persists between calls of the same
    // transform.
    EXPECT_EQ(Transformed(*sheet, *input), expected);
    // Each run starts with the script as written: nothing stays from the run before.
    EXPECT_EQ(Transformed(*sheet, *input), expected);

    // Another stylesheet using the same namespace has a script of its own.
    auto other = Sheet(Script("function counter() { return typeof calls; }") +
                       "<xsl:template match=\"/\"><xsl:value-of select=\"user:counter()\"/>"
                       "</xsl:template>");
    // `calls` is undefined here, so the second sheet sees none of the first sheet's script
    // variables even though both use `urn:user`.
    EXPECT_EQ(Transformed(*other, *input), "undefined");
}

// `keep` stores a node of the result tree fragment `$tree`. `use` reads it in a later call, which
// must fail with a message naming the earlier call.
TEST(StylesheetDialectTest, ScriptsCannotKeepNodesBeyondTheirCall) {
    auto input = Input("<list><item>a</item></list>");
    auto sheet = Sheet(Script("var kept; function keep(list) { kept = list.item(0); return 1; }\n"
                              "function use() { return kept.text; }") +
                       "<xsl:template match=\"/\"><xsl:variable name=\"tree\"><x>t</x>"
                       "</xsl:variable><xsl:value-of select=\"user:keep($tree)\"/>"
                       "<xsl:value-of select=\"user:use()\"/></xsl:template>");
    // Only a part of the message is matched, so its exact wording can change around "earlier
    // call".
    EXPECT_NE(Failure(*sheet, *input).find("earlier call"), std::string::npos);
}

// The cases cover a runtime error, a thrown message, a compile error, an unsupported language, an
// unknown function, a failing script start, an unbound namespace and a refused file. Each is
// matched by a text the message must contain.
TEST(StylesheetDialectTest, FailuresSayWhatFailed) {
    auto input = Input("<root/>");
    struct Case {
        std::string sheet;
        std::string says;
    } cases[] = {
        {Script("function f() { return undefinedThing.x; }") +
             "<xsl:template match=\"/\"><xsl:value-of select=\"user:f()\"/></xsl:template>",
         "The script function f failed: ReferenceError"},
        {Script("function f() { throw new Error('no price for this item'); }") +
             "<xsl:template match=\"/\"><xsl:value-of select=\"user:f()\"/></xsl:template>",
         "no price for this item"},
        {Script("function f() {") + "<xsl:template match=\"/\">x</xsl:template>",
         "does not compile: SyntaxError"},
        {Script("Function f()\nf = 1\nEnd Function", "VBScript") +
             "<xsl:template match=\"/\"><xsl:value-of select=\"user:f()\"/></xsl:template>",
         "VBScript"},
        {Script("function f() { return 1; }") +
             "<xsl:template match=\"/\"><xsl:value-of select=\"user:g()\"/></xsl:template>",
         "no function named g"},
        {Script("var x = new ActiveXObject('Scripting.FileSystemObject');") +
             "<xsl:template match=\"/\"><xsl:value-of select=\"user:g()\"/></xsl:template>",
         "failed to start: ReferenceError"},
        {"<xsl:template match=\"/\"><xsl:value-of select=\"nosuch:f()\" "
         "xmlns:nosuch=\"urn:x\"/></xsl:template>",
         ""},
        {"<xsl:template match=\"/\"><xsl:value-of select=\"document('/etc/passwd')\"/>"
         "</xsl:template>",
         "/etc/passwd"},
    };
    for (const Case& c : cases) {
        auto sheet = Sheet(c.sheet);
        const std::string failure = Failure(*sheet, *input);
        // An empty `says` is found in every string. Such a case therefore only requires that some
        // failure happened.
        EXPECT_NE(failure, "(no failure)") << c.sheet;
        EXPECT_NE(failure.find(c.says), std::string::npos) << failure;
    }
    // A VBScript block that is never called costs nothing.
    auto unused = Sheet(Script("Function f()\nEnd Function", "VBScript") +
                        "<xsl:template match=\"/\">fine</xsl:template>");
    // The VBScript language is reported only when one of its functions is called, as in the
    // VBScript case above. A block that is only declared leaves the transform working.
    EXPECT_EQ(Transformed(*unused, *input), "fine");
}

// The fixture members set both limits before each test body and restore the environment
// afterwards. The failure texts quote these values: "1 seconds" and "64 MB".
class ScriptBudgetTest : public ::testing::Test {
  protected:
    test::ScopedEnv seconds{"ZAVIZEDU_TRANSFORM_SECONDS", "1"};
    test::ScopedEnv megabytes{"ZAVIZEDU_TRANSFORM_MEGABYTES", "64"};
};

TEST_F(ScriptBudgetTest, RunawayScriptsAreStoppedAndTheSheetStaysUsable) {
    auto input = Input("<root/>");
    struct Case {
        std::string code;
        std::string says;
    } cases[] = {
        {"function f(n) { if (n) return 'ok'; while (true) {} }", "longer than 1 seconds"},
        {"function f(n) { if (n) return 'ok'; for (;;) { try { while (true) {} } catch (e) {} } }",
         "longer than 1 seconds"},
        {"function f(n) { if (n) return 'ok'; var s = 'x'; while (true) s += s; }", "64 MB"},
        {"function f(n) { if (n) return 'ok'; var a = []; while (true) a.push({v: a.length}); }",
         "64 MB"},
        {"function f(n) { if (n) return 'ok'; function r() { return r() + 1; } return r(); }",
         "failed: RangeError"},
        {"function f(n) { if (n) return 'ok';\n"
         "  var o = {}; Duktape.fin(o, function () { while (true) {} }); o = null; return 1; }",
         ""},
    };
    // The last case registers a Duktape finalizer that loops forever. Its empty `says` accepts
    // success or failure, and only the time bound below has to hold.
    for (const Case& c : cases) {
        auto sheet =
            Sheet(Script(c.code) + "<xsl:param name=\"n\" select=\"0\"/><xsl:template match=\"/\">"
                                   "<xsl:value-of select=\"user:f(number($n))\"/></xsl:template>");
        const auto start = std::chrono::steady_clock::now();
        // An empty `says`: either outcome, as long as the run ends.
        try {
            const std::string page = Transformed(*sheet, *input);
            EXPECT_TRUE(c.says.empty()) << c.code << " gave " << page;
        } catch (const XsltError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
        // Far above the budget: without the guard these never end at all.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8)) << c.code;
        EXPECT_EQ(Transformed(*sheet, *input, {{"n", "1"}}), "ok") << c.code;
    }
}

} // namespace
} // namespace zv
