#include "search/SaxLookup.h"

#include "catalog/CExplorerPricelist.h"
#include "catalog/SideDataFile.h"
#include "platform/RandomAccessFile.h"
#include "platform/XmlLibrary.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <stdexcept>

namespace zv {
namespace {

// Case folding that keeps byte lengths: ASCII letters and the Latin-1 capitals (U+00C0 to
// U+00DE but for the multiplication sign), so that a run longer than the key never matches.
unsigned FoldAt(std::string_view text, size_t& at) {
    unsigned char c = static_cast<unsigned char>(text[at++]);
    if (c >= 'A' && c <= 'Z')
        return c + ('a' - 'A');
    if (c == 0xC3 && at < text.size()) {
        unsigned char next = static_cast<unsigned char>(text[at++]);
        if (next >= 0x80 && next <= 0x9E && next != 0x97)
            next += 0x20;
        return 0xC300u | next;
    }
    return c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (FoldAt(a, i) != FoldAt(b, j))
            return false;
    }
    return i == a.size() && j == b.size();
}

const xmlChar* X(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

} // namespace

size_t ContentHandlerImpl::UsefulTextLength() const {
    if (inTag_)
        return queryText_.size();
    if (capturing_ && last_ != nullptr)
        return std::numeric_limits<size_t>::max();
    return 0;
}

void ContentHandlerImpl::startElement(std::string_view localName) {
    if (!capturing_) {
        inTag_ = EqualsIgnoringCase(localName, tag_);
        return;
    }
    xmlNodePtr element = xmlNewDocNode(xmlDom_->DataFile().Handle(), nullptr,
                                       X(std::string(localName).c_str()), nullptr);
    if (element == nullptr)
        throw std::runtime_error("cannot create an element");
    last_ = element;
    xmlAddChild(result_, element);
    xmlDom_->DataSubtreeAdded(element);
}

void ContentHandlerImpl::endElement(std::string_view localName) {
    if (!inTag_ && !capturing_)
        return;
    if (EqualsIgnoringCase(localName, tag_)) {
        inTag_ = false;
        capturing_ = false;
    }
}

void ContentHandlerImpl::characters(std::string_view chunk) {
    if (inTag_) {
        if (!EqualsIgnoringCase(chunk, queryText_))
            return;
        xmlNodePtr root = xmlDom_ != nullptr ? xmlDom_->DocumentElement() : nullptr;
        if (root == nullptr)
            throw std::runtime_error("no data document to hold the result");
        xmlNodePtr query = xmlNewDocNode(root->doc, nullptr, X("QUERY"), nullptr);
        if (query == nullptr)
            throw std::runtime_error("cannot create an element");
        xmlSetProp(query, X("id"), X(queryId_.c_str()));
        xmlAddChild(root, query);
        xmlDom_->DataSubtreeAdded(query);
        result_ = query;
        capturing_ = true;
        inTag_ = false;
    } else if (capturing_ && last_ != nullptr) {
        xmlNodeSetContent(last_, nullptr);
        xmlNodePtr text = xmlNewDocTextLen(last_->doc, X(std::string(chunk).c_str()),
                                           static_cast<int>(chunk.size()));
        if (text == nullptr)
            throw std::runtime_error("cannot create a text");
        xmlAddChild(last_, text);
    }
}

namespace {

// Runs libxml2's push parser over a file and hands the handlers what a SAX reader would:
// local names, and character data in whole runs. libxml2 cuts text wherever its buffers end
// and reports references as separate pieces of text, so pieces are gathered here until markup
// or a reference ends the run.
class SideDataParse {
  public:
    SideDataParse(ContentHandlerImpl& content, ErrorHandlerImpl& errors)
        : content_(content), errors_(errors) {}

    bool Run(const std::string& path, size_t chunkSize);

  private:
    struct ContextDeleter {
        void operator()(xmlParserCtxtPtr ctxt) const {
            if (ctxt->myDoc != nullptr)
                xmlFreeDoc(ctxt->myDoc); // holds no more than the internal subset
            xmlFreeParserCtxt(ctxt);
        }
    };

    static SideDataParse* Of(void* ctx) {
        auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
        return ctxt != nullptr ? static_cast<SideDataParse*>(ctxt->_private) : nullptr;
    }
    // Runs a handler call; a failure stops the parse (no exception may cross libxml2).
    template <typename Call> static void Guarded(void* ctx, Call call) {
        SideDataParse* self = Of(ctx);
        if (self == nullptr || self->failed_)
            return;
        try {
            call(*self);
        } catch (const std::exception&) {
            // Kept whole, without allocating here; Run throws it again once out of libxml2.
            self->failure_ = std::current_exception();
            self->failed_ = true;
            xmlStopParser(self->ctxt_);
        }
    }

    bool IsReferenceText(void* ctx, const xmlChar* ch) const;
    void Append(const xmlChar* ch, int len);
    void AppendCdata(const xmlChar* ch, int len);
    // Hands over the run gathered so far.
    void EndRun();
    // Markup: ends the run, and a CDATA section in progress.
    void Markup() {
        EndRun();
        inCdata_ = false;
    }

    static void StartDocument(void* ctx);
    static void EndDocument(void* ctx);
    static void StartElement(void* ctx, const xmlChar* localName, const xmlChar*, const xmlChar*,
                             int, const xmlChar**, int, int, const xmlChar**);
    static void EndElement(void* ctx, const xmlChar* localName, const xmlChar*, const xmlChar*);
    static void Characters(void* ctx, const xmlChar* ch, int len);
    static void CdataBlock(void* ctx, const xmlChar* ch, int len);
    static void Comment(void* ctx, const xmlChar*);
    static void ProcessingInstruction(void* ctx, const xmlChar* target, const xmlChar* data);
    static void Reference(void* ctx, const xmlChar*);
    static void StructuredError(void* ctx, xmlErrorPtr error);

    ContentHandlerImpl& content_;
    ErrorHandlerImpl& errors_;
    xmlParserCtxtPtr ctxt_ = nullptr;
    bool failed_ = false;
    std::exception_ptr failure_;
    bool fatal_ = false;
    std::string run_;    // the run so far, while the handler can use it
    bool inRun_ = false; // some text since the last boundary
    bool runTooLong_ = false;
    size_t runLimit_ = 0;  // what the handler can use of this run
    bool inCdata_ = false; // the run is the content of a CDATA section
    bool cdataAfterCr_ = false;
};

bool SideDataParse::IsReferenceText(void* ctx, const xmlChar* ch) const {
    // The replacement text of a declared entity comes from a parser of its own.
    if (ctx != ctxt_)
        return true;
    const xmlParserInputPtr input = ctxt_->input;
    if (input == nullptr || input->base == nullptr || input->cur == nullptr)
        return false;
    // Character data is handed over in place or, when it needs decoding, from a buffer that
    // ends where the input stands at markup. A reference's text comes from elsewhere while the
    // input stands just past its ";".
    if (ch >= input->base && ch < input->end)
        return false;
    const xmlChar* end = input->cur;
    if (end - input->base < 3 || end[-1] != ';')
        return false;
    const xmlChar* p = end - 2;
    while (p > input->base && end - p < 64 &&
           (std::isalnum(*p) != 0 || std::strchr("#_.:-", *p) != nullptr))
        --p;
    return *p == '&' && p < end - 2;
}

void SideDataParse::Append(const xmlChar* ch, int len) {
    if (!inRun_) {
        inRun_ = true;
        runTooLong_ = false;
        runLimit_ = content_.UsefulTextLength();
    }
    if (runTooLong_)
        return;
    size_t length = static_cast<size_t>(len);
    if (length > runLimit_ - run_.size()) {
        runTooLong_ = true;
        run_.clear();
        return;
    }
    run_.append(reinterpret_cast<const char*>(ch), length);
}

void SideDataParse::AppendCdata(const xmlChar* ch, int len) {
    // The push parser hands sections over as they stand in the file; line ends become "\n" as
    // everywhere else in the document.
    if (std::memchr(ch, '\r', static_cast<size_t>(len)) == nullptr && !cdataAfterCr_) {
        Append(ch, len);
        return;
    }
    std::string piece;
    for (int i = 0; i < len; ++i) {
        if (ch[i] == '\r')
            piece += '\n';
        else if (ch[i] != '\n' || !cdataAfterCr_)
            piece += static_cast<char>(ch[i]);
        cdataAfterCr_ = ch[i] == '\r';
    }
    Append(reinterpret_cast<const xmlChar*>(piece.data()), static_cast<int>(piece.size()));
}

void SideDataParse::EndRun() {
    if (!inRun_)
        return;
    inRun_ = false;
    // A run the handler cannot use would change nothing; an empty one is no run.
    if (!runTooLong_ && !run_.empty())
        content_.characters(run_);
    run_.clear();
}

void SideDataParse::StartDocument(void* ctx) {
    xmlSAX2StartDocument(ctx);
    Guarded(ctx, [](SideDataParse& self) { self.content_.startDocument(); });
}

void SideDataParse::EndDocument(void* ctx) {
    xmlSAX2EndDocument(ctx);
    Guarded(ctx, [](SideDataParse& self) {
        self.Markup();
        self.content_.endDocument();
    });
}

void SideDataParse::StartElement(void* ctx, const xmlChar* localName, const xmlChar*,
                                 const xmlChar*, int, const xmlChar**, int, int, const xmlChar**) {
    Guarded(ctx, [localName](SideDataParse& self) {
        self.Markup();
        self.content_.startElement(reinterpret_cast<const char*>(localName));
    });
}

void SideDataParse::EndElement(void* ctx, const xmlChar* localName, const xmlChar*,
                               const xmlChar*) {
    Guarded(ctx, [localName](SideDataParse& self) {
        self.Markup();
        self.content_.endElement(reinterpret_cast<const char*>(localName));
    });
}

void SideDataParse::Characters(void* ctx, const xmlChar* ch, int len) {
    Guarded(ctx, [ctx, ch, len](SideDataParse& self) {
        if (self.inCdata_) {
            self.Markup();
        }
        if (self.IsReferenceText(ctx, ch)) {
            self.EndRun();
            self.Append(ch, len);
            self.EndRun();
        } else {
            self.Append(ch, len);
        }
    });
}

void SideDataParse::CdataBlock(void* ctx, const xmlChar* ch, int len) {
    Guarded(ctx, [ch, len](SideDataParse& self) {
        if (!self.inCdata_) {
            self.EndRun();
            self.inCdata_ = true;
            self.cdataAfterCr_ = false;
        }
        self.AppendCdata(ch, len);
        // A long section comes in pieces; the last one stands in the input before its "]]>".
        const xmlParserInputPtr input = self.ctxt_->input;
        bool inPlace = input != nullptr && ch >= input->base && ch + len <= input->end;
        if (!inPlace || (input->end - (ch + len) >= 3 && std::memcmp(ch + len, "]]>", 3) == 0))
            self.Markup();
    });
}

void SideDataParse::Comment(void* ctx, const xmlChar*) {
    Guarded(ctx, [](SideDataParse& self) { self.Markup(); });
}

void SideDataParse::ProcessingInstruction(void* ctx, const xmlChar* target, const xmlChar* data) {
    Guarded(ctx, [target, data](SideDataParse& self) {
        self.Markup();
        self.content_.processingInstruction(reinterpret_cast<const char*>(target),
                                            data != nullptr ? reinterpret_cast<const char*>(data)
                                                            : "");
    });
}

void SideDataParse::Reference(void* ctx, const xmlChar*) {
    Guarded(ctx, [](SideDataParse& self) { self.Markup(); });
}

void SideDataParse::StructuredError(void* ctx, xmlErrorPtr error) {
    SideDataParse* self = Of(ctx);
    if (self == nullptr || error == nullptr)
        return;
    std::string_view message = error->message != nullptr ? error->message : "";
    if (error->level == XML_ERR_FATAL) {
        self->fatal_ = true;
        self->errors_.fatalError(message);
    } else if (error->level == XML_ERR_ERROR) {
        self->errors_.error(message);
    } else {
        self->errors_.ignorableWarning(message);
    }
}

bool SideDataParse::Run(const std::string& path, size_t chunkSize) {
    EnsureXmlLibrary();
    RandomAccessFile file(path);

    // The default SAX2 handlers keep the internal subset, so that declared entities work;
    // content goes to this class and builds no tree.
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    xmlSAXVersion(&sax, 2);
    sax.startDocument = StartDocument;
    sax.endDocument = EndDocument;
    sax.startElementNs = StartElement;
    sax.endElementNs = EndElement;
    sax.startElement = nullptr;
    sax.endElement = nullptr;
    sax.characters = Characters;
    sax.ignorableWhitespace = Characters;
    sax.cdataBlock = CdataBlock;
    sax.comment = Comment;
    sax.processingInstruction = ProcessingInstruction;
    sax.reference = Reference;
    sax.warning = nullptr;
    sax.error = nullptr;
    sax.fatalError = nullptr;
    sax.serror = StructuredError;

    std::unique_ptr<xmlParserCtxt, ContextDeleter> ctxt(
        xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, path.c_str()));
    if (!ctxt)
        return false;
    ctxt_ = ctxt.get();
    ctxt_->_private = this;
    // No network, no external entities or DTD (the loader refuses them), entity expansion
    // within libxml2's limits; blanks and declared encodings as the file has them.
    xmlCtxtUseOptions(ctxt_,
                      XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);

    chunkSize = std::max<size_t>(chunkSize, 1);
    int64_t position = 0;
    while (!failed_ && !fatal_) {
        int64_t length = std::min<int64_t>(static_cast<int64_t>(chunkSize), file.Size() - position);
        bool last = length <= 0;
        std::string bytes = last ? std::string() : file.ReadAt(position, length);
        position += static_cast<int64_t>(bytes.size());
        int status =
            xmlParseChunk(ctxt_, bytes.data(), static_cast<int>(bytes.size()), last ? 1 : 0);
        if (status != XML_ERR_OK && ctxt_->wellFormed == 0)
            fatal_ = true;
        if (last)
            break;
    }
    if (failure_)
        std::rethrow_exception(failure_);
    return !failed_ && !fatal_ && ctxt_->wellFormed != 0;
}

} // namespace

bool ParseSideData(const std::string& path, ContentHandlerImpl& content, ErrorHandlerImpl& errors,
                   size_t chunkSize, std::string* failure) {
    try {
        SideDataParse parse(content, errors);
        return parse.Run(path, chunkSize);
    } catch (const std::exception& e) {
        if (failure != nullptr)
            *failure = "reading the side data " + path + ": " + e.what();
        return false;
    }
}

std::string RemoveQueryResult(CExplorerPricelist& catalog) {
    try {
        xmlNodePtr root = catalog.DocumentElement();
        if (root == nullptr)
            return {};
        std::string name = reinterpret_cast<const char*>(root->name);
        if (root->ns != nullptr && root->ns->prefix != nullptr)
            name = reinterpret_cast<const char*>(root->ns->prefix) + (":" + name);
        xmlNodePtr query = catalog.DataFile().SelectSingleNode("/" + name + "/QUERY");
        if (query == nullptr)
            return {};
        catalog.DataSubtreeRemoving(query);
        xmlUnlinkNode(query);
        xmlFreeNode(query);
    } catch (const std::exception& e) {
        return std::string("removing the last side-data lookup's result: ") + e.what();
    }
    return {};
}

std::vector<std::string> SaxLookup(CExplorerPricelist& catalog, const std::string& path,
                                   const std::string& tag, const std::string& text,
                                   const std::string& tempDir, size_t chunkSize) {
    ContentHandlerImpl content;
    ErrorHandlerImpl errors;
    content.SetXMLDom(catalog);
    content.SetTag(tag);
    content.SetQueryText(text);
    content.SetQueryId("1");
    // The lookup goes on after each failure, as far as it can.
    std::vector<std::string> failures;
    std::string failure = RemoveQueryResult(catalog);
    if (!failure.empty())
        failures.push_back(failure);
    failure.clear();
    std::string resolved = PrepareSideData(path, catalog.ReadableFolders(), tempDir, &failure);
    if (!failure.empty())
        failures.push_back(failure);
    failure.clear();
    if (!resolved.empty() && !ParseSideData(resolved, content, errors, chunkSize, &failure) &&
        !failure.empty())
        failures.push_back(failure);
    return failures;
}

std::function<void(CExplorerPricelist&, const std::string&, const std::string&, const std::string&)>
SaxLookupIn(std::string tempDir, std::function<void(const std::string&)> report) {
    return [tempDir = std::move(tempDir),
            report = std::move(report)](CExplorerPricelist& catalog, const std::string& path,
                                        const std::string& tag, const std::string& text) {
        for (const std::string& failure : SaxLookup(catalog, path, tag, text, tempDir))
            report(failure);
    };
}

} // namespace zv
