#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

class CExplorerPricelist;

// Content events of a side-data parse. A record is an element named `Tag` whose first run of
// character data equals the query text; every element that starts inside it after that text
// is copied, flat and without attributes, into a QUERY element appended to the catalog's data
// document. Names and texts are compared without regard to case.
class ContentHandlerImpl {
  public:
    void SetQueryId(const std::string& id) { queryId_ = id; }
    void SetQueryText(const std::string& text) { queryText_ = text; }
    // The catalog whose data document receives the results.
    void SetXMLDom(CExplorerPricelist& catalog) { xmlDom_ = &catalog; }
    void SetTag(const std::string& tag) { tag_ = tag; }

    // `chunk` is one whole run of character data: it ends at markup and at references.
    // A failure to change the data document is thrown (std::runtime_error).
    void startElement(std::string_view localName);
    void endElement(std::string_view localName);
    void characters(std::string_view chunk);
    void startDocument() {}
    void endDocument() {}
    void processingInstruction(std::string_view /*target*/, std::string_view /*data*/) {}

    // The longest run `characters` could act on in the present state; a parse need not keep
    // longer runs (0: the handler ignores text now).
    size_t UsefulTextLength() const;

  private:
    std::string tag_;
    bool inTag_ = false;
    CExplorerPricelist* xmlDom_ = nullptr;
    xmlNodePtr result_ = nullptr;
    xmlNodePtr last_ = nullptr;
    std::string queryText_;
    bool capturing_ = false;
    std::string queryId_;
};

// Problems a side-data parse reports; the lookup accepts them all without a word.
class ErrorHandlerImpl {
  public:
    void fatalError(std::string_view /*message*/) {}
    void error(std::string_view /*message*/) {}
    void ignorableWarning(std::string_view /*message*/) {}
};

// Bytes handed to the parser at a time.
inline constexpr size_t kSaxChunkSize = 64 * 1024;

// Streams the XML file at `path` through the handlers. False when the file cannot be read,
// the parse ends in a fatal error or the content handler fails; for the last two, why goes
// to `failure` when given (fatal errors of the file are accepted without a word).
bool ParseSideData(const std::string& path, ContentHandlerImpl& content, ErrorHandlerImpl& errors,
                   size_t chunkSize = kSaxChunkSize, std::string* failure = nullptr);

// Removes the first QUERY child of the data document's element, if any. Why it could not,
// or empty.
std::string RemoveQueryResult(CExplorerPricelist& catalog);

// Replaces the first earlier result with the records that match `text` in the side data that
// `path` names (see PrepareSideData; a ".tbr" copy goes into `tempDir`). Only files the
// catalog's pages may read are looked in. Returns why steps failed (each passed over).
std::vector<std::string> SaxLookup(CExplorerPricelist& catalog, const std::string& path,
                                   const std::string& tag, const std::string& text,
                                   const std::string& tempDir, size_t chunkSize = kSaxChunkSize);

// The lookup for MainWindow::SetSaxLookup, with the run's temporary directory; `report` is
// told why steps failed.
std::function<void(CExplorerPricelist&, const std::string&, const std::string&, const std::string&)>
SaxLookupIn(std::string tempDir, std::function<void(const std::string&)> report);

} // namespace zv
