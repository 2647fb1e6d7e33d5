/*
 * Runs the command-line tool, or any shell command, through popen and gathers its standard output
 * and exit status into a CliRun.
 */
#include "support/CliRun.h"

#include <sys/wait.h>

#include <cstdio>

namespace zv::test {

CliRun RunCli(const std::string& arguments, bool errors) {
    return RunShell(std::string(ZAVIZEDU_CLI) + " " + arguments +
                    (errors ? " 2>&1" : " 2>/dev/null"));
}

CliRun RunShell(const std::string& commandLine) {
    CliRun run;
    FILE* pipe = popen(commandLine.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    int status = pclose(pipe);
    // pclose returns a wait status; only a normal exit gives a code, so a process ended by a
    // signal leaves -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace zv::test
