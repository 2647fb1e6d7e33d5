#include "platform/DocumentOrder.h"

#include "platform/XmlDocument.h"

#include <cstdint>
#include <limits>

namespace zv {
namespace {

// Numbers run below this; a quarter of the range, so that sums of two cannot overflow.
constexpr ptrdiff_t kOrderLimit = std::numeric_limits<ptrdiff_t>::max() / 4;
// The nodes looked at for the element after a subtree: a placeholder followed by a flood of
// comments gets no number rather than a long search.
constexpr int kScanLimit = 4096;

ptrdiff_t NumberOf(xmlNodePtr element) {
    const ptrdiff_t number = -reinterpret_cast<ptrdiff_t>(element->content);
    return number > 0 ? number : 0;
}

// The last element of `top`'s subtree in document order.
xmlNodePtr LastElementBelow(xmlNodePtr top) {
    xmlNodePtr last = top;
    while (true) {
        xmlNodePtr child = last->last;
        while (child != nullptr && child->type != XML_ELEMENT_NODE)
            child = child->prev;
        if (child == nullptr)
            return last;
        last = child;
    }
}

// The number of the first element after `top`'s subtree: kOrderLimit when there is none, 0
// when it has no number or the search gave up.
ptrdiff_t NumberAfter(xmlNodePtr top) {
    int looked = 0;
    for (xmlNodePtr node = top; node != nullptr && node->type == XML_ELEMENT_NODE;
         node = node->parent) {
        for (xmlNodePtr next = node->next; next != nullptr; next = next->next) {
            if (++looked > kScanLimit)
                return 0;
            if (next->type == XML_ELEMENT_NODE)
                return NumberOf(next);
        }
    }
    return kOrderLimit;
}

} // namespace

ptrdiff_t SpreadStride(size_t textSize) {
    // No element takes fewer than four bytes ("<a/>").
    const size_t elements = textSize / 4 + 1;
    if (elements >= static_cast<size_t>(kOrderLimit))
        return 1;
    return kOrderLimit / static_cast<ptrdiff_t>(elements + 1);
}

void NumberNewElement(xmlNodePtr element, ParseOrder& order) {
    ++order.elements;
    const auto k = static_cast<ptrdiff_t>(order.elements);
    if (order.stride > 0 && k <= (kOrderLimit - 1) / order.stride)
        element->content = reinterpret_cast<xmlChar*>(-(k * order.stride));
    else
        order.stride = 0; // out of numbers: the rest stay without
}

void FinishNumbering(xmlDocPtr doc, ParseOrder& order) {
    order.complete = doc != nullptr && order.stride > 0 && order.elements > 0 &&
                     doc->intSubset == nullptr && doc->extSubset == nullptr &&
                     xmlDocGetRootElement(doc) != nullptr &&
                     NumberOf(xmlDocGetRootElement(doc)) > 0;
}

OrderPlacement PlacementForLastChildren(xmlNodePtr parent, size_t elements) {
    if (parent == nullptr || parent->type != XML_ELEMENT_NODE)
        return {};
    const ptrdiff_t after = NumberOf(LastElementBelow(parent));
    const ptrdiff_t before = NumberAfter(parent);
    if (after == 0 || before <= after ||
        elements >= static_cast<size_t>(std::numeric_limits<ptrdiff_t>::max()))
        return {};
    const ptrdiff_t step = (before - after) / (static_cast<ptrdiff_t>(elements) + 1);
    return step > 0 ? OrderPlacement{after, step} : OrderPlacement{};
}

bool HasDocumentOrder(xmlDocPtr doc) {
    xmlNodePtr root = doc != nullptr ? xmlDocGetRootElement(doc) : nullptr;
    return root != nullptr && NumberOf(root) > 0;
}

void ForgetDocumentOrder(xmlNodePtr subtree) {
    if (subtree == nullptr)
        return;
    ForEachNodeBelow(subtree, [](xmlNodePtr node) {
        if (node->type == XML_ELEMENT_NODE)
            node->content = nullptr;
    });
    ForgetDocumentOrder(subtree->doc);
}

void ForgetDocumentOrder(xmlDocPtr doc) {
    if (xmlNodePtr root = doc != nullptr ? xmlDocGetRootElement(doc) : nullptr)
        root->content = nullptr;
}

} // namespace zv
