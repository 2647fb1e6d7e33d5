/*
 * Checks the Linux child-process helpers against real processes. The first test feeds
 * ParseProcessStat made-up stat lines. The others fork children with Spawn, look them up with
 * ListProcesses and GetProcessNames, end them with KillChildProcesses, and then reap them with
 * StatusWhenEnded to learn which signal ended each one. The tests need a sleep program in /usr/bin
 * or /bin, plus /bin/sh and /bin/true.
 */
#include "platform/ChildProcesses.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace zv {
namespace {

namespace fs = std::filesystem;

TEST(ChildProcesses, ParsesStatLines) {
    // Pads a line out to the start-time field, so that 4242 is read as the start time; "17 () Z 5"
    // has no tail and still parses, with a start time of 0.
    const std::string tail = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 4242 1 2";
    struct Case {
        std::string line;
        bool valid;
        pid_t parent;
        std::string name;
        unsigned long long startTime;
    };
    // The name runs from the first '(' to the last ')'. In "17 (a) S 1 (b c) S 5" the name is
    // therefore "a) S 1 (b c", the state is S and the parent is 5. A line without parentheses,
    // with nothing after the name, or with a negative parent gives no entry.
    const Case cases[] = {
        {"17 (sleep) S 5" + tail, true, 5, "sleep", 4242},
        // The name may hold blanks and ')' with text that looks like further fields.
        {"17 (a) S 1 (b c) S 5" + tail, true, 5, "a) S 1 (b c", 4242},
        {"17 (x)) R 5" + tail, true, 5, "x)", 4242},
        {"17 () Z 5", true, 5, "", 0},
        {"17 sleep S 5", false, 0, "", 0},
        {"17 (sleep)", false, 0, "", 0},
        {"17 (sleep) S -3", false, 0, "", 0},
        {"", false, 0, "", 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.line);
        const auto entry = ParseProcessStat(17, row.line);
        ASSERT_EQ(entry.has_value(), row.valid);
        if (!entry)
            continue;
        EXPECT_EQ(entry->pid, 17);
        EXPECT_EQ(entry->parent, row.parent);
        EXPECT_EQ(entry->name, row.name);
        EXPECT_EQ(entry->startTime, row.startTime);
    }
}

// Returns an empty path when neither location exists, and the callers assert on that.
fs::path SleepProgram() {
    for (const char* path : {"/usr/bin/sleep", "/bin/sleep"}) {
        if (fs::exists(path))
            return path;
    }
    return {};
}

// Starts `program` as a child with the given arguments; `ignoreTerm` makes the child ignore
// SIGTERM (the setting survives exec). Standard output goes to `out` when it is not -1.
pid_t Spawn(const std::string& program, std::vector<std::string> args, bool ignoreTerm = false,
            int out = -1) {
    // Only the child takes the pid == 0 branch. It sets up signals and standard output before
    // exec, and the parent just returns the pid.
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (ignoreTerm)
            ::signal(SIGTERM, SIG_IGN);
        if (out >= 0)
            ::dup2(out, STDOUT_FILENO);
        // The pointers come from the by-value `args` copy, which outlives the execv call.
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        // execv needs a null-terminated argv.
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

// The child's wait status once it has ended, or -1 if it is still running after `limit`.
int StatusWhenEnded(pid_t pid, std::chrono::milliseconds limit) {
    // With a limit of zero the loop checks once, so -1 means the child had not ended at the moment
    // of the call.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs. Otherwise it reaps the child and
    // fills `status`.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

bool Running(pid_t pid) {
    const auto entry = [&]() -> std::optional<ProcessEntry> {
        for (const ProcessEntry& process : ListProcesses()) {
            if (process.pid == pid)
                return process;
        }
        return std::nullopt;
    }();
    // A child that has ended but has not been reaped is still listed in state 'Z', so it counts as
    // not running.
    return entry && entry->state != 'Z' && entry->state != 'X';
}

TEST(ChildProcesses, EndsDirectChildrenOnly) {
    const fs::path sleep = SleepProgram();
    ASSERT_FALSE(sleep.empty());
    // A child whose command name looks like further stat fields: found only when the line is
    // read from the last ')'.
    char folder[] = "/tmp/zv-children-XXXXXX";
    // mkdtemp fills in the XXXXXX of `folder` in place. Later lines use the folder as the place
    // for the symlink and remove it at the end.
    ASSERT_NE(::mkdtemp(folder), nullptr);
    // The kernel takes the command name from the name of the executed file, so this child's stat
    // line holds ") S 1 (" inside its name.
    const fs::path oddName = fs::path(folder) / "z) S 1 (w";
    fs::create_symlink(sleep, oddName);

    const pid_t plain = Spawn(sleep, {"sleep", "30"});
    const pid_t odd = Spawn(oddName, {"sleep", "30"});
    const pid_t stubborn = Spawn(sleep, {"sleep", "30"}, true);
    int pipe[2];
    // O_CLOEXEC keeps both ends out of exec'd programs. Only the shell's stdout, made by dup2
    // without that flag, carries the write end into sh.
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    // The shell prints the pid of its background sleep and waits for it, so that sleep stays a
    // grandchild of the test.
    const pid_t shell = Spawn("/bin/sh", {"sh", "-c", "sleep 30 & echo $!; wait"}, false, pipe[1]);
    ::close(pipe[1]);
    char text[32] = {};
    // Blocks until the shell echoes the pid. atoi then stops at the trailing newline.
    ASSERT_GT(::read(pipe[0], text, sizeof text - 1), 0);
    ::close(pipe[0]);
    const pid_t grandchild = static_cast<pid_t>(std::atoi(text));
    ASSERT_GT(grandchild, 0);

    std::vector<std::string> names;
    const std::vector<pid_t> before = GetProcessNames(::getpid(), &names);
    for (pid_t child : {plain, odd, stubborn, shell})
        EXPECT_NE(std::find(before.begin(), before.end(), child), before.end()) << child;
    // The grandchild's parent is the shell, so a listing of direct children leaves it out.
    EXPECT_EQ(std::find(before.begin(), before.end(), grandchild), before.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "z) S 1 (w"), names.end());

    // Four direct children are ended. The stubborn one ignores SIGTERM, so ending it takes a
    // stronger signal.
    EXPECT_EQ(KillChildProcesses(::getpid(), 300), 4);

    // All have ended by the time the call returns; the one ignoring SIGTERM was killed.
    for (pid_t child : {plain, odd, shell}) {
        // waitpid still gets each status here, so KillChildProcesses ended the children without
        // reaping them.
        const int status = StatusWhenEnded(child, std::chrono::milliseconds(0));
        ASSERT_NE(status, -1) << child;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << child;
    }
    const int stubbornStatus = StatusWhenEnded(stubborn, std::chrono::milliseconds(0));
    ASSERT_NE(stubbornStatus, -1);
    EXPECT_TRUE(WIFSIGNALED(stubbornStatus) && WTERMSIG(stubbornStatus) == SIGKILL);

    // Only direct children are ended, so the grandchild is still running and is killed by hand.
    EXPECT_TRUE(Running(grandchild));
    ::kill(grandchild, SIGKILL);
    // Every direct child has been reaped by the checks above, so none is left to list.
    EXPECT_TRUE(GetProcessNames(::getpid()).empty());
    fs::remove_all(folder);
}

TEST(ChildProcesses, SparedNamesAreLeftRunning) {
    const fs::path sleep = SleepProgram();
    ASSERT_FALSE(sleep.empty());
    const pid_t spared = Spawn(sleep, {"sleep", "30"});
    // The command that follows sleep keeps the shell from replacing itself with sleep, so this
    // child's name stays "sh".
    const pid_t ended = Spawn("/bin/sh", {"sh", "-c", "sleep 30; true"}); // stays "sh"
    // Names count only once the children run their programs.
    auto named = [](pid_t pid, const std::string& name) {
        for (const ProcessEntry& entry : ListProcesses())
            if (entry.pid == pid)
                return entry.name == name;
        return false;
    };
    // Right after fork a child still carries the test's own name. This waits up to 200 × 10 ms
    // until both children show their program names, so the spare list matches.
    for (int tries = 0; tries < 200 && !(named(spared, "sleep") && named(ended, "sh")); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Only the child named "sh" is ended; the one named "sleep" is spared.
    EXPECT_EQ(KillChildProcesses(::getpid(), 300, {"sleep"}), 1);
    const int status = StatusWhenEnded(ended, std::chrono::milliseconds(0));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_TRUE(Running(spared));
    ::kill(spared, SIGKILL);
    // Reaps the spared child after killing it, so no zombie is left for later tests.
    StatusWhenEnded(spared, std::chrono::milliseconds(1000));
}

TEST(ChildProcesses, NothingToEnd) {
    // A process without children, and ended children waiting to be reaped, are left alone.
    const pid_t quick = Spawn("/bin/true", {"true"});
    // Waits until the child has exited and sits as a zombie, which Running reports as not running.
    for (int tries = 0; tries < 200 && Running(quick); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The zombie is not counted, so nothing is ended.
    EXPECT_EQ(KillChildProcesses(::getpid(), 100), 0);
    // Reaping still yields exit status 0, so the call neither signalled nor reaped the exited
    // child.
    const int status = StatusWhenEnded(quick, std::chrono::milliseconds(1000));
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
} // namespace zv
