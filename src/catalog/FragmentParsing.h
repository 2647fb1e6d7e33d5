#pragma once

#include "catalog/CFragment.h"
#include "catalog/ObjectIndex.h"
#include "platform/HeapGrowth.h"
#include "platform/XmlDocument.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zv {

// One fragment as its own document, with what its merge needs made ready beside it.
struct ParsedFragment {
    std::unique_ptr<XmlDocument> document;   // null: the text is not a well-formed document
    std::vector<xmlNodePtr> objects;         // the root's children that carry an OBJECTID, in order
    std::vector<ObjectIndex::Entry> entries; // their index entries (ObjectIndex::EntriesOf)
    ParseOrder order; // its elements are numbered 1, 2, 3... in its own document order
};

// Inflates and parses a split catalog's fragments on worker threads, each into a document of
// its own, while the load goes on; the merge takes them in order as they become ready. One
// core parses what the data document holds, the others its fragments.
class FragmentParsing {
  public:
    // Starts up to `workers` threads (at least one) over the fragments that have an object
    // id, each fragment's stored bytes freed once parsed; `fragments` must stay as it is
    // until this object is gone.
    FragmentParsing(std::vector<CFragment>& fragments, unsigned workers);
    ~FragmentParsing(); // stops taking new fragments and waits for the threads
    FragmentParsing(const FragmentParsing&) = delete;
    FragmentParsing& operator=(const FragmentParsing&) = delete;

    // Waits for fragment `index` and hands it over. Throws what inflating it threw.
    ParsedFragment Take(size_t index);

    // The threads a load uses when nothing else is asked: one a core.
    static unsigned DefaultWorkers();

  private:
    struct Slot {
        bool done = false;
        ParsedFragment fragment;
        std::exception_ptr failure;
    };
    void Work();

    std::vector<CFragment>& fragments_;
    WholeHeapGrowth heapGrowth_; // the workers' heaps take the parsed documents
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
};

// One fragment's text as a document of its own, with its objects and their index entries;
// throws what inflating it throws.
ParsedFragment ParseFragment(const CFragment& fragment);

} // namespace zv
