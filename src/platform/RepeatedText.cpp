#include "platform/RepeatedText.h"

#include <libxml/parserInternals.h>
#include <libxml/xmlmemory.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string_view>

namespace zv {
namespace {

constexpr size_t kSlots = size_t{1} << 14;

} // namespace

RepeatedText::RepeatedText(xmlDictPtr dict) : dict_(dict), seen_(dict != nullptr ? kSlots : 0) {}

void RepeatedText::Share(xmlNodePtr text) {
    if (dict_ == nullptr || text == nullptr || text->type != XML_TEXT_NODE ||
        text->name != xmlStringText)
        return;
    xmlChar* content = text->content;
    // Short text kept inside the node, and text the dictionary holds already, cost nothing.
    if (content == nullptr || content == reinterpret_cast<xmlChar*>(&text->properties) ||
        xmlDictOwns(dict_, content))
        return;
    const size_t length = std::strlen(reinterpret_cast<const char*>(content));
    if (length > INT_MAX)
        return;
    // Never 0, which marks a free slot.
    const uint64_t digest = std::hash<std::string_view>()(
                                std::string_view(reinterpret_cast<const char*>(content), length)) |
                            1;
    uint64_t& slot = seen_[digest & (kSlots - 1)];
    if (slot != digest) {
        slot = digest;
        return;
    }
    // A dictionary at its size limit says no: the text keeps its copy.
    const xmlChar* shared = xmlDictLookup(dict_, content, static_cast<int>(length));
    if (shared == nullptr)
        return;
    xmlFree(content);
    text->content = const_cast<xmlChar*>(shared);
}

} // namespace zv
