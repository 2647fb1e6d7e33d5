#pragma once

namespace zv {

// How much work one evaluation of catalog content may do: a catalog's XPath or stylesheet can
// ask for far more than any page needs (nested scans of every element, runaway recursion), and
// runs while the person waits. libxml2 counts one step per operation and per node visited, a
// few hundred million a second on this kind of machine; a real page over a large catalog takes
// a few million.
inline constexpr unsigned long kXPathStepLimit = 100'000'000;
inline constexpr unsigned long kTransformStepLimit = 400'000'000;

} // namespace zv
