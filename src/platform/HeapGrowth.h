#pragma once

namespace zv {

// While one lives, each new heap the C library's allocator makes for a thread is made
// writable whole, at once. Otherwise a thread's heap grows a page at a time, one system call
// each: tens of thousands while worker threads parse a big catalog, every one taking the
// process's memory-map lock that the other threads' page faults need. The setting is the
// process's own; it returns to the library's default when the last one ends, so that memory
// freed later is given back as before.
class WholeHeapGrowth {
  public:
    WholeHeapGrowth();
    ~WholeHeapGrowth();
    WholeHeapGrowth(const WholeHeapGrowth&) = delete;
    WholeHeapGrowth& operator=(const WholeHeapGrowth&) = delete;
};

// Gives the pages of freed memory back to the system: after a big document is freed, the
// holes it leaves inside the heaps stay resident otherwise.
void ReturnFreedMemory();

} // namespace zv
