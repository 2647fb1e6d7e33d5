#include "platform/XslTemplate.h"

#include "platform/Budgets.h"
#include "platform/WorkBudget.h"
#include "platform/XmlLibrary.h"
#include "platform/XslDocuments.h"
#include "platform/msxml/StylesheetScripts.h"

#include <libxml/HTMLtree.h>
#include <libxml/uri.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxslt/extensions.h>
#include <libxslt/functions.h>
#include <libxslt/imports.h>
#include <libxslt/keys.h>
#include <libxslt/pattern.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/variables.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <mutex>
namespace zv {
namespace {

const xmlChar* X(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}

// Stylesheets come inside catalogs: they may not write files, create directories or use the
// network; document() reads only files inside the template's readable folders (the document
// loader checks the place again before it reads).
int ReadFileCheck(xsltSecurityPrefsPtr, xsltTransformContextPtr ctxt, const char* value) {
    if (ctxt == nullptr || ctxt->_private == nullptr || value == nullptr)
        return 0;
    try {
        if (!static_cast<DocumentReads*>(ctxt->_private)->PathToRead(value).empty())
            return 1;
    } catch (const std::exception& e) { // nothing may unwind into the library
        xsltTransformError(ctxt, nullptr, nullptr, "document(): %s\n", e.what());
    }
    return 0;
}

int ReadNetworkCheck(xsltSecurityPrefsPtr, xsltTransformContextPtr ctxt, const char* value) {
    if (ctxt == nullptr || ctxt->_private == nullptr || value == nullptr)
        return 0;
    try {
        static_cast<DocumentReads*>(ctxt->_private)
            ->Refuse(std::string("document(): reading ") + value +
                     " refused: stylesheets do not use the network");
    } catch (const std::exception& e) { // nothing may unwind into the library
        xsltTransformError(ctxt, nullptr, nullptr, "document(): %s\n", e.what());
    }
    return 0;
}

xsltSecurityPrefsPtr SecurityPrefs() {
    static xsltSecurityPrefsPtr prefs = [] {
        xsltSecurityPrefsPtr p = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_FILE, ReadFileCheck);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_NETWORK, ReadNetworkCheck);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        return p;
    }();
    return prefs;
}

struct TransformContextDeleter {
    void operator()(xsltTransformContextPtr p) const { xsltFreeTransformContext(p); }
};
struct DocDeleter {
    void operator()(xmlDocPtr p) const { xmlFreeDoc(p); }
};
struct OutputBufferDeleter {
    void operator()(xmlOutputBufferPtr p) const { xmlOutputBufferClose(p); }
};

// key() needs to know how many key declarations the stylesheet tree has before the run.
void CountKeys(xsltTransformContextPtr ctxt) {
    ctxt->hasTemplKeyPatterns = 0;
    ctxt->nbKeys = 0;
    for (xsltStylesheetPtr style = ctxt->style; style != nullptr; style = xsltNextImport(style)) {
        if (style->keyMatch != nullptr)
            ctxt->hasTemplKeyPatterns = 1;
        for (auto* key = static_cast<xsltKeyDefPtr>(style->keys); key != nullptr; key = key->next)
            ctxt->nbKeys++;
    }
}

// Creates the result document for the stylesheet's output method.
xmlDocPtr NewResultDocument(xsltTransformContextPtr ctxt, xsltStylesheetPtr style) {
    const xmlChar* method = nullptr;
    const xmlChar* doctypePublic = nullptr;
    const xmlChar* doctypeSystem = nullptr;
    const xmlChar* encoding = nullptr;
    XSLT_GET_IMPORT_PTR(method, style, method)
    XSLT_GET_IMPORT_PTR(doctypePublic, style, doctypePublic)
    XSLT_GET_IMPORT_PTR(doctypeSystem, style, doctypeSystem)
    XSLT_GET_IMPORT_PTR(encoding, style, encoding)

    xmlDocPtr res = nullptr;
    if (method == nullptr || xmlStrEqual(method, X("xml"))) {
        ctxt->type = XSLT_OUTPUT_XML;
        res = xmlNewDoc(style->version);
    } else if (xmlStrEqual(method, X("html")) || xmlStrEqual(method, X("xhtml"))) {
        ctxt->type = XSLT_OUTPUT_HTML;
        res = (doctypePublic == nullptr && doctypeSystem == nullptr)
                  ? htmlNewDocNoDtD(nullptr, nullptr)
                  : htmlNewDoc(doctypeSystem, doctypePublic);
    } else if (xmlStrEqual(method, X("text"))) {
        ctxt->type = XSLT_OUTPUT_TEXT;
        res = xmlNewDoc(style->version);
    } else {
        throw XsltError("unsupported output method");
    }
    if (res == nullptr)
        throw std::bad_alloc();
    res->dict = ctxt->dict;
    xmlDictReference(res->dict);
    res->charset = XML_CHAR_ENCODING_UTF8;
    if (encoding != nullptr)
        res->encoding = xmlStrdup(encoding);
    return res;
}

// Without an explicit method, a result whose first element is <html> is serialised as HTML.
void ApplyDefaultMethod(xsltTransformContextPtr ctxt, xsltStylesheetPtr style, xmlDocPtr res) {
    const xmlChar* method = nullptr;
    XSLT_GET_IMPORT_PTR(method, style, method)
    xmlNodePtr root = xmlDocGetRootElement(res);
    if (method != nullptr || root == nullptr || root->ns != nullptr ||
        xmlStrcasecmp(root->name, X("html")) != 0)
        return;
    for (xmlNodePtr node = res->children; node != root; node = node->next) {
        if (node->type == XML_ELEMENT_NODE)
            return;
        if (node->type == XML_TEXT_NODE && !xmlIsBlankNode(node))
            return;
    }
    ctxt->type = XSLT_OUTPUT_HTML;
    res->type = XML_HTML_DOCUMENT_NODE;
}

// Resets what a run leaves in the compiled stylesheet so it can be used again.
void ReleaseRunState(xsltStylesheetPtr style, xsltStackElemPtr variables) {
    xsltCleanupTemplates(style);
    if (style->variables != variables) {
        xsltStackElemPtr v = style->variables;
        while (v->next != variables)
            v = v->next;
        v->next = nullptr;
        xsltFreeStackElemList(style->variables);
        style->variables = variables;
    }
    for (xsltStackElemPtr v = style->variables; v != nullptr; v = v->next) {
        if (v->computed && v->value != nullptr) {
            xmlXPathFreeObject(v->value);
            v->value = nullptr;
            v->computed = 0;
        }
    }
}

// libxml2's HTML writer percent-escapes the text of href, src, action and a/@name, so that
// TBX://NAVIGATE=//ITEM[@CODE='a b'] would reach the page as ...%5B@CODE='a%20b'%5D and lead
// nowhere. Pages get addresses as the stylesheet wrote them (entity-escaped only, as any
// attribute): while the document is written, those attributes carry a namespace without a
// prefix, which the writer prints as the plain name but does not escape.
class UnescapedAddresses {
  public:
    explicit UnescapedAddresses(xmlDocPtr res) {
        if (res->type != XML_HTML_DOCUMENT_NODE)
            return;
        ns_ = xmlNewNs(nullptr, X("urn:x-zavizedu:as-written"), nullptr);
        if (ns_ == nullptr)
            throw std::bad_alloc();
        // Iterative: a result tree may be deeper than the stack allows recursion.
        xmlNodePtr node = res->children;
        while (node != nullptr) {
            if (node->type == XML_ELEMENT_NODE) {
                Mark(node);
                if (node->children != nullptr) {
                    node = node->children;
                    continue;
                }
            }
            while (node != nullptr && node->next == nullptr)
                node = node->parent == reinterpret_cast<xmlNodePtr>(res) ? nullptr : node->parent;
            if (node != nullptr)
                node = node->next;
        }
    }
    ~UnescapedAddresses() {
        for (xmlAttrPtr attribute : marked_)
            attribute->ns = nullptr;
        if (ns_ != nullptr)
            xmlFreeNs(ns_);
    }
    UnescapedAddresses(const UnescapedAddresses&) = delete;
    UnescapedAddresses& operator=(const UnescapedAddresses&) = delete;

  private:
    void Mark(xmlNodePtr element) {
        if (element->ns != nullptr)
            return;
        for (xmlAttrPtr attribute = element->properties; attribute != nullptr;
             attribute = attribute->next) {
            if (attribute->ns != nullptr)
                continue;
            const xmlChar* name = attribute->name;
            if (xmlStrcasecmp(name, X("href")) == 0 || xmlStrcasecmp(name, X("src")) == 0 ||
                xmlStrcasecmp(name, X("action")) == 0 ||
                (xmlStrcasecmp(name, X("name")) == 0 &&
                 xmlStrcasecmp(element->name, X("a")) == 0)) {
                marked_.push_back(attribute);
                attribute->ns = ns_;
            }
        }
    }

    xmlNsPtr ns_ = nullptr;
    std::vector<xmlAttrPtr> marked_;
};

std::string Serialise(xmlDocPtr res, xsltStylesheetPtr style) {
    // A run that produced nothing gives no text at all (not a lone XML declaration), so
    // callers can tell a stylesheet that had nothing to say.
    if (res->children == nullptr)
        return {};
    UnescapedAddresses asWritten(res);
    std::unique_ptr<xmlOutputBuffer, OutputBufferDeleter> buffer(xmlAllocOutputBuffer(nullptr));
    if (!buffer)
        throw std::bad_alloc();
    if (xsltSaveResultTo(buffer.get(), res, style) < 0)
        throw XsltError("cannot serialise the result");
    return std::string(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buffer.get())),
                       xmlOutputBufferGetSize(buffer.get()));
}

} // namespace

struct XslTemplate::Compiled {
    ~Compiled() {
        scripts.reset(); // reads the stylesheet's document
        if (style != nullptr)
            xsltFreeStylesheet(style);
    }
    xsltStylesheetPtr style = nullptr;
    std::unique_ptr<StylesheetScripts> scripts;
};

XslTemplate::XslTemplate(std::unique_ptr<XmlDocument> document) : document_(std::move(document)) {
    EnsureXmlLibrary();
}

XslTemplate::~XslTemplate() = default;

void XslTemplate::SetReadableFolders(std::vector<std::string> folders) {
    readableFolders_ = std::move(folders);
    compiled_.reset(); // the base address is fixed when compiling
}

void XslTemplate::Compile() const {
    if (compiled_)
        return;
    compiled_ = std::make_unique<Compiled>();
    if (document_->Empty())
        return;
    xmlDocPtr copy = xmlCopyDoc(document_->Handle(), 1);
    if (copy == nullptr)
        throw std::bad_alloc();
    // Relative addresses in document() start from the first readable folder.
    if (!readableFolders_.empty()) {
        xmlFree(const_cast<xmlChar*>(copy->URL));
        copy->URL = xmlPathToURI(X((readableFolders_.front() + "/").c_str()));
    }
    xsltStylesheetPtr style = xsltParseStylesheetDoc(copy);
    if (style == nullptr) {
        xmlFreeDoc(copy);
        return;
    }
    if (style->errors != 0) {
        xsltFreeStylesheet(style); // owns the copy by now
        return;
    }
    compiled_->style = style;
    compiled_->scripts = std::make_unique<StylesheetScripts>(style->doc);
}

namespace {

// Keeps the beginning of what libxslt reports during a run: the reason a failed run gives.
void KeepFirstMessage(void* context, const char* format, ...) {
    auto* message = static_cast<std::string*>(context);
    if (message->size() > 2000)
        return;
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    *message += buffer;
}

std::string Line(const std::string& text, size_t& from) {
    const size_t end = std::min(text.find('\n', from), text.size());
    std::string line = text.substr(from, end - from);
    from = end + 1;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// The first message of a run: libxslt puts a line saying where ("runtime error: file ...
// element value-of") before the message itself; the reason comes first here.
std::string FirstMessage(const std::string& text) {
    size_t from = 0;
    std::string first = Line(text, from);
    const std::string prefix = "runtime error: ";
    if (first.compare(0, prefix.size(), prefix) != 0 || from >= text.size())
        return first;
    const std::string reason = Line(text, from);
    return reason.empty() ? first : reason + " (" + first.substr(prefix.size()) + ")";
}

// A new transform context numbers every element of the input document again (a whole walk of
// a large catalog on each run) unless the debugger status says otherwise. The numbers from the
// walk above stay valid, so the status is switched for the call only; the context itself runs
// without debugging. The status is the library's one for the process: runs on other threads
// take their turn here.
xsltTransformContextPtr NewContext(xsltStylesheetPtr style, xmlDocPtr doc) {
    static std::mutex statusTurn;
    std::lock_guard<std::mutex> turn(statusTurn);
    int saved = xslDebugStatus;
    xslDebugStatus = XSLT_DEBUG_QUIT;
    xsltTransformContextPtr ctxt = xsltNewTransformContext(style, doc);
    xslDebugStatus = saved;
    if (ctxt != nullptr)
        ctxt->debugStatus = XSLT_DEBUG_NONE;
    return ctxt;
}

// document('') is the stylesheet itself, as stylesheets of the Windows processor expect
// (tables kept inside the stylesheet). Every other use is the library's own document().
void DocumentFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    xmlXPathObjectPtr top = ctxt->value;
    if (nargs == 1 && top != nullptr && top->type == XPATH_STRING &&
        (top->stringval == nullptr || top->stringval[0] == 0)) {
        xsltTransformContextPtr transform = xsltXPathGetTransformContext(ctxt);
        if (transform != nullptr && transform->style != nullptr &&
            transform->style->doc != nullptr) {
            xmlXPathFreeObject(valuePop(ctxt));
            valuePush(ctxt,
                      xmlXPathNewNodeSet(reinterpret_cast<xmlNodePtr>(transform->style->doc)));
            return;
        }
    }
    xsltDocumentFunction(ctxt, nargs);
}

} // namespace

std::unique_ptr<XslTemplate> XslTemplate::Copy() const {
    auto document = NewParser();
    if (!document_->Empty() && !document->LoadXml(document_->Xml()))
        throw XsltError("the stylesheet cannot be copied");
    auto copy = std::make_unique<XslTemplate>(std::move(document));
    copy->SetReadableFolders(readableFolders_);
    return copy;
}

xsltStylesheetPtr XslTemplate::ReadyToRun(xmlNodePtr input) const {
    Compile();
    xsltStylesheetPtr style = compiled_->style;
    if (style == nullptr)
        throw XsltError("not a usable stylesheet");
    if (input == nullptr || input->doc == nullptr)
        throw XsltError("no input node");
    // Document order numbers make sorting node sets cheap; computed once per document.
    xmlNodePtr root = xmlDocGetRootElement(input->doc);
    if (root != nullptr && reinterpret_cast<ptrdiff_t>(root->content) >= 0)
        xmlXPathOrderDocElems(input->doc);
    return style;
}

void XslTemplate::PrepareInput(xmlNodePtr input) const {
    xsltStylesheetPtr style = ReadyToRun(input);
    xmlNodePtr root = xmlDocGetRootElement(input->doc);
    std::unique_ptr<xsltTransformContext, TransformContextDeleter> ctxt(
        NewContext(style, input->doc));
    if (!ctxt)
        throw std::bad_alloc();
    if (root != nullptr && xsltNeedElemSpaceHandling(ctxt.get()))
        xsltApplyStripSpaces(ctxt.get(), root);
}

std::string XslTemplate::Transform(xmlNodePtr input, const XsltParams& params,
                                   std::vector<std::string>* refusedReads) const {
    xsltStylesheetPtr style = ReadyToRun(input);
    xmlDocPtr doc = input->doc;
    xmlNodePtr root = xmlDocGetRootElement(doc);

    if (!compiled_->scripts->Problem().empty())
        throw XsltError(compiled_->scripts->Problem());

    std::unique_ptr<xsltTransformContext, TransformContextDeleter> ctxt(NewContext(style, doc));
    if (!ctxt)
        throw std::bad_alloc();
    xsltSetCtxtSecurityPrefs(SecurityPrefs(), ctxt.get());
    xmlHashUpdateEntry2(ctxt->xpathCtxt->funcHash, X("document"), nullptr,
                        reinterpret_cast<void*>(DocumentFunction), nullptr);
    std::string message;
    xsltSetTransformErrorFunc(ctxt.get(), &message, KeepFirstMessage);
    // Counted over every expression of the run, so that many small ones add up too.
    ctxt->xpathCtxt->opLimit = kTransformStepLimit;
    ctxt->xpathCtxt->opCount = 0;
    DocumentReads reads(readableFolders_);
    ctxt->_private = &reads;
    ctxt->initialContextDoc = doc;
    ctxt->initialContextNode = input;
    ctxt->outputFile = nullptr;

    // Global variables are evaluated under the budget too, and may call scripts.
    WorkBudget budget(ctxt.get(), ctxt->xpathCtxt);
    ScriptRun scripts(*compiled_->scripts, ctxt->xpathCtxt);

    std::unique_ptr<xmlDoc, DocDeleter> res(NewResultDocument(ctxt.get(), style));
    xsltStackElemPtr variables = style->variables;
    ctxt->node = input;
    ctxt->output = res.get();
    ctxt->xpathCtxt->contextSize = 1;
    ctxt->xpathCtxt->proximityPosition = 1;
    ctxt->xpathCtxt->node = nullptr;

    if (xsltNeedElemSpaceHandling(ctxt.get()))
        xsltApplyStripSpaces(ctxt.get(), root);
    if (ctxt->globalVars == nullptr)
        ctxt->globalVars = xmlHashCreate(20);
    for (const auto& [name, value] : params) {
        if (xsltQuoteOneUserParam(ctxt.get(), X(name.c_str()), X(value.c_str())) != 0) {
            ReleaseRunState(style, variables);
            throw XsltError("bad parameter " + name);
        }
    }
    CountKeys(ctxt.get());
    xsltEvalGlobalVariables(ctxt.get());

    ctxt->insert = reinterpret_cast<xmlNodePtr>(res.get());
    ctxt->varsBase = ctxt->varsNr - 1;
    xsltProcessOneNode(ctxt.get(), input, nullptr);
    xsltLocalVariablePop(ctxt.get(), 0, -2);
    xsltShutdownCtxtExts(ctxt.get());
    ReleaseRunState(style, variables);
    // Handed over before any failure is thrown: a refused read may be what failed the run.
    if (refusedReads != nullptr)
        refusedReads->insert(refusedReads->end(), reads.refused.begin(), reads.refused.end());

    if (!budget.Exceeded().empty())
        throw XsltError("The transformation was stopped: " + budget.Exceeded() + ".");
    if (ctxt->state != XSLT_STATE_OK && ctxt->xpathCtxt->opCount >= kTransformStepLimit)
        throw XsltError("The transformation was stopped: it took more than " +
                        std::to_string(kTransformStepLimit) + " steps.");
    if (!scripts.Error().empty())
        throw XsltError(scripts.Error());
    if (ctxt->state != XSLT_STATE_OK)
        throw XsltError(message.empty() ? "transformation failed" : FirstMessage(message));
    ApplyDefaultMethod(ctxt.get(), style, res.get());
    return Serialise(res.get(), style);
}

} // namespace zv
