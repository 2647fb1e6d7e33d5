#include "platform/msxml/ScriptGuard.h"

#include "platform/WorkBudget.h"

#include <link.h>
#include <signal.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace zv {
namespace {

// Everything the timer signal looks at: plain data, read and written on this thread only.
struct GuardState {
    sigjmp_buf jump;
    volatile sig_atomic_t armed; // a call is running under Run
    // The frame of the native function of ours that is running (0: none). A native that the
    // engine's error unwound leaves its mark behind; frames above it no longer count.
    volatile uintptr_t nativeFrame;
    volatile sig_atomic_t allocating; // the allocator is running
    volatile sig_atomic_t pending;    // the budget is spent: end the call at the next chance
    volatile sig_atomic_t memorySpent;
    int64_t deadlineNs;
    const std::atomic<bool>* stop;
};

thread_local GuardState tState;

constexpr long kTickNanoseconds = 20'000'000;

// Where the script engine's code lies: a jump is only safe from inside it.
uintptr_t gEngineBegin = 0;
uintptr_t gEngineEnd = 0;

int FindEngine(dl_phdr_info* info, size_t, void*) {
    if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, "libduktape") == nullptr)
        return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type == PT_LOAD && (header.p_flags & PF_X) != 0) {
            gEngineBegin = info->dlpi_addr + header.p_vaddr;
            gEngineEnd = gEngineBegin + header.p_memsz;
            return 1;
        }
    }
    return 0;
}

// Whether the interrupted code is the engine's own and no native of ours lies below it.
bool SafeToLeave(const GuardState& state, void* context) {
    const auto* machine = &static_cast<ucontext_t*>(context)->uc_mcontext;
#if defined(__x86_64__)
    const auto pc = static_cast<uintptr_t>(machine->gregs[REG_RIP]);
    const auto sp = static_cast<uintptr_t>(machine->gregs[REG_RSP]);
#elif defined(__aarch64__)
    const auto pc = static_cast<uintptr_t>(machine->pc);
    const auto sp = static_cast<uintptr_t>(machine->sp);
#else
    (void)machine;
    const uintptr_t pc = 0; // no jumps: only the allocator and natives end calls here
    const uintptr_t sp = 0;
#endif
    if (pc < gEngineBegin || pc >= gEngineEnd)
        return false;
    // Stacks grow down: a deeper frame than the native's means the native is still running.
    return state.nativeFrame == 0 || sp > state.nativeFrame;
}

int64_t Nanoseconds(const timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

bool Due(const GuardState& state) {
    if (state.memorySpent)
        return true;
    if (state.stop != nullptr && state.stop->load(std::memory_order_relaxed))
        return true;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return Nanoseconds(now) >= state.deadlineNs;
}

[[noreturn]] void Abandon(GuardState& state) {
    state.armed = 0;
    siglongjmp(state.jump, 1);
}

void OnTick(int, siginfo_t*, void* context) {
    GuardState& state = tState;
    if (!state.armed || !Due(state))
        return;
    if (state.allocating || !SafeToLeave(state, context)) {
        state.pending = 1;
        return;
    }
    Abandon(state);
}

int TickSignal() {
    return SIGRTMIN + 5;
}

// One handler for the process, installed when the first guard is made.
void InstallHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        dl_iterate_phdr(FindEngine, nullptr);
        struct sigaction action {};
        action.sa_sigaction = OnTick;
        // Not blocked while handled: a jump out of the handler then leaves the mask as it was,
        // and Run need not save the mask (a system call) on every call.
        action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(TickSignal(), &action, nullptr);
    });
}

} // namespace

ScriptGuard::ScriptGuard() {
    InstallHandler();
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = TickSignal();
    event._sigev_un._tid = static_cast<pid_t>(gettid());
    timer_t timer{};
    if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0)
        return; // without ticks only the allocator and natives can end a call
    itimerspec period{};
    period.it_interval.tv_nsec = kTickNanoseconds;
    period.it_value.tv_nsec = kTickNanoseconds;
    timer_settime(timer, 0, &period, nullptr);
    timer_ = timer;
    timerMade_ = true;
}

ScriptGuard::~ScriptGuard() {
    if (timerMade_)
        timer_delete(static_cast<timer_t>(timer_));
    tState.armed = 0;
}

bool ScriptGuard::Run(void (*call)(void*), void* data) {
    GuardState& state = tState;
    WorkBudget* budget = WorkBudget::Current();
    state.deadlineNs = budget != nullptr ? std::chrono::duration_cast<std::chrono::nanoseconds>(
                                               budget->Deadline().time_since_epoch())
                                               .count()
                                         : INT64_MAX;
    state.stop = budget != nullptr ? budget->StopFlag() : nullptr;
    state.nativeFrame = 0;
    state.allocating = 0;
    state.pending = 0;
    state.memorySpent = budget != nullptr && !budget->Exceeded().empty();
    if (sigsetjmp(state.jump, 0) != 0)
        return false;
    state.armed = 1;
    call(data);
    state.armed = 0;
    return true;
}

bool ScriptGuard::Abandoning() {
    if (tState.pending || tState.memorySpent)
        return true;
    WorkBudget* budget = WorkBudget::Current();
    return budget != nullptr && budget->CheckNow();
}

ScriptGuard::InNative::InNative() : outer_(tState.nativeFrame) {
    tState.nativeFrame = reinterpret_cast<uintptr_t>(this);
}

ScriptGuard::InNative::~InNative() {
    tState.nativeFrame = outer_;
}

void ScriptGuard::EnterAllocator() {
    tState.allocating = 1;
}

void ScriptGuard::LeaveAllocator() {
    GuardState& state = tState;
    state.allocating = 0;
    // Called by the engine itself, not from inside a native of ours: safe to leave from here.
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (state.armed && state.pending && (state.nativeFrame == 0 || here > state.nativeFrame))
        Abandon(state);
}

void ScriptGuard::MemorySpent() {
    tState.memorySpent = 1;
}

void ScriptGuard::Fatal() {
    GuardState& state = tState;
    if (state.armed)
        Abandon(state);
    std::abort();
}

void* ScriptArena::Alloc(void* arena, size_t size) {
    ScriptGuard::EnterAllocator();
    void* result = nullptr;
    WorkBudget* budget = WorkBudget::Current();
    if (budget == nullptr || budget->Exceeded().empty()) {
        auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
        if (header != nullptr) {
            header->size = size;
            static_cast<ScriptArena*>(arena)->Link(header);
            if (budget != nullptr)
                budget->Allocated(sizeof(Header) + size);
            result = header + 1;
        }
    }
    if (budget != nullptr && !budget->Exceeded().empty())
        ScriptGuard::MemorySpent();
    ScriptGuard::LeaveAllocator();
    return result;
}

void* ScriptArena::Realloc(void* arena, void* block, size_t size) {
    if (block == nullptr)
        return Alloc(arena, size);
    if (size == 0) {
        Free(arena, block);
        return nullptr;
    }
    ScriptGuard::EnterAllocator();
    void* result = nullptr;
    auto* self = static_cast<ScriptArena*>(arena);
    WorkBudget* budget = WorkBudget::Current();
    Header* header = static_cast<Header*>(block) - 1;
    if (budget == nullptr || budget->Exceeded().empty() || size <= header->size) {
        const size_t before = header->size;
        self->Unlink(header);
        auto* moved = static_cast<Header*>(std::realloc(header, sizeof(Header) + size));
        if (moved == nullptr) {
            self->Link(header);
        } else {
            moved->size = size;
            self->Link(moved);
            if (budget != nullptr) {
                budget->Freed(sizeof(Header) + before);
                budget->Allocated(sizeof(Header) + size);
            }
            result = moved + 1;
        }
    }
    if (budget != nullptr && !budget->Exceeded().empty())
        ScriptGuard::MemorySpent();
    ScriptGuard::LeaveAllocator();
    return result;
}

void ScriptArena::Free(void* arena, void* block) {
    if (block == nullptr)
        return;
    Header* header = static_cast<Header*>(block) - 1;
    static_cast<ScriptArena*>(arena)->Unlink(header);
    if (WorkBudget* budget = WorkBudget::Current())
        budget->Freed(sizeof(Header) + header->size);
    std::free(header);
}

void ScriptArena::ReleaseAll() {
    WorkBudget* budget = WorkBudget::Current();
    while (first_ != nullptr) {
        Header* header = first_;
        first_ = header->next;
        if (budget != nullptr)
            budget->Freed(sizeof(Header) + header->size);
        std::free(header);
    }
}

void ScriptArena::Link(Header* header) {
    header->prev = nullptr;
    header->next = first_;
    if (first_ != nullptr)
        first_->prev = header;
    first_ = header;
}

void ScriptArena::Unlink(Header* header) {
    if (header->prev != nullptr)
        header->prev->next = header->next;
    else
        first_ = header->next;
    if (header->next != nullptr)
        header->next->prev = header->prev;
}

} // namespace zv
