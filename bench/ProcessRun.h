// A whole process run as a person would start it, timed from fork to exit: what the
// benchmarks that measure what users wait for share.
#pragma once

#include <string>
#include <vector>

namespace zv::bench {

struct Run {
    int status = -1; // exit status; 128 + the signal when killed
    double seconds = 0;
    double cpuSeconds = 0;
    long peakKiB = 0;
    double othersCores = 0; // cores other processes kept busy meanwhile, on average
};

// Runs `argv` (argv[0] a path) with no input and its output in the files named. A forked child
// starts with its parent's resident pages counted towards its peak: run this from a small
// process.
Run RunProcess(const std::vector<std::string>& argv, const std::string& outFile,
               const std::string& errFile);

// This program's own path, for running a fresh, small copy of it.
std::string SelfPath();

} // namespace zv::bench
