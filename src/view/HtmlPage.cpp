/*
 * Wraps a libxml2 HTML document parsed leniently from a UTF-8 string and freed through the private
 * Document holder. Callers list address attributes with ForEachAddress, change them through the
 * static SetAttribute and RemoveAttribute, may put markup at the body's start, and then serialize
 * with Html. InsertAtBodyStart parses its markup as a separate document and deep-copies its nodes,
 * so nothing from that temporary document is used after it is freed.
 */
#include "view/HtmlPage.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/xmlsave.h>

#include <cctype>
#include <vector>

namespace zv {
namespace {

// Errors and warnings are silenced and broken markup is repaired instead of failing;
// HTML_PARSE_NONET keeps the parser off the network.
constexpr int kParseOptions =
    HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_RECOVER;

const xmlChar* X(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

bool IsAddressAttribute(const xmlChar* name) {
    // Case-insensitive, as HTML attribute names are.
    return xmlStrcasecmp(name, X("href")) == 0 || xmlStrcasecmp(name, X("src")) == 0 ||
           xmlStrcasecmp(name, X("background")) == 0;
}

// Calls visit for every element, in document order, without recursion: a page may nest
// deeper than the stack allows.
template <typename Visit> void ForEachElement(xmlNodePtr top, Visit visit) {
    xmlNodePtr node = top;
    while (node != nullptr) {
        if (node->type == XML_ELEMENT_NODE)
            visit(node);
        // Only elements are descended into; text and comment nodes count as leaves.
        if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
            node = node->children;
            continue;
        }
        // Climbs until a node with a next sibling is found, never above top; reaching top ends the
        // walk, so top's own siblings are not visited.
        while (node != nullptr && node != top && node->next == nullptr)
            node = node->parent;
        node = node == nullptr || node == top ? nullptr : node->next;
    }
}

xmlNodePtr ChildNamed(xmlNodePtr parent, const char* name) {
    for (xmlNodePtr child = parent == nullptr ? nullptr : parent->children; child != nullptr;
         child = child->next) {
        if (child->type == XML_ELEMENT_NODE && xmlStrcasecmp(child->name, X(name)) == 0)
            return child;
    }
    return nullptr;
}

// Closes the output buffer on every path out of Html, the exception path included.
struct OutputBufferCloser {
    void operator()(xmlOutputBufferPtr buffer) const { xmlOutputBufferClose(buffer); }
};

} // namespace

struct HtmlPage::Document {
    ~Document() { xmlFreeDoc(doc); }
    xmlDocPtr doc = nullptr;
};

HtmlPage::HtmlPage(const std::string& html) : doc_(std::make_unique<Document>()) {
    // The "UTF-8" argument sets the encoding the input is read in.
    doc_->doc =
        htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8", kParseOptions);
    // When the parser returns no document, an empty one takes its place, so doc_ holds a document
    // from here on.
    if (doc_->doc == nullptr)
        doc_->doc = htmlNewDoc(nullptr, nullptr);
    if (doc_->doc == nullptr)
        throw std::bad_alloc();
}

HtmlPage::~HtmlPage() = default;

void HtmlPage::ForEachAddress(
    const std::function<void(xmlNodePtr, const std::string&, const std::string&)>& visit) const {
    ForEachElement(xmlDocGetRootElement(doc_->doc), [&](xmlNodePtr element) {
        // Collected first: the visit may change the element's attributes.
        std::vector<std::pair<std::string, std::string>> found;
        for (xmlAttrPtr attribute = element->properties; attribute != nullptr;
             attribute = attribute->next) {
            if (!IsAddressAttribute(attribute->name))
                continue;
            // With inLine set to 1, the attribute's text and entity children are joined into one
            // string with entities substituted; the caller owns the result and frees it below.
            xmlChar* value = xmlNodeListGetString(doc_->doc, attribute->children, 1);
            std::string name = reinterpret_cast<const char*>(attribute->name);
            // Lower-cased so that callers can compare the name with plain equality.
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            found.emplace_back(name, value == nullptr ? "" : reinterpret_cast<char*>(value));
            xmlFree(value);
        }
        for (const auto& [name, value] : found)
            visit(element, name, value);
    });
}

void HtmlPage::SetAttribute(xmlNodePtr element, const std::string& name, const std::string& value) {
    xmlSetProp(element, X(name.c_str()), X(value.c_str()));
}

void HtmlPage::RemoveAttribute(xmlNodePtr element, const std::string& name) {
    for (xmlAttrPtr attribute = element->properties; attribute != nullptr;
         attribute = attribute->next) {
        // Only the first attribute whose name matches in any case is removed.
        if (xmlStrcasecmp(attribute->name, X(name.c_str())) == 0) {
            xmlRemoveProp(attribute);
            return;
        }
    }
}

void HtmlPage::InsertAtBodyStart(const std::string& markup) {
    xmlNodePtr html = xmlDocGetRootElement(doc_->doc);
    if (html == nullptr) {
        // A root element is made when the parse left none.
        html = xmlNewDocNode(doc_->doc, nullptr, X("html"), nullptr);
        xmlDocSetRootElement(doc_->doc, html);
    }
    xmlNodePtr body = ChildNamed(html, "body");
    if (body == nullptr) {
        // A frameset page has no body to put anything in.
        if (ChildNamed(html, "frameset") != nullptr)
            return;
        body = xmlNewChild(html, nullptr, X("body"), nullptr);
    }
    // The markup is parsed inside an html and body skeleton so that its nodes can be taken from
    // the parsed body.
    const std::string wrapped = "<html><body>" + markup + "</body></html>";
    std::unique_ptr<Document> part = std::make_unique<Document>();
    part->doc = htmlReadMemory(wrapped.data(), static_cast<int>(wrapped.size()), nullptr, "UTF-8",
                               kParseOptions);
    xmlNodePtr partBody =
        part->doc == nullptr ? nullptr : ChildNamed(xmlDocGetRootElement(part->doc), "body");
    if (partBody == nullptr)
        return;
    // first is taken once, and each copy goes in before it, so the inserted nodes keep their
    // order: markup A B on a body starting with C gives A B C. An empty body is appended to, which
    // keeps the order as well.
    xmlNodePtr first = body->children;
    for (xmlNodePtr node = partBody->children; node != nullptr; node = node->next) {
        // A deep copy into the page's document; part and its nodes are freed when part leaves
        // scope.
        xmlNodePtr copy = xmlDocCopyNode(node, doc_->doc, 1);
        if (copy == nullptr)
            throw std::bad_alloc();
        if (first != nullptr)
            xmlAddPrevSibling(first, copy);
        else
            xmlAddChild(body, copy);
    }
}

std::string HtmlPage::Html() const {
    // Sets the page's meta charset to UTF-8 before writing, so the output declares the encoding it
    // is in.
    htmlSetMetaEncoding(doc_->doc, X("UTF-8"));
    // No encoder: the document is UTF-8 inside already, and an encoder would hold back what
    // it has not converted yet.
    std::unique_ptr<xmlOutputBuffer, OutputBufferCloser> buffer(xmlAllocOutputBuffer(nullptr));
    if (!buffer)
        throw std::bad_alloc();
    // Format 0 adds no indentation; the content is copied out before the deleter closes the
    // buffer.
    htmlDocContentDumpFormatOutput(buffer.get(), doc_->doc, "UTF-8", 0);
    return std::string(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buffer.get())),
                       xmlOutputBufferGetSize(buffer.get()));
}

} // namespace zv
