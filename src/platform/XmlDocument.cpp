/*
 * Parses text into a libxml2 document, evaluates XPath against it, and offers helpers over its
 * nodes, plus DocumentMover for moving subtrees between documents. Both parse paths clear the
 * document first and then pass the result to Keep, so a failed parse leaves it empty, and a
 * document is kept only if it is well-formed and has a root element. Evaluate lazily creates an
 * XPath context, which belongs to the thread that made it and is guarded by xpathMutex_. Each
 * evaluation runs under a step limit and a WorkBudget. Reset frees that context before the
 * document it points into.
 */
#include "platform/XmlDocument.h"

#include "platform/Budgets.h"
#include "platform/LargeParse.h"
#include "platform/Text.h"
#include "platform/WorkBudget.h"
#include "platform/XmlLibrary.h"

#include <libxml/parser.h>
#include <libxml/valid.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

namespace zv {
namespace {

// Reinterprets the same bytes as libxml2's character type; nothing is converted or copied.
const xmlChar* X(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}

struct XPathObjectDeleter {
    void operator()(xmlXPathObjectPtr p) const { xmlXPathFreeObject(p); }
};
using XPathObject = std::unique_ptr<xmlXPathObject, XPathObjectDeleter>;

struct ParserCtxtDeleter {
    void operator()(xmlParserCtxtPtr p) const { xmlFreeParserCtxt(p); }
};

struct BufferDeleter {
    void operator()(xmlBufferPtr p) const { xmlBufferFree(p); }
};

// Serialises with a save context that writes UTF-8 as is (no character references).
template <typename Save> std::string SaveToString(Save save) {
    // The buffer is freed by the unique_ptr on every path, including the throws below.
    std::unique_ptr<xmlBuffer, BufferDeleter> buffer(xmlBufferCreate());
    if (!buffer)
        throw std::bad_alloc();
    xmlSaveCtxtPtr ctxt = xmlSaveToBuffer(buffer.get(), "UTF-8", XML_SAVE_NO_DECL);
    if (ctxt == nullptr)
        throw std::bad_alloc();
    save(ctxt);
    xmlSaveClose(ctxt);
    // Read only after xmlSaveClose, which flushes whatever the save context still holds into the
    // buffer.
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                       static_cast<size_t>(xmlBufferLength(buffer.get())));
}

} // namespace

// The owner field records the creating thread, and Evaluate uses this shared context only on that
// thread.
struct XmlDocument::XPathContext {
    explicit XPathContext(xmlDocPtr doc) : ctxt(xmlXPathNewContext(doc)) {
        if (ctxt == nullptr)
            throw std::bad_alloc();
    }
    ~XPathContext() { xmlXPathFreeContext(ctxt); }
    xmlXPathContextPtr ctxt;
    std::thread::id owner = std::this_thread::get_id();
};

XmlDocument::XmlDocument() {
    EnsureXmlLibrary();
}

XmlDocument::~XmlDocument() {
    Reset(nullptr);
}

void XmlDocument::Reset(xmlDocPtr doc) {
    // The context refers to the old document, so it must go before xmlFreeDoc; otherwise a later
    // Evaluate would use freed memory. The new doc, possibly null, is owned from here on.
    xpath_.reset();
    if (doc_ != nullptr)
        xmlFreeDoc(doc_);
    doc_ = doc;
}

bool XmlDocument::LoadXml(std::string_view text) {
    return Parse(text, nullptr);
}

bool XmlDocument::LoadXmlSharingNames(std::string_view text, const XmlDocument& names) {
    // When `names` is empty, the parse falls back to a dictionary of its own.
    return Parse(text, names.doc_ != nullptr ? names.doc_->dict : nullptr);
}

bool XmlDocument::LoadLargeXml(const TextSource& read, ParseOrder& order) {
    // Clearing first means any return of false, or any throw, leaves the document empty.
    Reset(nullptr);
    std::unique_ptr<xmlParserCtxt, ParserCtxtDeleter> ctxt(xmlNewParserCtxt());
    if (!ctxt)
        throw std::bad_alloc();
    LargeParseHooks hooks(ctxt.get(), order);
    struct Source {
        const TextSource& read;
        std::exception_ptr failure;
    } source{read, nullptr};
    // The parser takes a read shorter than it asked for as the end being near: where it
    // looks ahead (a comment, a CDATA section) it would misread the text. Each read is filled
    // whole unless the text ends. Nothing may be thrown through the library: a failure ends
    // the input and is thrown once the parser has returned.
    auto pull = [](void* context, char* buffer, int len) -> int {
        auto* from = static_cast<Source*>(context);
        // A negative request is treated as zero; returning 0 then reads as end of input.
        const size_t wanted = static_cast<size_t>(std::max(len, 0));
        size_t filled = 0;
        try {
            while (filled < wanted) {
                const size_t count = from->read(buffer + filled, wanted - filled);
                // A source returns 0 only at the end, so a short fill can only mean the text ran
                // out.
                if (count == 0)
                    break;
                filled += count;
            }
        } catch (...) {
            from->failure = std::current_exception();
            // -1 makes the parser stop with an I/O error; the exception is kept and rethrown
            // below.
            return -1;
        }
        // filled never exceeds len, so it fits back into an int.
        return static_cast<int>(filled);
    };
    xmlDocPtr doc =
        xmlCtxtReadIO(ctxt.get(), pull, nullptr, &source, nullptr, "UTF-8", XmlParseOptions());
    // The parser has already returned here, so the exception is rethrown outside libxml2, after
    // any partial document is freed.
    if (source.failure) {
        xmlFreeDoc(doc);
        std::rethrow_exception(source.failure);
    }
    if (!Keep(ctxt.get(), doc))
        return false;
    // Finish runs only once the document is kept; a rejected parse never reaches it.
    hooks.Finish(doc);
    return true;
}

bool XmlDocument::Keep(xmlParserCtxtPtr ctxt, xmlDocPtr doc) {
    if (doc == nullptr)
        return false;
    // A parse can return a document despite errors, and such a document is discarded here. Either
    // way Keep ends up owning doc, freeing it or storing it.
    if (!ctxt->wellFormed || xmlDocGetRootElement(doc) == nullptr) {
        xmlFreeDoc(doc);
        return false;
    }
    Reset(doc);
    return true;
}

bool XmlDocument::Parse(std::string_view text, xmlDictPtr dict) {
    Reset(nullptr);
    // libxml2 takes the length as an int, so longer text is rejected and the document stays empty.
    if (text.size() > static_cast<size_t>(INT32_MAX))
        return false;
    std::unique_ptr<xmlParserCtxt, ParserCtxtDeleter> ctxt(xmlNewParserCtxt());
    if (!ctxt)
        throw std::bad_alloc();
    if (dict != nullptr) {
        // The parser's own dictionary is swapped for the shared one. The extra reference balances
        // the release made when the parser context is freed, so `names` keeps its dictionary.
        xmlDictFree(ctxt->dict);
        ctxt->dict = dict;
        xmlDictReference(dict);
    }
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt.get(), text.data(), static_cast<int>(text.size()),
                                      nullptr, "UTF-8", XmlParseOptions());
    return Keep(ctxt.get(), doc);
}

xmlNodePtr XmlDocument::DocumentElement() const {
    return doc_ != nullptr ? xmlDocGetRootElement(doc_) : nullptr;
}

std::string XmlDocument::Xml() const {
    if (doc_ == nullptr)
        return {};
    return SaveToString([this](xmlSaveCtxtPtr ctxt) { xmlSaveDoc(ctxt, doc_); });
}

xmlXPathObjectPtr XmlDocument::Evaluate(std::string_view xpath, xmlNodePtr context) const {
    if (doc_ == nullptr)
        throw XPathError("empty document");
    // The context is kept for the thread that made it; a document read by several threads at
    // once (publishing renders on all cores) gives the others one of their own for the call.
    XPathContext* use = nullptr;
    {
        // The lock covers only creating and checking the shared context; the evaluation itself
        // runs outside it.
        std::lock_guard<std::mutex> lock(xpathMutex_);
        if (!xpath_)
            xpath_ = std::make_unique<XPathContext>(doc_);
        if (xpath_->owner == std::this_thread::get_id())
            use = xpath_.get();
    }
    std::unique_ptr<XPathContext> own;
    if (use == nullptr) {
        // A thread that does not own the shared context gets a temporary one, freed when this call
        // returns.
        own = std::make_unique<XPathContext>(doc_);
        use = own.get();
    }
    // Set on every call because the shared context still holds the previous call's node.
    use->ctxt->node = context != nullptr ? context : reinterpret_cast<xmlNodePtr>(doc_);
    std::string expr(xpath);
    // Resetting the counter gives each expression the full kXPathStepLimit allowance.
    use->ctxt->opLimit = kXPathStepLimit;
    use->ctxt->opCount = 0;
    // Only the XPath context is handed over; there is no transformation to stop.
    WorkBudget budget(nullptr, use->ctxt);
    xmlXPathObjectPtr result = xmlXPathEvalExpression(X(expr.c_str()), use->ctxt);
    // A stop by the budget is reported first, then a hit on the step limit, and only then a plain
    // failure, so the message names the most specific cause.
    if (result == nullptr && !budget.Exceeded().empty())
        throw XPathError("the expression was stopped: " + budget.Exceeded() + ": " + expr);
    if (result == nullptr && use->ctxt->opCount >= kXPathStepLimit)
        throw XPathError("the expression took too many steps: " + expr);
    if (result == nullptr)
        throw XPathError("cannot evaluate: " + expr);
    return result;
}

std::vector<xmlNodePtr> XmlDocument::SelectNodes(std::string_view xpath, xmlNodePtr context) const {
    XPathObject result(Evaluate(xpath, context));
    // A number, string or boolean result, such as from count(...), is rejected here;
    // EvaluateNumber is the path for those.
    if (result->type != XPATH_NODESET)
        throw XPathError("not a node-set expression: " + std::string(xpath));
    std::vector<xmlNodePtr> nodes;
    if (result->nodesetval != nullptr) {
        // Namespace nodes are copies owned by the result; they cannot outlive it.
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlNodePtr node = result->nodesetval->nodeTab[i];
            if (node->type != XML_NAMESPACE_DECL)
                nodes.push_back(node);
        }
    }
    return nodes;
}

xmlNodePtr XmlDocument::SelectSingleNode(std::string_view xpath, xmlNodePtr context) const {
    std::vector<xmlNodePtr> nodes = SelectNodes(xpath, context);
    // An empty selection gives null rather than an exception.
    return nodes.empty() ? nullptr : nodes.front();
}

double XmlDocument::EvaluateNumber(std::string_view xpath, xmlNodePtr context) const {
    XPathObject result(Evaluate(xpath, context));
    // Follows XPath's number() conversion, so an empty node-set or non-numeric text yields NaN.
    return xmlXPathCastToNumber(result.get());
}

std::unique_ptr<XmlDocument> NewParser() {
    return std::make_unique<XmlDocument>();
}

std::string NodeName(xmlNodePtr node) {
    if (node == nullptr || node->name == nullptr)
        return {};
    // Only elements carry a prefix in the result: for an element with prefix "dc" and name "title"
    // this gives "dc:title", while a prefixed attribute gives just its local name.
    if (node->ns != nullptr && node->ns->prefix != nullptr && node->type == XML_ELEMENT_NODE) {
        return std::string(reinterpret_cast<const char*>(node->ns->prefix)) + ":" +
               reinterpret_cast<const char*>(node->name);
    }
    return reinterpret_cast<const char*>(node->name);
}

std::optional<std::string> GetAttribute(xmlNodePtr node, const char* name) {
    if (node == nullptr || node->type != XML_ELEMENT_NODE)
        return std::nullopt;
    // Matches only an attribute in no namespace. The returned copy is freed just below.
    xmlChar* value = xmlGetNoNsProp(node, X(name));
    if (value == nullptr)
        return std::nullopt;
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

std::string AttributeText(xmlNodePtr node, const char* name) {
    // An absent attribute and an empty one both come back as "".
    return GetAttribute(node, name).value_or(std::string());
}

std::string NodeText(xmlNodePtr node) {
    if (node == nullptr)
        return {};
    // The content is a freshly allocated string that the caller must free, which happens after it
    // is copied.
    xmlChar* content = xmlNodeGetContent(node);
    if (content == nullptr)
        return {};
    std::string text(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return text;
}

std::string NodeXml(xmlNodePtr node) {
    if (node == nullptr)
        return {};
    return SaveToString([node](xmlSaveCtxtPtr ctxt) { xmlSaveTree(ctxt, node); });
}

xmlNodePtr FirstChildNamed(xmlNodePtr node, const char* name) {
    for (xmlNodePtr child : ChildElements(node)) {
        // The comparison uses the qualified name from NodeName, so `name` must include any prefix.
        if (NodeName(child) == name)
            return child;
    }
    return nullptr;
}

std::vector<xmlNodePtr> ChildElements(xmlNodePtr node) {
    std::vector<xmlNodePtr> children;
    if (node == nullptr)
        return children;
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            children.push_back(child);
    }
    return children;
}

bool NameIs(xmlNodePtr node, std::string_view upperName) {
    if (node == nullptr || node->name == nullptr)
        return false;
    return EqualsIgnoringAsciiCase(reinterpret_cast<const char*>(node->name), upperName);
}

// With a null source, from_ is null and Rehome leaves every string unchanged.
DocumentMover::DocumentMover(xmlDocPtr source, xmlDocPtr target)
    : source_(source), target_(target), from_(source != nullptr ? source->dict : nullptr) {}

const xmlChar* DocumentMover::Rehome(const xmlChar* text) {
    if (text == nullptr || from_ == nullptr)
        return text;
    // Dictionary strings lie side by side, a few bytes apart: every bit of the address counts.
    const uint64_t mixed =
        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(text)) * 0x9E3779B97F4A7C15ULL;
    auto& recent = recent_[(mixed >> 32) % recent_.size()];
    // On a hit the xmlDictOwns check is skipped, which is what makes a string that recurs cost a
    // single lookup.
    if (recent.first == text)
        return recent.second;
    // A string of the node's own stays where it is.
    if (!xmlDictOwns(from_, text))
        return text;
    const xmlChar* shared =
        target_->dict != nullptr ? xmlDictLookup(target_->dict, text, -1) : nullptr;
    if (shared != nullptr) {
        recent = {text, shared};
        return shared;
    }
    // Without a dictionary, or with one at its size limit, the node owns a copy.
    const xmlChar* own = xmlStrdup(text);
    if (own == nullptr)
        throw std::bad_alloc();
    return own;
}

void DocumentMover::MoveText(xmlNodePtr text) {
    text->doc = target_;
    // Short text may be kept inside the node itself.
    if (text->content != reinterpret_cast<xmlChar*>(&text->properties))
        text->content = const_cast<xmlChar*>(Rehome(text->content));
}

void DocumentMover::Move(xmlNodePtr top, const OrderPlacement& order) {
    // A subtree that already belongs to the target is left untouched, so calling Move again does
    // nothing.
    if (top == nullptr || top->doc == target_)
        return;
    ForEachNodeBelow(top, [this, &order](xmlNodePtr node) {
        node->doc = target_;
        if (node->type == XML_ELEMENT_NODE)
            PlaceOrderNumber(node, order);
        if (node->type == XML_ELEMENT_NODE || node->type == XML_PI_NODE)
            node->name = Rehome(node->name);
        else if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE ||
                 node->type == XML_COMMENT_NODE)
            MoveText(node);
        if (node->type != XML_ELEMENT_NODE)
            return;
        for (xmlAttrPtr attr = node->properties; attr != nullptr; attr = attr->next) {
            // Taken once before removal, so both the removal and the re-registration below act on
            // the same answer.
            const bool id = attr->atype == XML_ATTRIBUTE_ID;
            if (id && source_ != nullptr)
                xmlRemoveID(source_, attr);
            attr->doc = target_;
            attr->name = Rehome(attr->name);
            for (xmlNodePtr value = attr->children; value != nullptr; value = value->next)
                MoveText(value);
            if (id) {
                // Built from the value nodes after they have moved, then registered in the
                // target's ID table; the temporary string is freed right after.
                xmlChar* text = xmlNodeListGetString(target_, attr->children, 1);
                xmlAddID(nullptr, target_, text, attr);
                xmlFree(text);
            }
        }
    });
}

std::string EscapeMarkup(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Works byte by byte, so UTF-8 sequences pass through unchanged, as do '>' and apostrophes.
    // For example, a<b&"c" becomes a&lt;b&amp;&quot;c&quot;.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace zv
