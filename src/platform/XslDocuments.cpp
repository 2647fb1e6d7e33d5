#include "platform/XslDocuments.h"

#include "platform/RandomAccessFile.h"
#include "platform/ReadScope.h"
#include "platform/XmlLibrary.h"

#include <libxml/parser.h>
#include <libxml/uri.h>
#include <libxslt/documents.h>
#include <libxslt/xsltInternals.h>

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

xmlDocPtr LoadDocument(const xmlChar* address, xmlDictPtr dict, int /*options*/, void* ctxt,
                       xsltLoadType type) {
    // Imports and includes are never read from files; documents only from the run's folders.
    if (type != XSLT_LOAD_DOCUMENT || ctxt == nullptr || address == nullptr)
        return nullptr;
    auto* transform = static_cast<xsltTransformContextPtr>(ctxt);
    if (transform->_private == nullptr)
        return nullptr;
    const auto* folders = static_cast<const std::vector<std::string>*>(transform->_private);
    const std::string path = ReadablePath(reinterpret_cast<const char*>(address), *folders);
    if (path.empty())
        return nullptr;
    std::string text;
    try {
        RandomAccessFile file(path);
        if (file.Size() > kMaxDocumentSize)
            return nullptr;
        text = file.ReadAt(0, file.Size());
    } catch (const std::exception&) {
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
        return nullptr;
    }
    return doc;
}

} // namespace

std::string ReadablePath(const std::string& address, const std::vector<std::string>& folders) {
    return ScopedFile(FilePathOf(address), folders).value_or(std::string());
}

void InstallXslDocumentLoader() {
    xsltSetLoaderFunc(LoadDocument);
}

} // namespace zv
