#pragma once

#include "platform/XmlDocument.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct _xsltStylesheet;

namespace zv {

// A transformation that failed (not a stylesheet, a run-time error inside it, a limit hit).
class XsltError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

using XsltParams = std::vector<std::pair<std::string, std::string>>;

// A stylesheet document, compiled on its first use and reused afterwards.
class XslTemplate {
  public:
    explicit XslTemplate(std::unique_ptr<XmlDocument> document);
    ~XslTemplate();
    XslTemplate(const XslTemplate&) = delete;
    XslTemplate& operator=(const XslTemplate&) = delete;

    const XmlDocument& Document() const { return *document_; }

    // The folders whose files document() may read (none by default); a relative address
    // in document() is taken from the first of them.
    void SetReadableFolders(std::vector<std::string> folders);
    const std::vector<std::string>& ReadableFolders() const { return readableFolders_; }

    // Runs the stylesheet with `input` as the starting node: template matching begins at that
    // node while absolute paths still see its whole document. Parameters are passed as
    // strings. Returns the serialised output as UTF-8 text. Throws XsltError. Why document()
    // reads were refused or failed is added to `refusedReads` when given, also when the run
    // fails.
    std::string Transform(xmlNodePtr input, const XsltParams& params,
                          std::vector<std::string>* refusedReads = nullptr) const;

    // A template of its own over a copy of the same stylesheet, for another thread: a template
    // and what it compiles to serve one thread at a time.
    std::unique_ptr<XslTemplate> Copy() const;

    // Makes the changes a run makes to its input's document (document order numbers, the
    // stylesheet's xsl:strip-space), so that later runs on other threads only read it.
    // Throws XsltError for a stylesheet that cannot run.
    void PrepareInput(xmlNodePtr input) const;

  private:
    void Compile() const;
    // The compiled stylesheet, once the input's document has its order numbers; throws
    // XsltError for a stylesheet that cannot run or no input.
    ::_xsltStylesheet* ReadyToRun(xmlNodePtr input) const;

    std::unique_ptr<XmlDocument> document_;
    std::vector<std::string> readableFolders_;
    struct Compiled;
    mutable std::unique_ptr<Compiled> compiled_;
};

} // namespace zv
