#include "platform/XslTemplate.h"

#include "platform/Budgets.h"
#include "platform/WorkBudget.h"
#include "platform/XmlLibrary.h"
#include "platform/XslDocuments.h"

#include <libxml/HTMLtree.h>
#include <libxml/uri.h>
#include <libxml/xpath.h>
#include <libxslt/extensions.h>
#include <libxslt/imports.h>
#include <libxslt/keys.h>
#include <libxslt/pattern.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/variables.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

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
    const auto* folders = static_cast<const std::vector<std::string>*>(ctxt->_private);
    return ReadablePath(value, *folders).empty() ? 0 : 1;
}

xsltSecurityPrefsPtr SecurityPrefs() {
    static xsltSecurityPrefsPtr prefs = [] {
        xsltSecurityPrefsPtr p = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_FILE, ReadFileCheck);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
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

std::string Serialise(xmlDocPtr res, xsltStylesheetPtr style) {
    // A run that produced nothing gives no text at all (not a lone XML declaration), so
    // callers can tell a stylesheet that had nothing to say.
    if (res->children == nullptr)
        return {};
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
        if (style != nullptr)
            xsltFreeStylesheet(style);
    }
    xsltStylesheetPtr style = nullptr;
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
}

namespace {

// Keeps the first line libxslt reports during a run: the reason a failed run gives.
void KeepFirstMessage(void* context, const char* format, ...) {
    auto* message = static_cast<std::string*>(context);
    if ((!message->empty() && message->back() == '\n') || message->size() > 1000)
        return;
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    *message += buffer;
}

std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// A new transform context numbers every element of the input document again (a whole walk of
// a large catalog on each run) unless the debugger status says otherwise. The numbers from the
// walk above stay valid, so the status is switched for the call only; the context itself runs
// without debugging.
xsltTransformContextPtr NewContext(xsltStylesheetPtr style, xmlDocPtr doc) {
    int saved = xslDebugStatus;
    xslDebugStatus = XSLT_DEBUG_QUIT;
    xsltTransformContextPtr ctxt = xsltNewTransformContext(style, doc);
    xslDebugStatus = saved;
    if (ctxt != nullptr)
        ctxt->debugStatus = XSLT_DEBUG_NONE;
    return ctxt;
}

} // namespace

std::string XslTemplate::Transform(xmlNodePtr input, const XsltParams& params) const {
    Compile();
    xsltStylesheetPtr style = compiled_->style;
    if (style == nullptr)
        throw XsltError("not a usable stylesheet");
    if (input == nullptr || input->doc == nullptr)
        throw XsltError("no input node");
    xmlDocPtr doc = input->doc;

    // Document order numbers make sorting node sets cheap; computed once per document.
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (root != nullptr && reinterpret_cast<ptrdiff_t>(root->content) >= 0)
        xmlXPathOrderDocElems(doc);

    std::unique_ptr<xsltTransformContext, TransformContextDeleter> ctxt(NewContext(style, doc));
    if (!ctxt)
        throw std::bad_alloc();
    xsltSetCtxtSecurityPrefs(SecurityPrefs(), ctxt.get());
    std::string message;
    xsltSetTransformErrorFunc(ctxt.get(), &message, KeepFirstMessage);
    // Counted over every expression of the run, so that many small ones add up too.
    ctxt->xpathCtxt->opLimit = kTransformStepLimit;
    ctxt->xpathCtxt->opCount = 0;
    ctxt->_private = const_cast<std::vector<std::string>*>(&readableFolders_);
    ctxt->initialContextDoc = doc;
    ctxt->initialContextNode = input;
    ctxt->outputFile = nullptr;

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
    WorkBudget budget(ctxt.get(), ctxt->xpathCtxt);
    xsltProcessOneNode(ctxt.get(), input, nullptr);
    xsltLocalVariablePop(ctxt.get(), 0, -2);
    xsltShutdownCtxtExts(ctxt.get());
    ReleaseRunState(style, variables);

    if (!budget.Exceeded().empty())
        throw XsltError("The transformation was stopped: " + budget.Exceeded() + ".");
    if (ctxt->state != XSLT_STATE_OK && ctxt->xpathCtxt->opCount >= kTransformStepLimit)
        throw XsltError("The transformation was stopped: it took more than " +
                        std::to_string(kTransformStepLimit) + " steps.");
    if (ctxt->state != XSLT_STATE_OK)
        throw XsltError(message.empty() ? "transformation failed" : FirstLine(message));
    ApplyDefaultMethod(ctxt.get(), style, res.get());
    return Serialise(res.get(), style);
}

} // namespace zv
