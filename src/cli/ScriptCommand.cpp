// zavizedu-cli script: a viewer session without a screen.
#include "cli/Commands.h"
#include "cli/ScriptSession.h"
#include "platform/PrivateTempDir.h"

#include <fstream>
#include <iostream>
#include <memory>

namespace zv::cli {
namespace {

// tempDir is declared before session, so the private folder outlives the session that writes into
// it.
int RunScript(const std::optional<std::string>& path) {
    PrivateTempDir tempDir;
    ScriptSession session(std::cout, tempDir.Path());
    std::ifstream file;
    if (path) {
        file.open(*path);
        // A file that cannot be opened throws before any line runs.
        if (!file)
            throw std::runtime_error("cannot read " + *path);
    }
    session.RunAll(path ? file : std::cin);
    // The process ends with the session: what is still open is not freed piece by piece.
    session.Window().Catalogs().LeaveToProcessExit();
    return 0;
}

} // namespace

Command AddScript(CLI::App& tool) {
    // A shared pointer keeps the parsed value alive for the run lambda; an empty optional means no
    // FILE was given, so standard input is read.
    auto path = std::make_shared<std::optional<std::string>>();
    CLI::App* line = tool.add_subcommand(
        "script", "Run a viewer session without a screen, printing every effect as JSON");
    AddOptional(*line, "FILE", *path, "Script to run; standard input when left out")
        ->type_name("PATH");
    line->footer(CommandFooter(
        "Reads one command a line (blank lines and lines starting with # are ignored) and "
        "prints one JSON object a line for every effect, in the order they happen. Commands: "
        "open PATH, add PATH, drop PATH<TAB>PATH..., expand KEY, collapse KEY, click KEY, "
        "drag KEY [ctrl], tbx ADDRESS, link TEXT, back, forward, view NAME, tree, remove, "
        "pick N, savegroup, savegroupas, find ATTRIBUTE|COMPARISON|TEXT, findclick N, "
        "findsort N, findstop, copy, copyspecial, print, userview NAME[?PARAMETERS], "
        "tbxuser ADDRESS, user XML, answer TEXT, cancel, wait MS, "
        "dump tree|page|state|find|user.",
        "the script ran to its end (a line that cannot run prints an error event and the "
        "session goes on)"));
    return {line, [path] { return RunScript(*path); }};
}

} // namespace zv::cli
