// Large documents parsed piece by piece, numbered and sharing repeated texts, are the same
// documents as those parsed whole.
#include "platform/XmlDocument.h"

#include <gtest/gtest.h>

#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace zv {
namespace {

// Hands `text` over `piece` bytes at a time.
XmlDocument::TextSource Pieces(const std::string& text, size_t piece) {
    // std::function copies the lambda, so the read position lives in a shared counter that every
    // copy advances.
    auto at = std::make_shared<size_t>(0);
    return [text, piece, at](char* out, size_t capacity) {
        // Returns 0 once the text is used up, which ends the input. For example, 10 bytes with a
        // piece of 4 come out as 4, 4, 2 and then 0.
        const size_t count = std::min({piece, capacity, text.size() - *at});
        std::memcpy(out, text.data() + *at, count);
        *at += count;
        return count;
    };
}

// Collects text nodes and attribute value nodes in document order. For an attribute only its first
// child is taken, which here is its single text.
std::vector<xmlNodePtr> TextNodes(xmlNodePtr top) {
    std::vector<xmlNodePtr> texts;
    ForEachNodeBelow(top, [&](xmlNodePtr node) {
        if (node->type == XML_TEXT_NODE)
            texts.push_back(node);
        if (node->type == XML_ELEMENT_NODE) {
            for (xmlAttrPtr attr = node->properties; attr != nullptr; attr = attr->next)
                texts.push_back(attr->children);
        }
    });
    return texts;
}

bool Shared(xmlNodePtr text) {
    // xmlDictOwns returns 1 when the pointer lies inside the document's dictionary, so a text that
    // is not shared holds its own copy.
    return xmlDictOwns(text->doc->dict, text->content) == 1;
}

TEST(LargeParseTest, SameDocumentAsAWholeParse) {
    const std::string longText(700, 'x'); // given to the parser's text handler in parts
    const std::vector<std::string> documents = {
        "<a><b>one</b><b>one</b><c/>tail</a>",
        "<a>fish &amp; chips<b/>fish &amp; chips<b/>fish &amp; chips</a>",
        "<a><!-- c --><![CDATA[raw <text>]]><?pi x?><b>" + longText + "</b><b>" + longText +
            "</b></a>",
        "<p:a xmlns:p=\"urn:p\" p:x=\"a value longer than sixteen\"><b y=\"a value longer than "
        "sixteen\">a text longer than sixteen</b>a text longer than sixteen</p:a>",
        "<a>\xC3\xA9t\xC3\xA9 \xE2\x82\xAC<b>\xC3\xA9t\xC3\xA9 \xE2\x82\xAC</b></a>",
    };
    for (const std::string& text : documents) {
        auto whole = NewParser();
        ASSERT_TRUE(whole->LoadXml(text)) << text;
        // A piece of 1 splits every tag, entity and UTF-8 sequence across reads, 5 splits some of
        // them, and 4096 hands over each document in one read.
        for (size_t piece : {size_t{1}, size_t{5}, size_t{4096}}) {
            auto large = NewParser();
            ParseOrder order;
            ASSERT_TRUE(large->LoadLargeXml(Pieces(text, piece), order)) << text;
            // The serialised results must match exactly, so splitting the input may not change the
            // names, texts or namespaces.
            EXPECT_EQ(large->Xml(), whole->Xml()) << piece;
            EXPECT_TRUE(order.complete);
        }
    }
    auto large = NewParser();
    ParseOrder order;
    // Mismatched tags fail the parse, and the parser then holds no document.
    EXPECT_FALSE(large->LoadLargeXml(Pieces("<a><b></a>", 3), order));
    EXPECT_TRUE(large->Empty());
}

TEST(LargeParseTest, RepeatedTextsShareOneCopyAndStayWhole) {
    const std::string text = "<a><b>a text longer than sixteen</b><b>a text longer than sixteen"
                             "</b><b>once only, longer than sixteen</b><c v=\"an attribute value "
                             "again\"/><c v=\"an attribute value again\"/>"
                             "<d>split &amp; joined, repeated</d><d>split &amp; joined, "
                             "repeated</d></a>";
    auto document = NewParser();
    ParseOrder order;
    ASSERT_TRUE(document->LoadLargeXml(Pieces(text, 1), order));
    const std::vector<xmlNodePtr> texts = TextNodes(document->DocumentElement());
    // There are seven texts: the three b texts (0–2), the two attribute values (3–4) and the two d
    // texts (5–6).
    ASSERT_EQ(texts.size(), 7u);
    // The first of a kind keeps its copy; the next ones share the dictionary's.
    EXPECT_FALSE(Shared(texts[0]));
    EXPECT_TRUE(Shared(texts[1]));
    EXPECT_FALSE(Shared(texts[2]));
    EXPECT_TRUE(Shared(texts[4]));
    EXPECT_TRUE(Shared(texts[6]));
    // The entity splits the d text into parts while parsing, but the shared copy holds the whole
    // joined text.
    EXPECT_EQ(NodeText(texts[6]), "split & joined, repeated");
    // A shared text can still be changed and freed like any other.
    xmlNodeSetContent(texts[1], BAD_CAST "changed");
    xmlNodeAddContent(texts[4], BAD_CAST " and more");
    EXPECT_EQ(NodeText(texts[4]), "an attribute value again and more");
    xmlNodePtr d = texts[6]->parent;
    // Freeing the d element must release its shared text without freeing the dictionary's string.
    xmlUnlinkNode(d);
    xmlFreeNode(d);
    // NodeText of the root joins only element text, so the attribute edit does not show up, and
    // the freed second d is gone.
    EXPECT_EQ(NodeText(document->DocumentElement()),
              "a text longer than sixteenchangedonce only, longer than sixteensplit & joined, "
              "repeated");
}

TEST(LargeParseTest, ElementsAreNumberedInDocumentOrderAsTheyAreMade) {
    auto document = NewParser();
    ParseOrder order;
    // With a stride of 1000 the n-th element made gets the number n × 1000.
    order.stride = 1000;
    ASSERT_TRUE(document->LoadLargeXml(Pieces("<a><b><c/></b><d/></a>", 2), order));
    std::vector<ptrdiff_t> numbers;
    ForEachNodeBelow(document->DocumentElement(), [&](xmlNodePtr node) {
        // Each number is stored negated in the element's content pointer, so negating it again
        // recovers the number.
        numbers.push_back(-reinterpret_cast<ptrdiff_t>(node->content));
    });
    // a, b, c and d are made in document order, so they get 1000 through 4000.
    EXPECT_EQ(numbers, (std::vector<ptrdiff_t>{1000, 2000, 3000, 4000}));
    EXPECT_EQ(order.elements, 4u);
    EXPECT_TRUE(order.complete);
    // A DTD's entities make elements the parser copies: those go unnumbered, so the numbering
    // is not complete.
    ASSERT_TRUE(document->LoadLargeXml(
        Pieces("<!DOCTYPE a [<!ENTITY e \"<x/><y/>\">]><a>&e;&e;</a>", 4), order));
    EXPECT_FALSE(order.complete);
}

TEST(LargeParseTest, AFailingSourceEndsTheParseAndIsThrown) {
    auto document = NewParser();
    ParseOrder order;
    int calls = 0;
    // The first two reads supply "<a><b>", and the third read throws before the document is
    // closed.
    auto failing = [&calls](char* out, size_t capacity) -> size_t {
        if (++calls > 2)
            throw std::runtime_error("the block cannot be read");
        const char* text = "<a><b>";
        const size_t count = std::min(capacity, std::strlen(text));
        std::memcpy(out, text, count);
        return count;
    };
    // The exception leaves LoadLargeXml as it was thrown, and the document is left empty.
    EXPECT_THROW(document->LoadLargeXml(failing, order), std::runtime_error);
    EXPECT_TRUE(document->Empty());
}

} // namespace
} // namespace zv
