#pragma once

#include "platform/DocumentOrder.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zv {

// An XPath expression that does not compile or evaluate.
class XPathError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An XML document with XPath 1.0 selection; the one kind of document the program uses.
class XmlDocument {
  public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Parses UTF-8 text, replacing the content. On failure the document is left empty.
    bool LoadXml(std::string_view text);
    // Same, but element names are interned in `names`'s dictionary so that nodes can be
    // moved into it cheaply afterwards.
    bool LoadXmlSharingNames(std::string_view text, const XmlDocument& names);
    // Parses a large document as LoadXml does, with its text given piece by piece, never
    // whole: `read` writes at most the count it is given and says how many it wrote, 0 at
    // the end; what it throws is thrown. The elements are numbered in document order as they
    // are made (`order.stride` apart; `order` says how that went), and texts the document
    // repeats share one copy.
    using TextSource = std::function<size_t(char* out, size_t capacity)>;
    bool LoadLargeXml(const TextSource& read, ParseOrder& order);

    bool Empty() const { return doc_ == nullptr; }
    xmlDocPtr Handle() const { return doc_; }
    xmlNodePtr DocumentElement() const;
    // Serialised form of the whole document (no XML declaration), UTF-8.
    std::string Xml() const;

    // Throws XPathError for an expression that cannot be evaluated. `context` defaults to the
    // document node.
    std::vector<xmlNodePtr> SelectNodes(std::string_view xpath, xmlNodePtr context = nullptr) const;
    xmlNodePtr SelectSingleNode(std::string_view xpath, xmlNodePtr context = nullptr) const;
    // Number result of an XPath expression such as count(...).
    double EvaluateNumber(std::string_view xpath, xmlNodePtr context = nullptr) const;

  private:
    bool Parse(std::string_view text, xmlDictPtr dict);
    // Keeps what the parse of `ctxt` made when it is a whole document.
    bool Keep(xmlParserCtxtPtr ctxt, xmlDocPtr doc);
    // Evaluates an expression; the caller frees the result. Throws XPathError.
    xmlXPathObjectPtr Evaluate(std::string_view xpath, xmlNodePtr context) const;
    void Reset(xmlDocPtr doc);

    xmlDocPtr doc_ = nullptr;
    struct XPathContext;
    mutable std::unique_ptr<XPathContext> xpath_;
    mutable std::mutex xpathMutex_;
};

// The factory of every XML document of the program.
std::unique_ptr<XmlDocument> NewParser();

// Node helpers over libxml2 nodes.
std::string NodeName(xmlNodePtr node);
std::optional<std::string> GetAttribute(xmlNodePtr node, const char* name);
// Attribute text, empty when absent.
std::string AttributeText(xmlNodePtr node, const char* name);
// Concatenated text of the node and its descendants.
std::string NodeText(xmlNodePtr node);
// Serialised XML of one node, UTF-8.
std::string NodeXml(xmlNodePtr node);
// `text` with &, < and " written as entity references: safe as element text and inside a
// double-quoted attribute, of XML and of HTML.
std::string EscapeMarkup(const std::string& text);
// The first child element named exactly `name`, or null.
xmlNodePtr FirstChildNamed(xmlNodePtr node, const char* name);
std::vector<xmlNodePtr> ChildElements(xmlNodePtr node);
// Makes unlinked subtrees of one document belong to `target`: every node points to it, and
// names and texts held in the source document's dictionary are taken from `target`'s (or
// copied, when that dictionary is full), so that the source document can be freed. Each
// string is looked up once, however often it recurs. Namespaces a subtree takes from outside itself are left as they are: the caller
// moves such a subtree with xmlDOMWrapAdoptNode. Moved elements take their document order
// numbers by `order` (none by default).
class DocumentMover {
  public:
    DocumentMover(xmlDocPtr source, xmlDocPtr target);
    void Move(xmlNodePtr top, const OrderPlacement& order = {});

  private:
    const xmlChar* Rehome(const xmlChar* text);
    void MoveText(xmlNodePtr text);

    xmlDocPtr source_;
    xmlDocPtr target_;
    xmlDictPtr from_;
    // The source's strings met last and the target's for them, by the source pointer.
    std::array<std::pair<const xmlChar*, const xmlChar*>, 1024> recent_{};
};
// Calls `visit` for `top` and every node below it, in document order; like XPath, it goes down
// into elements only. `visit` may change the nodes but not the tree's shape.
template <typename Visit> void ForEachNodeBelow(xmlNodePtr top, Visit visit) {
    for (xmlNodePtr node = top; node != nullptr;) {
        visit(node);
        if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
            node = node->children;
            continue;
        }
        while (node != top && node->next == nullptr)
            node = node->parent;
        node = node == top ? nullptr : node->next;
    }
}
// Case-insensitive element name comparison (ASCII).
bool NameIs(xmlNodePtr node, std::string_view upperName);

} // namespace zv
