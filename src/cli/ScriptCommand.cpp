// zavizedu-cli script: a viewer session without a screen.
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/ScriptSession.h"
#include "platform/PrivateTempDir.h"

#include <fstream>
#include <iostream>

namespace zv::cli {

int RunScript(const std::vector<std::string>& args) {
    Arguments arguments(args, {}, {});
    if (arguments.Positional().size() > 1)
        throw UsageError("script takes at most one file");
    PrivateTempDir tempDir;
    ScriptSession session(std::cout, tempDir.Path());
    if (arguments.Positional().empty()) {
        session.RunAll(std::cin);
        return 0;
    }
    std::ifstream file(arguments.Positional().front());
    if (!file)
        throw std::runtime_error("cannot read " + arguments.Positional().front());
    session.RunAll(file);
    return 0;
}

} // namespace zv::cli
