#include "view/PageLinks.h"

#include <libxml/HTMLparser.h>

#include <memory>

namespace zv {
namespace {

struct DocDeleter {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};

std::string Folded(const xmlChar* text) {
    std::string out;
    bool blank = false;
    for (const xmlChar* c = text; c != nullptr && *c != 0; ++c) {
        if (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r') {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += static_cast<char>(*c);
    }
    return out;
}

} // namespace

std::vector<PageLink> PageLinks(const std::string& html) {
    std::vector<PageLink> links;
    // Parsed as a browser would (entities decoded), with no network and no complaints.
    std::unique_ptr<xmlDoc, DocDeleter> doc(htmlReadMemory(
        html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
        HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_RECOVER));
    if (!doc)
        return links;
    // Iterative: a page may nest deeper than the stack allows recursion.
    xmlNodePtr node = xmlDocGetRootElement(doc.get());
    while (node != nullptr) {
        if (node->type == XML_ELEMENT_NODE && xmlStrcasecmp(node->name, BAD_CAST "a") == 0) {
            if (xmlChar* href = xmlGetProp(node, BAD_CAST "href")) {
                xmlChar* text = xmlNodeGetContent(node);
                links.push_back({Folded(text), reinterpret_cast<const char*>(href)});
                xmlFree(text);
                xmlFree(href);
            }
        }
        if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
            node = node->children;
            continue;
        }
        while (node != nullptr && node->next == nullptr)
            node = node->parent != nullptr && node->parent->type == XML_ELEMENT_NODE ? node->parent
                                                                                     : nullptr;
        if (node != nullptr)
            node = node->next;
    }
    return links;
}

} // namespace zv
