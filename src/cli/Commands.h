#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zv::cli {

// A command line that parsed but cannot be run (an empty search text, an unknown comparison);
// exit status 2, as for a command line the parser refused.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One command of the tool: its part of the command line, and what runs it once that part has
// been parsed. Running returns the exit status, 0 success or 1 failed on its input; usage and
// I/O problems are thrown (UsageError, std::runtime_error) and become status 2.
struct Command {
    CLI::App* line = nullptr;
    std::function<int()> run;
};

// Each adds its command, with its positionals, options and help, to the tool's command line.
Command AddInfo(CLI::App& tool);
Command AddChildren(CLI::App& tool);
Command AddPack(CLI::App& tool);
Command AddUnpack(CLI::App& tool);
Command AddPackSide(CLI::App& tool);
Command AddScript(CLI::App& tool);
Command AddSearch(CLI::App& tool);
Command AddLookup(CLI::App& tool);
Command AddCheck(CLI::App& tool);
Command AddExport(CLI::App& tool);

// An option or positional whose value is kept only when it is given: leaving it out is not the
// same as giving an empty text.
inline CLI::Option* AddOptional(CLI::App& command, const std::string& name,
                                std::optional<std::string>& value, const std::string& help) {
    return command
        .add_option_function<std::string>(
            name, [&value](const std::string& given) { value = given; }, help)
        ->type_name("TEXT");
}

// Where to read more after a refused command line: the help of the command given, if any.
inline std::string HelpHint(const CLI::App& tool) {
    const std::vector<CLI::App*> given = tool.get_subcommands();
    return "Run zavizedu-cli " + (given.empty() ? "" : given.front()->get_name() + " ") +
           "--help for more information.\n";
}

// The end of a command's help: what it does in full, then what its exit statuses mean. Without
// `failure` the command never ends with 1: what it cannot read or write is an I/O error.
inline std::string CommandFooter(const std::string& details, const std::string& success,
                                 const std::string& failure = {}) {
    return details + "\n\nExit status: 0 " + success + (failure.empty() ? "" : "; 1 " + failure) +
           "; 2 usage or I/O error (message on standard error)" +
           (failure.empty() ? ", including input that cannot be read; never 1." : ".");
}

} // namespace zv::cli
