// zavizedu-cli: inspect, validate, pack and render catalogs without a screen.
#include "cli/Commands.h"
#include "platform/PrivateTempDir.h"

#include <algorithm>
#include <iostream>
#include <vector>

#ifndef ZAVIZEDU_VERSION
#error "ZAVIZEDU_VERSION is set by the build (the project's version)"
#endif

int main(int argc, char** argv) {
    CLI::App tool("zavizedu-cli: inspect, validate, pack, render and search catalogs (.tbe) "
                  "without a screen. All JSON is UTF-8, one object a line. Each run uses its "
                  "own private temporary directory and removes it.",
                  "zavizedu-cli");
    tool.set_version_flag("--version", "zavizedu-cli " ZAVIZEDU_VERSION,
                          "Print the program's version and exit");
    // Copied into every command's options: a repeated option keeps its first value, as the
    // tool always has.
    tool.option_defaults()->take_first();
    tool.failure_message([](const CLI::App* app, const CLI::Error& e) {
        return std::string("zavizedu-cli: ") + e.what() + "\n" + zv::cli::HelpHint(*app);
    });
    tool.require_subcommand(1);
    // Inherited by every command: the help calls them commands, not subcommands.
    tool.group("Commands");
    tool.get_formatter()->label("SUBCOMMAND", "COMMAND");
    const std::vector<zv::cli::Command> commands = {
        zv::cli::AddInfo(tool),   zv::cli::AddChildren(tool), zv::cli::AddPack(tool),
        zv::cli::AddUnpack(tool), zv::cli::AddPackSide(tool), zv::cli::AddScript(tool),
        zv::cli::AddSearch(tool), zv::cli::AddLookup(tool),   zv::cli::AddCheck(tool),
        zv::cli::AddExport(tool),
    };
    tool.footer("Run zavizedu-cli COMMAND --help for a command's positionals and options.\n"
                "Exit status: 0 success; 1 the operation failed on its input; 2 usage or I/O "
                "error (message on standard error).");

    if (argc < 2) {
        std::cerr << tool.help();
        return 2;
    }
    // Said plainly here: for anything but a command or one of its own options first, the
    // parser would only report that a command is required.
    const std::string first = argv[1];
    const bool option = first.rfind('-', 0) == 0;
    const bool known =
        option ? tool.get_option_no_throw(first) != nullptr
               : std::any_of(commands.begin(), commands.end(), [&](const auto& command) {
                     return command.line->get_name() == first;
                 });
    if (!known) {
        std::cerr << "zavizedu-cli: unknown " << (option ? "option " : "command ") << first
                  << "\nRun zavizedu-cli --help for the commands and their options.\n";
        return 2;
    }
    try {
        tool.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version are "errors" with status 0; every refused command line is 2.
        return tool.exit(e) == 0 ? 0 : 2;
    }

    // What crashed runs left in the temporary location goes before this run adds its own.
    zv::RemoveAbandonedTempDirs();
    try {
        for (const zv::cli::Command& command : commands) {
            if (command.line->parsed())
                return command.run();
        }
    } catch (const zv::cli::UsageError& e) {
        std::cerr << "zavizedu-cli: " << e.what() << "\n" << zv::cli::HelpHint(tool);
    } catch (const std::exception& e) {
        std::cerr << "zavizedu-cli: " << e.what() << std::endl;
    }
    return 2;
}
