/*
 * Runs a program as a child process and measures it. RunProcess forks, points the child's input at
 * /dev/null and its output and errors at the named files, then execs. It waits with wait4 to
 * collect the child's resource usage, and reads /proc/stat before and after to estimate what other
 * processes used meanwhile. SelfPath reads /proc/self/exe.
 */
#include "ProcessRun.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace zv::bench {
namespace {

// CPU seconds the whole machine has spent busy since it started, from /proc/stat.
double MachineBusySeconds() {
    FILE* file = std::fopen("/proc/stat", "r");
    if (file == nullptr)
        return 0;
    unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0,
                       steal = 0;
    // Only the first, machine-wide "cpu" line is read. Idle and iowait ticks are left out of the
    // busy sum, and ticks become seconds through _SC_CLK_TCK.
    int fields = std::fscanf(file, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &user, &nice,
                             &system, &idle, &iowait, &irq, &softirq, &steal);
    std::fclose(file);
    if (fields < 4)
        return 0;
    return static_cast<double>(user + nice + system + irq + softirq + steal) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

} // namespace

Run RunProcess(const std::vector<std::string>& args, const std::string& outFile,
               const std::string& errFile) {
    // execv takes non-const char*, so the words are copied; they must outlive argv.
    std::vector<std::string> words = args;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    Run run;
    std::fflush(stdout);
    std::fflush(stderr);
    const double busyBefore = MachineBusySeconds();
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    // A failed fork returns the defaults, so the status stays -1.
    if (pid < 0)
        return run;
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // 126 means a file could not be opened; 127, from the next line's _exit, means execv
        // returned. Both reach the caller as run.status.
        if (in < 0 || out < 0 || err < 0)
            _exit(126);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // execv does no PATH lookup, so argv[0] must be a path.
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    // Wall time spans fork, exec and exit.
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec / 1e6;
    run.peakKiB = usage.ru_maxrss;
    // On a shared machine what else ran says how far the times can be trusted.
    run.othersCores =
        std::max(0.0, MachineBusySeconds() - busyBefore - run.cpuSeconds) / run.seconds;
    // A child killed by signal 9 reports 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

std::string SelfPath() {
    char self[4096] = {0};
    // readlink does not add a terminator. The zeroed buffer, read with one byte to spare, keeps
    // the text terminated. A failure gives an empty path.
    return readlink("/proc/self/exe", self, sizeof self - 1) < 0 ? std::string()
                                                                 : std::string(self);
}

} // namespace zv::bench
