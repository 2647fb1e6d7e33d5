#pragma once

#include <libxml/tree.h>

#include <vector>

namespace zv {

// The elements of a document by the number their OBJECTID attribute stands for, so that
// "[@OBJECTID=n]" lookups need no scan of the whole document. One entry per element whose
// OBJECTID is a number; the owner tells it about subtrees that come and go.
class ObjectIndex {
  public:
    struct Entry {
        double id;
        xmlNodePtr node;
    };
    // The entries of the elements of the subtrees `tops`, sorted as Add needs them; reads only
    // those subtrees, so a thread of its own may make them for a document not yet linked in.
    static std::vector<Entry> EntriesOf(const std::vector<xmlNodePtr>& tops);

    // Indexes every element below and including `root` (which may be null).
    explicit ObjectIndex(xmlNodePtr root);

    // Subtrees just linked into the document, given in document order.
    void Add(const std::vector<xmlNodePtr>& tops);
    void Add(xmlNodePtr top) { Add(std::vector<xmlNodePtr>{top}); }
    // Entries made by EntriesOf for subtrees just linked into the document.
    void Add(std::vector<Entry> added);
    // A subtree about to be unlinked or freed, told before its OBJECTIDs change: every element
    // of it leaves the index.
    void Remove(xmlNodePtr top);

    // The elements whose OBJECTID equals `id`, in document order.
    std::vector<xmlNodePtr> Find(double id) const;
    size_t Size() const { return entries_.size(); }
    // Room for `count` entries in all, for a caller that knows how many may come.
    void Reserve(size_t count) { entries_.reserve(count); }

    // XPath's number(@OBJECTID) of an element: NaN when absent or not a number.
    static double IdOf(xmlNodePtr element);

  private:
    // Entries of the elements of `top`'s subtree, appended in document order.
    static void Collect(xmlNodePtr top, std::vector<Entry>& out);
    static bool ById(const Entry& a, const Entry& b);
    // By id, then in document order.
    static bool Before(const Entry& a, const Entry& b);

    std::vector<Entry> entries_; // sorted by Before
};

} // namespace zv
