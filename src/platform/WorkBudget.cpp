/*
 * Limits the time and memory a transformation may spend on its thread, and lets the user's Stop
 * end it. InstallBudgetAllocator routes libxml2's allocations through counting wrappers that
 * report to the budget active on the calling thread. That budget stops its XSLT and XPath contexts
 * when memory passes the limit, when the deadline passes or when the flag set through StopRequests
 * is raised. Only the outermost budget on a thread is active.
 */
#include "platform/WorkBudget.h"

#include <libxml/xmlmemory.h>
#include <libxml/xpath.h>
#include <libxslt/xsltInternals.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace zv {
namespace {

constexpr double kDefaultSeconds = 10;
constexpr size_t kDefaultMegabytes = 512;
// The clock is read once in this many allocations: often enough for a tenth of a second.
constexpr unsigned kClockEvery = 1024;

// Kept per thread, so a budget counts only the allocations of its own thread.
thread_local WorkBudget* tActive = nullptr;
thread_local const std::atomic<bool>* tStop = nullptr;

double Setting(const char* name, double fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // A setting that does not parse, or that is zero or negative, gives the fallback.
    return end != text && value > 0 ? value : fallback;
}

void* CountedMalloc(size_t size) {
    void* block = std::malloc(size);
    // The usable size is counted, not the size asked for, so Freed later subtracts the same
    // amount.
    if (block != nullptr && tActive != nullptr)
        tActive->Allocated(malloc_usable_size(block));
    return block;
}

void* CountedRealloc(void* block, size_t size) {
    const size_t before = block != nullptr ? malloc_usable_size(block) : 0;
    void* moved = std::realloc(block, size);
    if (moved != nullptr && tActive != nullptr) {
        // A realloc counts as freeing the old block and allocating the new one.
        tActive->Freed(before);
        tActive->Allocated(malloc_usable_size(moved));
    }
    return moved;
}

void CountedFree(void* block) {
    if (block != nullptr && tActive != nullptr)
        tActive->Freed(malloc_usable_size(block));
    std::free(block);
}

char* CountedStrdup(const char* text) {
    const size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(CountedMalloc(size));
    if (copy != nullptr)
        std::memcpy(copy, text, size);
    return copy;
}

} // namespace

WorkBudget::WorkBudget(_xsltTransformContext* transform, _xmlXPathContext* xpath)
    : transform_(transform), xpath_(xpath) {
    // When a budget is already active on this thread it keeps counting; this one stays inactive,
    // and its destructor leaves tActive alone.
    if (tActive != nullptr)
        return;
    active_ = true;
    seconds_ = Setting("ZAVIZEDU_TRANSFORM_SECONDS", kDefaultSeconds);
    // A setting of 256, for example, gives 256 * 1024 * 1024 bytes.
    limitBytes_ = static_cast<size_t>(
        Setting("ZAVIZEDU_TRANSFORM_MEGABYTES", static_cast<double>(kDefaultMegabytes)) * 1024 *
        1024);
    deadline_ = std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(seconds_));
    tActive = this;
}

WorkBudget::~WorkBudget() {
    if (active_)
        tActive = nullptr;
}

void WorkBudget::Allocated(size_t bytes) {
    liveBytes_ += bytes;
    // Only the first excess records a reason; later allocations leave it as it is.
    if (liveBytes_ > limitBytes_ && exceeded_.empty())
        Stop("it used more than " + std::to_string(limitBytes_ / (1024 * 1024)) + " MB of memory");
    // Once the budget has stopped, the clock is no longer read.
    if (++calls_ % kClockEvery != 0 || !exceeded_.empty())
        return;
    CheckNow();
}

WorkBudget* WorkBudget::Current() {
    return tActive;
}

const std::atomic<bool>* WorkBudget::StopFlag() const {
    return tStop;
}

bool WorkBudget::CheckNow() {
    if (!exceeded_.empty())
        return true;
    if (tStop != nullptr && tStop->load(std::memory_order_relaxed)) {
        Stop("Stop was chosen");
        return true;
    }
    if (std::chrono::steady_clock::now() > deadline_) {
        std::string seconds = std::to_string(seconds_);
        // std::to_string gives six decimals. 10 becomes "10.000000", losing the trailing zeros
        // leaves "10." and dropping the dot leaves "10"; 0.5 becomes "0.5".
        seconds.erase(seconds.find_last_not_of('0') + 1);
        if (!seconds.empty() && seconds.back() == '.')
            seconds.pop_back();
        Stop("it ran longer than " + seconds + " seconds");
        return true;
    }
    return false;
}

void WorkBudget::Freed(size_t bytes) {
    // Blocks made before the budget began may be freed under it.
    liveBytes_ = bytes > liveBytes_ ? 0 : liveBytes_ - bytes;
}

void WorkBudget::Stop(std::string reason) {
    exceeded_ = std::move(reason);
    // Both are checked by the libraries as they go; this thread owns both contexts.
    if (transform_ != nullptr)
        transform_->state = XSLT_STATE_STOPPED;
    if (xpath_ != nullptr)
        xpath_->opLimit = 1;
}

StopRequests::StopRequests(const std::atomic<bool>& stop) {
    // There is one pointer per thread: a second StopRequests replaces the first, and the
    // destructor of either clears it.
    tStop = &stop;
}

StopRequests::~StopRequests() {
    tStop = nullptr;
}

void InstallBudgetAllocator() {
    // Replaces libxml2's allocator for the whole process, with its atomic allocation also going to
    // CountedMalloc; on threads without an active budget the wrappers pass straight through to the
    // C library.
    xmlGcMemSetup(CountedFree, CountedMalloc, CountedMalloc, CountedRealloc, CountedStrdup);
}

} // namespace zv
