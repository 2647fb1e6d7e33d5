// The XML platform: code page, safe parsing, and stylesheets that cannot reach outside.
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/PrivateTempDir.h"
#include "platform/XmlDocument.h"
#include "platform/XslTemplate.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace zv {
namespace {

// Wraps a template body in an XSLT 1.0 stylesheet that declares the EXSLT common namespace as an
// extension prefix and outputs plain text, then hands the parsed document to XslTemplate. A body
// that fails to parse is reported through EXPECT_TRUE, but a template is still returned.
std::unique_ptr<XslTemplate> Sheet(const std::string& body) {
    auto document = NewParser();
    EXPECT_TRUE(document->LoadXml(
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
        "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">"
        "<xsl:output method=\"text\"/>" +
        body + "</xsl:stylesheet>"));
    return std::make_unique<XslTemplate>(std::move(document));
}

TEST(CodePageTest, Windows1252ByDefault) {
    AnsiCodePage page("CP1252");
    // The explicit length keeps all four bytes. The ASCII letter passes through and each of the
    // three high bytes becomes a multi-byte UTF-8 sequence, so four bytes in give eight out.
    EXPECT_EQ(page.ToUtf8(std::string("a\x80\xE9\x81", 4)), "a\xE2\x82\xAC\xC3\xA9\xC2\x81");
    std::string back;
    ASSERT_TRUE(page.FromUtf8("a\xE2\x82\xAC\xC3\xA9", back));
    EXPECT_EQ(back, "a\x80\xE9");
    EXPECT_FALSE(page.FromUtf8("\xE4\xB8\x80", back)); // not in the code page
    // Another code page name maps a high byte differently, which shows that the name given to the
    // constructor selects the table.
    EXPECT_EQ(AnsiCodePage("CP1250").ToUtf8(std::string("\x8A")), "\xC5\xA0");
    // Long text is looked at a word at a time: a high byte anywhere is still converted.
    const std::string ascii = "plain ASCII text, longer than one word";
    // A high byte is put at the start, at the end, and inside and across the first words of the
    // text, so a word-wise scan that skipped or misplaced it fails at that position.
    for (size_t at : {size_t{0}, size_t{7}, size_t{8}, size_t{17}, ascii.size()}) {
        std::string text = ascii;
        text.insert(at, "\xE9");
        std::string expected = ascii;
        expected.insert(at, "\xC3\xA9");
        EXPECT_EQ(page.ToUtf8(std::move(text)), expected) << "high byte at " << at;
    }
    // Pure ASCII longer than one word comes back unchanged.
    EXPECT_EQ(page.ToUtf8(std::string(ascii)), ascii);
}

TEST(XmlDocumentTest, DeclaredEncodingIsIgnoredAndBadTextLeavesDocumentEmpty) {
    auto document = NewParser();
    // The declared ISO-8859-2 encoding is not applied: the bytes are taken as UTF-8 and read back
    // as the same two bytes.
    ASSERT_TRUE(
        document->LoadXml("<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><a>\xC3\xA9</a>"));
    EXPECT_EQ(NodeText(document->DocumentElement()), "\xC3\xA9");
    // A failed load leaves the document empty rather than holding a partial tree, and querying an
    // empty document throws XPathError instead of returning no nodes.
    EXPECT_FALSE(document->LoadXml("<a><b></a>"));
    EXPECT_TRUE(document->Empty());
    EXPECT_THROW(document->SelectNodes("/a"), XPathError);
    ASSERT_TRUE(document->LoadXml("<a/>"));
    // A malformed XPath expression also throws, even on a loaded document.
    EXPECT_THROW(document->SelectNodes("//*["), XPathError);
}

TEST(XmlDocumentTest, ExternalEntitiesAndDtdsAreNotLoaded) {
    PrivateTempDir dir;
    WriteNewFile(dir.Path() + "/secret.txt", "SECRET");
    auto document = NewParser();
    std::string text =
        "<!DOCTYPE a [<!ENTITY e SYSTEM \"file://" + dir.Path() + "/secret.txt\">]><a>&e;</a>";
    // The result is not checked, because either refusing the document or loading it without the
    // entity is acceptable; only the file's text must never reach Xml().
    document->LoadXml(text);
    EXPECT_EQ(document->Xml().find("SECRET"), std::string::npos);
    // Internal entities still expand, within the library's bounds.
    ASSERT_TRUE(document->LoadXml("<!DOCTYPE a [<!ENTITY e \"ok\">]><a>&e;</a>"));
    EXPECT_EQ(NodeText(document->DocumentElement()), "ok");
    // Each level from a1 to a9 refers ten times to the level below, and a0 is ten characters, so
    // a9 would expand to ten to the tenth power characters; LoadXml must refuse it rather than
    // build it.
    std::string bomb = "<!DOCTYPE a [<!ENTITY a0 \"xxxxxxxxxx\">";
    for (int i = 1; i <= 9; ++i) {
        bomb += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            bomb += "&a" + std::to_string(i - 1) + ";";
        bomb += "\">";
    }
    bomb += "]><a>&a9;</a>";
    EXPECT_FALSE(document->LoadXml(bomb));
}

TEST(XslTemplateTest, DocumentReadsOnlyInsideItsFoldersAndNothingIsWritten) {
    PrivateTempDir dir;
    const std::string catalog = dir.Path() + "/catalog folder";
    const std::string support = dir.Path() + "/support";
    for (const std::string& folder : {catalog, support, catalog + "/sub"})
        MakePrivateDirectory(folder);
    WriteNewFile(catalog + "/prices.xml", "<s>PRICES</s>");
    WriteNewFile(catalog + "/sub/more.xml", "<s>MORE</s>");
    WriteNewFile(support + "/extra.xml", "<s>EXTRA</s>");
    WriteNewFile(dir.Path() + "/secret.xml", "<s>SECRET</s>");
    WriteNewFile(catalog + "/entity.xml",
                 "<!DOCTYPE s [<!ENTITY x SYSTEM \"" + dir.Path() + "/secret.xml\">]><s>&x;</s>");
    // The link's name lies inside the catalog folder but it points at the outside file, so
    // checking the name alone would let it through.
    ASSERT_EQ(symlink((dir.Path() + "/secret.xml").c_str(), (catalog + "/link.xml").c_str()), 0);
    auto input = NewParser();
    ASSERT_TRUE(input->LoadXml("<a/>"));
    // Builds a fresh sheet for each address, whose only template prints the text of
    // document(address). With withFolders false, no folders are set. An XsltError becomes the
    // string "error", so a failed transform can be told apart from output.
    auto read = [&](const std::string& address, bool withFolders = true) {
        auto sheet = Sheet("<xsl:template match=\"a\"><xsl:value-of select=\"document('" + address +
                           "')\"/></xsl:template>");
        if (withFolders)
            sheet->SetReadableFolders({catalog, support});
        try {
            return sheet->Transform(input->DocumentElement(), {});
        } catch (const XsltError&) {
            return std::string("error");
        }
    };
    struct Case {
        std::string address;
        bool readable;
    };
    const std::vector<Case> cases = {
        {"prices.xml", true}, // relative to the catalog's folder
        {catalog + "/prices.xml", true},
        {"file://" + catalog + "/prices.xml", true},
        {"sub/more.xml", true},
        {support + "/extra.xml", true},
        {dir.Path() + "/secret.xml", false},
        {"../secret.xml", false},
        {"sub/../../secret.xml", false},
        {"link.xml", false}, // a link out of the folder
        {"/etc/passwd", false},
        {"http://localhost/x.xml", false},
        {"entity.xml", true}, // read, but its external entity is not
    };
    // A refused read may either fail the transform or yield an empty node set, so both count as
    // not read. The outside file's text and the password file's "root:" must never appear in any
    // output.
    for (const Case& c : cases) {
        const std::string out = read(c.address);
        EXPECT_EQ(out.find("SECRET"), std::string::npos) << c.address;
        EXPECT_EQ(out.find("root:"), std::string::npos) << c.address;
        if (c.readable)
            EXPECT_NE(out, "error") << c.address;
        else
            EXPECT_TRUE(out.empty() || out == "error") << c.address << ": " << out;
    }
    EXPECT_NE(read("prices.xml").find("PRICES"), std::string::npos);
    EXPECT_NE(read(support + "/extra.xml").find("EXTRA"), std::string::npos);
    // Without folders nothing is read.
    EXPECT_EQ(read(catalog + "/prices.xml", false).find("PRICES"), std::string::npos);

    // exsl:document would write a file inside a readable folder. Whether or not the run throws,
    // the file must not exist afterwards, since readable folders give no leave to write.
    auto writer = Sheet("<xsl:template match=\"a\"><exsl:document href=\"" + catalog +
                        "/written.txt\" method=\"text\">x</exsl:document></xsl:template>");
    writer->SetReadableFolders({catalog});
    try {
        writer->Transform(input->DocumentElement(), {});
    } catch (const XsltError&) {
    }
    EXPECT_FALSE(FileExists(catalog + "/written.txt"));
}

TEST(XslTemplateTest, EndlessRecursionIsAnErrorAndTheSheetStaysUsable) {
    auto input = NewParser();
    ASSERT_TRUE(input->LoadXml("<a>text</a>"));
    // With $stop empty, the template for the root and every element calls r, which calls itself
    // without end; with stop set, it prints done instead.
    auto sheet = Sheet(
        "<xsl:param name=\"stop\"/>"
        "<xsl:template match=\"/|*\"><xsl:choose><xsl:when test=\"$stop\">done</xsl:when>"
        "<xsl:otherwise><xsl:call-template name=\"r\"/></xsl:otherwise></xsl:choose>"
        "</xsl:template><xsl:template name=\"r\"><xsl:call-template name=\"r\"/></xsl:template>");
    EXPECT_THROW(sheet->Transform(input->DocumentElement(), {}), XsltError);
    // The same sheet runs again after the recursion error, so that failure must not leave it
    // unusable.
    EXPECT_EQ(sheet->Transform(input->DocumentElement(), {{"stop", "1"}}), "done");
    // A template built from a parser that never loaded anything throws on Transform rather than
    // producing output.
    auto broken = std::make_unique<XslTemplate>(NewParser());
    EXPECT_THROW(broken->Transform(input->DocumentElement(), {}), XsltError);
}

TEST(XslTemplateTest, MovedSubtreesAreNumberedWhereTheyNowStand) {
    auto target = NewParser();
    ASSERT_TRUE(target->LoadXml("<r><a/><b/></r>"));
    auto source = NewParser();
    ASSERT_TRUE(source->LoadXmlSharingNames("<s><p/><q/><x><y/></x></s>", *target));
    auto sheet = Sheet("<xsl:template match=\"*\">-</xsl:template>");
    // Sorting node sets uses the numbers a run gives every element in document order.
    auto order = [](xmlNodePtr node) { return -reinterpret_cast<ptrdiff_t>(node->content); };
    sheet->Transform(target->DocumentElement(), {});
    sheet->Transform(source->DocumentElement(), {});
    xmlNodePtr a = target->SelectSingleNode("/r/a");
    xmlNodePtr x = source->SelectSingleNode("/s/x");
    // The run over target numbers r, a, b as 1, 2, 3. The separate run over source numbers s, p,
    // q, x, y from 1 to 5, so x holds 4, above b's 3.
    ASSERT_GT(order(x), order(target->SelectSingleNode("/r/b"))); // numbered in its old place
    xmlUnlinkNode(x);
    xmlAddPrevSibling(a, x);
    // Without forgetting its order, the moved x would keep its old 4 and sort after a. After
    // renumbering, the target runs r, x, y, a, b as 1 to 5.
    ForgetDocumentOrder(x);
    sheet->Transform(target->DocumentElement(), {});
    EXPECT_LT(order(x), order(x->children));
    EXPECT_LT(order(x->children), order(a));
    EXPECT_GT(order(x), 0);
}

} // namespace
} // namespace zv
