// zavizedu-cli pack, unpack and packside: build catalogs and side-data files.
#include "catalog/Packer.h"
#include "cli/Arguments.h"
#include "cli/Commands.h"

namespace zv::cli {

int RunPack(const std::vector<std::string>& args) {
    Arguments arguments(args, {}, {"--compress-control"});
    if (arguments.Positional().size() != 2)
        throw UsageError("pack needs SOURCE_DIR and OUT.tbe");
    Pack(arguments.Positional()[0], arguments.Positional()[1],
         arguments.Flag("--compress-control"));
    return 0;
}

int RunUnpack(const std::vector<std::string>& args) {
    Arguments arguments(args, {}, {});
    if (arguments.Positional().size() != 2)
        throw UsageError("unpack needs CATALOG and OUT_DIR");
    Unpack(arguments.Positional()[0], arguments.Positional()[1]);
    return 0;
}

int RunPackSide(const std::vector<std::string>& args) {
    Arguments arguments(args, {}, {});
    if (arguments.Positional().size() != 2)
        throw UsageError("packside needs XML and OUT.tbr");
    PackSideData(arguments.Positional()[0], arguments.Positional()[1]);
    return 0;
}

} // namespace zv::cli
