/*
 * Wraps libxml2's SAX2 element handlers so that, during a parse, each new element gets its
 * document order number and each finished text is handed to RepeatedText for sharing. The
 * constructor installs the wrappers and parks the hooks on the parser context's _private pointer,
 * where the static handlers find them. Finish is called after the parse to settle whether the
 * numbering is complete.
 */
#include "platform/LargeParse.h"

#include <libxml/SAX2.h>

namespace zv {
namespace {

LargeParseHooks* HooksOf(void* ctx) {
    // The parser's own context is the SAX user data (nothing else is set); the hooks ride on
    // its _private pointer. Entity content parsed in a context of its own finds none.
    return static_cast<LargeParseHooks*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

} // namespace

LargeParseHooks::LargeParseHooks(xmlParserCtxtPtr ctxt, ParseOrder& order)
    : order_(order), texts_(ctxt->dict) {
    // The counters restart at zero, so one ParseOrder can serve successive parses.
    order_.elements = 0;
    order_.complete = false;
    ctxt->_private = this;
    // Only these two handlers are replaced, and each wrapper still calls the default SAX2 handler,
    // so the tree is built as it would be without hooks.
    ctxt->sax->startElementNs = StartElement;
    ctxt->sax->endElementNs = EndElement;
}

void LargeParseHooks::Finish(xmlDocPtr doc) {
    FinishNumbering(doc, order_);
}

void LargeParseHooks::LastTextWhole(xmlNodePtr parent) {
    if (parent != nullptr)
        texts_.Share(parent->last);
}

void LargeParseHooks::StartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                                   const xmlChar* uri, int nbNamespaces, const xmlChar** namespaces,
                                   int nbAttributes, int nbDefaulted, const xmlChar** attributes) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    LargeParseHooks* hooks = HooksOf(ctx);
    xmlNodePtr parent = ctxt->node;
    // Before the new element joins the parent, the parent's last child, if it is a text, can grow
    // no more.
    if (hooks != nullptr)
        hooks->LastTextWhole(parent);
    xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes,
                          nbDefaulted, attributes);
    xmlNodePtr made = ctxt->node;
    // An unchanged ctxt->node means the default handler made no element, so nothing is numbered.
    if (hooks == nullptr || made == nullptr || made == parent || made->type != XML_ELEMENT_NODE)
        return;
    NumberNewElement(made, hooks->order_);
    // Attribute values are complete once the element is made, so their texts can be shared now.
    for (xmlAttrPtr attribute = made->properties; attribute != nullptr; attribute = attribute->next)
        hooks->texts_.Share(attribute->children);
}

void LargeParseHooks::EndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                                 const xmlChar* uri) {
    // Here ctxt->node is still the ending element, before the default handler steps back to its
    // parent.
    if (LargeParseHooks* hooks = HooksOf(ctx))
        hooks->LastTextWhole(static_cast<xmlParserCtxtPtr>(ctx)->node);
    xmlSAX2EndElementNs(ctx, localname, prefix, uri);
}

} // namespace zv
