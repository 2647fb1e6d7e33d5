// zavizedu-cli: inspect, validate, pack and render catalogs without a screen.
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "platform/PrivateTempDir.h"

#include <iostream>
#include <map>

namespace {

const char* const kUsage =
    "usage: zavizedu-cli COMMAND ...\n"
    "  info CATALOG... [--globals TEXT]\n"
    "  children CATALOG [XPATH] [--globals TEXT] [--raw]\n"
    "  pack SOURCE_DIR OUT.tbe [--compress-control]\n"
    "  unpack CATALOG OUT_DIR\n"
    "  packside XML OUT.tbr\n"
    "  script [FILE]\n"
    "  search CATALOG... --attribute LABEL --comparison COMPARISON --text TEXT"
    " [--globals TEXT]\n"
    "  lookup CATALOG --saxpath PATH --saxtag TAG --saxtext TEXT\n";

} // namespace

int main(int argc, char** argv) {
    using Command = int (*)(const std::vector<std::string>&);
    const std::map<std::string, Command> commands = {
        {"info", zv::cli::RunInfo},         {"children", zv::cli::RunChildren},
        {"pack", zv::cli::RunPack},         {"unpack", zv::cli::RunUnpack},
        {"packside", zv::cli::RunPackSide}, {"script", zv::cli::RunScript},
        {"search", zv::cli::RunSearch},     {"lookup", zv::cli::RunLookup},
    };
    if (argc < 2 || commands.count(argv[1]) == 0) {
        std::cerr << kUsage;
        return 2;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    // What crashed runs left in the temporary location goes before this run adds its own.
    zv::RemoveAbandonedTempDirs();
    try {
        return commands.at(argv[1])(args);
    } catch (const zv::cli::UsageError& e) {
        std::cerr << "zavizedu-cli: " << e.what() << "\n" << kUsage;
    } catch (const std::exception& e) {
        std::cerr << "zavizedu-cli: " << e.what() << std::endl;
    }
    return 2;
}
