/*
 * Runs numbered work items on threads that take runs of indexes from one shared atomic counter,
 * optionally reporting progress from the calling thread while the work goes on.
 */
#include "publish/ObjectWork.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace zv {
namespace {

// Indexes a thread takes at a time: few enough that the last runs end together.
constexpr size_t kRun = 16;

} // namespace

unsigned WorkerCount(unsigned jobs) {
    if (jobs != 0)
        return jobs;
    return std::max(1u, std::thread::hardware_concurrency());
}

void ForEachIndex(size_t count, unsigned workers,
                  const std::function<void(unsigned worker, size_t index)>& work,
                  const std::function<void(size_t done)>& progress) {
    // There are never more threads than indexes and always at least one, so a count of 0 still
    // runs one loop, which stops at once.
    workers = std::max(1u, static_cast<unsigned>(std::min<size_t>(workers, count)));
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    std::mutex mutex;
    std::condition_variable finished;
    unsigned running = workers;
    auto loop = [&](unsigned worker) {
        for (;;) {
            // With count 40 the runs are [0,16), [16,32) and [32,40); the next fetch returns 48
            // and ends the thread.
            const size_t first = next.fetch_add(kRun);
            if (first >= count)
                break;
            const size_t end = std::min(count, first + kRun);
            for (size_t index = first; index < end; ++index)
                work(worker, index);
            done += end - first;
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (--running == 0)
            finished.notify_one();
    };
    std::vector<std::thread> threads;
    for (unsigned worker = 1; worker < workers; ++worker)
        threads.emplace_back(loop, worker);
    if (!progress) {
        loop(0);
    } else {
        // The calling thread only reports; the work runs on the threads.
        threads.emplace_back(loop, 0);
        std::unique_lock<std::mutex> lock(mutex);
        while (!finished.wait_for(lock, std::chrono::milliseconds(200),
                                  [&] { return running == 0; })) {
            // The lock is released while progress runs, so workers that finish in the meantime can
            // decrement running.
            lock.unlock();
            progress(done.load());
            lock.lock();
        }
    }
    for (std::thread& thread : threads)
        thread.join();
    if (progress)
        progress(done.load());
}

} // namespace zv
