#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

struct _xsltTransformContext;
struct _xmlXPathContext;

namespace zv {

// The time and memory one evaluation of catalog content (a transformation, an XPath) may take
// on this thread. While a budget is active, what libxml2 and libxslt allocate on this thread
// is counted; once the evaluation runs past its time or holds more than its memory, it is
// stopped: the transformation's state becomes stopped and its XPath steps run out, so that it
// ends at its next check. Budgets do not nest: an inner one leaves the outer in charge.
//
// The limits are 10 seconds and 512 MB unless the environment says otherwise
// (ZAVIZEDU_TRANSFORM_SECONDS, ZAVIZEDU_TRANSFORM_MEGABYTES).
class WorkBudget {
  public:
    WorkBudget(_xsltTransformContext* transform, _xmlXPathContext* xpath);
    ~WorkBudget();
    WorkBudget(const WorkBudget&) = delete;
    WorkBudget& operator=(const WorkBudget&) = delete;

    // Why the evaluation was stopped ("it ran longer than 10 seconds"), empty when it was not.
    const std::string& Exceeded() const { return exceeded_; }

    // The budget in charge on this thread, if any.
    static WorkBudget* Current();

    // The allocator's bookkeeping (called by the hooks in WorkBudget.cpp and by the script
    // engine's allocator).
    void Allocated(size_t bytes);
    void Freed(size_t bytes);

    // Checks the clock and the stop request now; true once the evaluation is stopped.
    bool CheckNow();
    // What a signal handler may read to tell that the time is up or a stop was asked for.
    std::chrono::steady_clock::time_point Deadline() const { return deadline_; }
    const std::atomic<bool>* StopFlag() const;

  private:
    void Stop(std::string reason);

    _xsltTransformContext* transform_;
    _xmlXPathContext* xpath_;
    bool active_ = false; // false for a budget inside another
    std::chrono::steady_clock::time_point deadline_;
    size_t limitBytes_ = 0;
    size_t liveBytes_ = 0;
    unsigned calls_ = 0;
    double seconds_ = 0;
    std::string exceeded_;
};

// While it lives, budgets on this thread stop their evaluation as soon as `stop` is set (from
// any thread): a person asked to stop waiting.
class StopRequests {
  public:
    explicit StopRequests(const std::atomic<bool>& stop);
    ~StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;
};

// Routes libxml2's allocations through the budget hooks; called once, before the library is
// first used.
void InstallBudgetAllocator();

} // namespace zv
