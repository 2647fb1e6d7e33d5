#include "platform/XslDocuments.h"

#include "platform/RandomAccessFile.h"
#include "platform/ReadScope.h"
#include "platform/XmlLibrary.h"

#include <libxml/parser.h>
#include <libxml/uri.h>
#include <libxslt/documents.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <memory>

namespace zv {
namespace {

// A document a stylesheet reads is page data, never anything near the size of a catalog.
constexpr int64_t kMaxDocumentSize = 64 * 1024 * 1024;

struct UriDeleter {
    void operator()(xmlURIPtr p) const { xmlFreeURI(p); }
};
struct ParserDeleter {
    void operator()(xmlParserCtxtPtr p) const { xmlFreeParserCtxt(p); }
};

// The file path an address names; empty for other schemes and for what is no path at all.
std::string FilePathOf(const std::string& address) {
    std::unique_ptr<xmlURI, UriDeleter> uri(
        xmlParseURI(address.c_str())); // keeps the path unescaped
    if (!uri)
        return address.find(':') == std::string::npos ? address : std::string();
    if (uri->scheme != nullptr && xmlStrcasecmp(BAD_CAST uri->scheme, BAD_CAST "file") != 0)
        return {};
    if (uri->server != nullptr && uri->server[0] != '\0' &&
        xmlStrcasecmp(BAD_CAST uri->server, BAD_CAST "localhost") != 0)
        return {};
    return uri->path != nullptr ? uri->path : "";
}

xmlDocPtr ReadDocument(const xmlChar* address, xmlDictPtr dict, DocumentReads& reads) {
    const std::string path = reads.PathToRead(reinterpret_cast<const char*>(address));
    if (path.empty())
        return nullptr;
    std::string text;
    try {
        RandomAccessFile file(path);
        if (file.Size() > kMaxDocumentSize) {
            reads.Refuse("document(): " + path + " is larger than " +
                         std::to_string(kMaxDocumentSize) + " bytes");
            return nullptr;
        }
        text = file.ReadAt(0, file.Size());
    } catch (const std::exception& e) {
        reads.Refuse("document(): cannot read " + path + ": " + e.what());
        return nullptr;
    }
    std::unique_ptr<xmlParserCtxt, ParserDeleter> parser(xmlNewParserCtxt());
    if (!parser)
        return nullptr;
    // The document shares the run's name dictionary, as the run expects of its documents.
    if (dict != nullptr) {
        xmlDictFree(parser->dict);
        parser->dict = dict;
        xmlDictReference(dict);
    }
    xmlDocPtr doc = xmlCtxtReadMemory(parser.get(), text.data(), static_cast<int>(text.size()),
                                      path.c_str(), nullptr, XmlParseOptions());
    if (doc != nullptr && parser->wellFormed == 0) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    if (doc == nullptr)
        reads.Refuse("document(): " + path + " is not well-formed XML");
    return doc;
}

xmlDocPtr LoadDocument(const xmlChar* address, xmlDictPtr dict, int /*options*/, void* ctxt,
                       xsltLoadType type) {
    // Imports and includes are never read from files; documents only from the run's folders.
    if (type != XSLT_LOAD_DOCUMENT || ctxt == nullptr || address == nullptr)
        return nullptr;
    auto* transform = static_cast<xsltTransformContextPtr>(ctxt);
    if (transform->_private == nullptr)
        return nullptr;
    try {
        return ReadDocument(address, dict, *static_cast<DocumentReads*>(transform->_private));
    } catch (const std::exception& e) { // nothing may unwind into the library
        xsltTransformError(transform, nullptr, nullptr, "document(): %s\n", e.what());
        return nullptr;
    }
}

} // namespace

std::string DocumentReads::PathToRead(const std::string& address) {
    std::string path = ReadablePath(address, folders);
    if (path.empty())
        Refuse("document(): reading " + address + " refused: it is not a file of the catalog");
    return path;
}

void DocumentReads::Refuse(const std::string& reason) {
    // A stylesheet makes the address: a reason quotes no more of it than a person reads.
    constexpr size_t kMaxReasonLength = 500;
    const std::string kept =
        reason.size() <= kMaxReasonLength ? reason : reason.substr(0, kMaxReasonLength) + "...";
    if (refused.size() < kMaxReasons &&
        std::find(refused.begin(), refused.end(), kept) == refused.end())
        refused.push_back(kept);
}

std::string ReadablePath(const std::string& address, const std::vector<std::string>& folders) {
    return ScopedFile(FilePathOf(address), folders).value_or(std::string());
}

void InstallXslDocumentLoader() {
    xsltSetLoaderFunc(LoadDocument);
}

} // namespace zv
