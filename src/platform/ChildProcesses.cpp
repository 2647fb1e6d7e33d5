#include "platform/ChildProcesses.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace zv {
namespace {

// A descriptor closed when it goes out of scope.
class UniqueFd {
  public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }
    int Get() const { return fd_; }

  private:
    void Reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    int fd_;
};

// Through syscall(): this C library's pidfd header lacks C linkage for C++.
int PidfdOpen(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

bool PidfdSignal(int pidfd, int signal) {
    return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

std::optional<ProcessEntry> ReadProcess(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!file || !std::getline(file, line))
        return std::nullopt; // ended meanwhile, or not ours to read
    return ParseProcessStat(pid, line);
}

// Whether the listed process still runs as the same process (not ended, id not reused).
bool SameProcess(const ProcessEntry& child) {
    const auto now = ReadProcess(child.pid);
    return now && now->parent == child.parent && now->startTime == child.startTime &&
           now->state != 'Z' && now->state != 'X';
}

// One child to end: a pidfd pins the process, so a signal can never reach another process
// that got the id after this one was reaped. Where the kernel has no pidfds, the id is used.
struct Target {
    ProcessEntry entry;
    UniqueFd pidfd;
    bool ended = false;

    bool Signal(int signal) const {
        if (pidfd.Get() >= 0)
            return PidfdSignal(pidfd.Get(), signal);
        return SameProcess(entry) && ::kill(entry.pid, signal) == 0;
    }
};

// Waits until every target has ended or the time is up.
void AwaitEnd(std::vector<Target>& targets, std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    for (;;) {
        std::vector<pollfd> watched;
        std::vector<Target*> owners;
        for (Target& target : targets) {
            if (target.ended)
                continue;
            if (target.pidfd.Get() < 0) {
                target.ended = !SameProcess(target.entry);
                if (target.ended)
                    continue;
            }
            watched.push_back({target.pidfd.Get(), POLLIN, 0});
            owners.push_back(&target);
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (owners.empty() || left.count() <= 0)
            return;
        // Without pidfds (negative descriptors are ignored by poll) look again every 20 ms.
        const int step = static_cast<int>(std::min<long long>(left.count(), 20));
        if (::poll(watched.data(), watched.size(), step) < 0 && errno != EINTR)
            return;
        for (size_t index = 0; index < watched.size(); ++index) {
            // A pidfd becomes readable when its process has ended.
            if (watched[index].revents != 0)
                owners[index]->ended = true;
        }
    }
}

} // namespace

std::optional<ProcessEntry> ParseProcessStat(pid_t pid, const std::string& stat) {
    const size_t open = stat.find('(');
    const size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::nullopt;
    ProcessEntry entry;
    entry.pid = pid;
    entry.name = stat.substr(open + 1, close - open - 1);
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    long long parent = -1;
    if (!(fields >> state >> parent) || state.size() != 1 || parent < 0)
        return std::nullopt;
    entry.state = state[0];
    entry.parent = static_cast<pid_t>(parent);
    // The start time is the 22nd field; the state was the 3rd and the parent the 4th.
    std::string field;
    for (int number = 5; number <= 22 && fields >> field; ++number) {
        if (number == 22)
            entry.startTime = std::strtoull(field.c_str(), nullptr, 10);
    }
    return entry;
}

std::vector<ProcessEntry> ListProcesses() {
    std::vector<ProcessEntry> processes;
    std::unique_ptr<DIR, DirCloser> proc(::opendir("/proc"));
    if (!proc)
        return processes;
    while (const dirent* item = ::readdir(proc.get())) {
        const std::string name = item->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (auto entry = ReadProcess(static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10))))
            processes.push_back(std::move(*entry));
    }
    return processes;
}

std::vector<pid_t> GetProcessNames(pid_t parent, std::vector<std::string>* names) {
    std::vector<pid_t> children;
    for (ProcessEntry& process : ListProcesses()) {
        if (process.parent == parent)
            children.push_back(process.pid);
        if (names != nullptr)
            names->push_back(std::move(process.name));
    }
    return children;
}

int KillChildProcesses(pid_t parent, int graceMilliseconds,
                       const std::vector<std::string>& spared) {
    std::vector<Target> targets;
    for (ProcessEntry& process : ListProcesses()) {
        // A zombie has ended already; it only waits to be reaped by whoever started it.
        if (process.parent != parent || process.state == 'Z' || process.state == 'X')
            continue;
        if (std::find(spared.begin(), spared.end(), process.name) != spared.end())
            continue;
        UniqueFd pidfd(PidfdOpen(process.pid));
        if (pidfd.Get() < 0 && errno != ENOSYS)
            continue; // gone, or not ours to open
        // The id may have been reused between the listing and the opening.
        if (!SameProcess(process))
            continue;
        targets.push_back({std::move(process), std::move(pidfd)});
    }
    int signalled = 0;
    for (Target& target : targets) {
        if (target.Signal(SIGTERM))
            ++signalled;
        else
            target.ended = true;
    }
    AwaitEnd(targets, std::chrono::milliseconds(graceMilliseconds));
    // A child that ignores or outlasts the request is ended the hard way: none may outlive
    // the program.
    bool killed = false;
    for (Target& target : targets) {
        if (!target.ended)
            killed = target.Signal(SIGKILL) || killed;
    }
    if (killed)
        AwaitEnd(targets, std::chrono::milliseconds(1000));
    return signalled;
}

} // namespace zv
