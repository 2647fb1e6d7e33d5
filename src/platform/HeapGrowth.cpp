#include "platform/HeapGrowth.h"

#include <malloc.h>

#include <mutex>

namespace zv {
namespace {

// A thread's heap is at most 64 MB on 64-bit systems: padding by that much makes each one
// writable whole when it is made. 128 KB is the library's documented default.
constexpr int kWholeHeapPad = 64 * 1024 * 1024;
constexpr int kDefaultPad = 128 * 1024;

// Loads on several threads overlap: the last one to end restores the default.
std::mutex gTurn;
int gActive = 0;

} // namespace

WholeHeapGrowth::WholeHeapGrowth() {
    std::lock_guard<std::mutex> lock(gTurn);
    if (gActive++ == 0)
        mallopt(M_TOP_PAD, kWholeHeapPad);
}

WholeHeapGrowth::~WholeHeapGrowth() {
    std::lock_guard<std::mutex> lock(gTurn);
    if (--gActive == 0)
        mallopt(M_TOP_PAD, kDefaultPad);
}

void ReturnFreedMemory() {
    malloc_trim(0);
}

} // namespace zv
