#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace zv {

// One process as the kernel lists it under /proc.
struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    char state = '?';
    // Clock ticks after boot; with the id it names one process even if the id is reused.
    unsigned long long startTime = 0;
    std::string name;
};

// Reads the text of /proc/PID/stat. The command name stands in parentheses and may itself
// hold blanks and ')', so the fields behind it are counted from the last ')'.
std::optional<ProcessEntry> ParseProcessStat(pid_t pid, const std::string& stat);

// Walks /proc once: every process that could be read, in the order of the listing.
std::vector<ProcessEntry> ListProcesses();

// The ids of the processes whose parent is `parent`, and the names of all processes seen.
std::vector<pid_t> GetProcessNames(pid_t parent, std::vector<std::string>* names = nullptr);

// Ends the direct children of `parent` (not their own children): each is asked with SIGTERM
// and, if it is still running after `grace`, killed. Children that have already ended or that
// cannot be signalled are skipped; nothing is reported. Reaping stays with whoever started
// them. Children whose command name is among `spared` are left alone. Returns how many
// children were signalled.
int KillChildProcesses(pid_t parent, int graceMilliseconds = 1500,
                       const std::vector<std::string>& spared = {});

} // namespace zv
