#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>

namespace zv {

// The memory of one script heap. Every block is on a list, so that a heap abandoned in the
// middle of its work (see ScriptGuard) is still given back whole. Blocks count against the
// evaluation's WorkBudget; once that budget is spent, allocations fail and the script gets an
// out-of-memory error.
class ScriptArena {
  public:
    ScriptArena() = default;
    ~ScriptArena() { ReleaseAll(); }
    ScriptArena(const ScriptArena&) = delete;
    ScriptArena& operator=(const ScriptArena&) = delete;

    // The engine's allocation functions; `arena` is the ScriptArena.
    static void* Alloc(void* arena, size_t size);
    static void* Realloc(void* arena, void* block, size_t size);
    static void Free(void* arena, void* block);

    void ReleaseAll();

  private:
    struct alignas(16) Header {
        Header* prev;
        Header* next;
        size_t size;
    };
    void Link(Header* header);
    void Unlink(Header* header);

    Header* first_ = nullptr;
};

// Runs script calls on this thread so that a call which runs past the evaluation's budget
// (time, memory, or a stop request) is abandoned even when the script never gives control
// back (`while (true) {}`): a timer signal arrives every few milliseconds and, once the budget
// is spent and the thread is inside the script engine's own code, jumps out of the call. The
// heap the call ran in is then in no state to be used or destroyed; its arena is released
// instead. Code of ours that the engine calls (native functions, the allocator) is never
// jumped out of: it checks `Abandoning()` and ends the call by the engine's own error instead.
class ScriptGuard {
  public:
    ScriptGuard();
    ~ScriptGuard();
    ScriptGuard(const ScriptGuard&) = delete;
    ScriptGuard& operator=(const ScriptGuard&) = delete;

    // Calls `call(data)`; false when the call was abandoned. `call` must hold nothing that
    // needs cleaning up while the engine runs (it is a plain C function on purpose).
    bool Run(void (*call)(void*), void* data);

    // Whether the budget is spent (the clock, a stop request, memory): checked by native
    // functions, which then end the call with an error.
    static bool Abandoning();

    // Native functions mark themselves, so that nothing jumps out of them.
    class InNative {
      public:
        InNative();
        ~InNative();
        InNative(const InNative&) = delete;
        InNative& operator=(const InNative&) = delete;

      private:
        uintptr_t outer_;
    };

    // The allocator marks itself, and may end the call on its way out.
    static void EnterAllocator();
    static void LeaveAllocator();
    static void MemorySpent();

    // The engine's last resort for an error nothing caught: the call is abandoned (outside a
    // call there is nothing sound left to do).
    [[noreturn]] static void Fatal();

  private:
    bool timerMade_ = false;
    void* timer_ = nullptr;
};

} // namespace zv
