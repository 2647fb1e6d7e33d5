#pragma once

#include <cstddef>
#include <functional>

namespace zv {

// How many threads publishing work uses: `jobs`, or one a core for 0.
unsigned WorkerCount(unsigned jobs);

// Calls work(worker, index) for every index below `count`, on `workers` threads (worker is
// 0..workers-1; each thread keeps its own), taking indexes in small runs so that threads stay
// busy to the end. `progress` is called on the calling thread now and then with how many are
// done, and once at the end. Work must not throw.
void ForEachIndex(size_t count, unsigned workers,
                  const std::function<void(unsigned worker, size_t index)>& work,
                  const std::function<void(size_t done)>& progress = {});

} // namespace zv
