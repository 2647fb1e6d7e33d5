#pragma once

#include <libxml/tree.h>

#include <cstddef>

namespace zv {

// libxml2's XPath sorts node sets by a document order number kept in each element (in its
// otherwise unused content field, negated), and a transformation numbers its whole input
// document first unless the document element has a number already: on a big catalog, a walk
// of a million elements before the first page. These give the numbers as documents are
// parsed and merged instead, spaced out so that subtrees merged later fit between their
// neighbours' numbers without renumbering anything.

// How a parse numbered the elements it made: the k-th (from 1) got k * stride.
struct ParseOrder {
    ptrdiff_t stride = 1;
    size_t elements = 0;
    // Every element of the document has its number, in document order. Not so when the
    // numbers ran out, or with a DTD (the elements of its entities are copies, unnumbered).
    bool complete = false;
};

// A stride that spreads the elements `textSize` bytes of XML can hold over all the numbers.
ptrdiff_t SpreadStride(size_t textSize);

// Numbers `element`, just made by a parse, the next in `order`.
void NumberNewElement(xmlNodePtr element, ParseOrder& order);
// Settles `order.complete` once the parse has made `doc`.
void FinishNumbering(xmlDocPtr doc, ParseOrder& order);

// Where elements numbered by their own parse go when moved into a numbered document: the
// k-th gets first + k * step. A zero step leaves them without numbers.
struct OrderPlacement {
    ptrdiff_t first = 0;
    ptrdiff_t step = 0;
};
// The placement of `elements` elements appended as the last children of `parent`: after
// every number of its subtree, before that of the element that follows it. A zero step
// when a neighbour has no number or the room between them is too small.
OrderPlacement PlacementForLastChildren(xmlNodePtr parent, size_t elements);
// Gives `element` its number by `placement` (see above).
inline void PlaceOrderNumber(xmlNodePtr element, const OrderPlacement& placement) {
    const ptrdiff_t k = -reinterpret_cast<ptrdiff_t>(element->content);
    element->content = k > 0 && placement.step > 0
                           ? reinterpret_cast<xmlChar*>(-(placement.first + k * placement.step))
                           : nullptr;
}

// Whether the document's numbers can be trusted: its document element has one.
bool HasDocumentOrder(xmlDocPtr doc);
// Drops the numbers of a subtree newly placed in a document (numbers it may carry from
// elsewhere would misorder it) and the document's mark, so that the next transformation
// numbers the whole document again.
void ForgetDocumentOrder(xmlNodePtr subtree);
// Drops the document's mark only: its numbers still agree with each other, but some
// elements have none; the next transformation numbers it whole.
void ForgetDocumentOrder(xmlDocPtr doc);

} // namespace zv
