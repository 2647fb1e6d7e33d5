#pragma once

#include "platform/DocumentOrder.h"
#include "platform/RepeatedText.h"

#include <libxml/parser.h>

namespace zv {

// What a parse of a large document does beside building it, hooked into the parser's own
// steps: each element is numbered in document order as it is made (DocumentOrder.h), and
// each text, once whole, is shared when the document repeats it (RepeatedText.h).
class LargeParseHooks {
  public:
    // Hooks into `ctxt` (made but not yet parsing); both must outlive the parse.
    LargeParseHooks(xmlParserCtxtPtr ctxt, ParseOrder& order);
    // Once the parse has made `doc`: settles `order.complete`.
    void Finish(xmlDocPtr doc);

  private:
    static void StartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                             const xmlChar* uri, int nbNamespaces, const xmlChar** namespaces,
                             int nbAttributes, int nbDefaulted, const xmlChar** attributes);
    static void EndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                           const xmlChar* uri);
    // The parent's last text is whole once an element starts or the parent ends.
    void LastTextWhole(xmlNodePtr parent);

    ParseOrder& order_;
    RepeatedText texts_;
};

} // namespace zv
