#pragma once

#include <string>

namespace zv::test {

// One run of zavizedu-cli as a separate process.
struct CliRun {
    int status = -1; // the exit status; -1 when it did not exit normally
    std::string out;
};

// Runs a shell command line; its standard output goes to `out`.
CliRun RunShell(const std::string& commandLine);

// Runs zavizedu-cli with `arguments` (shell words). With `errors` the tool's standard error
// follows its standard output in `out`; otherwise it is dropped.
CliRun RunCli(const std::string& arguments, bool errors = false);

} // namespace zv::test
