/*
 * Collects the folded text and the href of each a element in an HTML page, as HtmlPage parses it.
 */
#include "view/PageLinks.h"

#include "view/HtmlPage.h"

#include <libxml/tree.h>

namespace zv {
namespace {

std::string Folded(const xmlChar* text) {
    std::string out;
    bool blank = false;
    for (const xmlChar* c = text; c != nullptr && *c != 0; ++c) {
        if (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r') {
            // A blank counts only after some text, and a space is written only before the next
            // character, so leading and trailing blanks vanish and each inner run becomes one
            // space: "  a \n b " gives "a b".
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
    const HtmlPage page(html);
    page.ForEachAddress(
        [&](xmlNodePtr element, const std::string& attribute, const std::string& value) {
            if (attribute != "href" || xmlStrcasecmp(element->name, BAD_CAST "a") != 0)
                return;
            xmlChar* text = xmlNodeGetContent(element);
            links.push_back({Folded(text), value});
            xmlFree(text);
        });
    return links;
}

} // namespace zv
