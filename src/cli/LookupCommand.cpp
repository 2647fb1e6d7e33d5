// zavizedu-cli lookup: run a side-data record lookup against a catalog and print its results.
#include "catalog/CExplorerPricelist.h"
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "platform/PrivateTempDir.h"
#include "platform/XmlDocument.h"
#include "search/SaxLookup.h"

#include <filesystem>
#include <iostream>

namespace zv::cli {

int RunLookup(const std::vector<std::string>& args) {
    Arguments arguments(args, {"--saxpath", "--saxtag", "--saxtext"}, {});
    std::optional<std::string> path = arguments.Value("--saxpath");
    std::optional<std::string> tag = arguments.Value("--saxtag");
    std::optional<std::string> text = arguments.Value("--saxtext");
    if (arguments.Positional().size() != 1 || !path || !tag || !text)
        throw UsageError("lookup needs CATALOG --saxpath PATH --saxtag TAG --saxtext TEXT");

    PrivateTempDir tempDir;
    CExplorerPricelist catalog;
    if (!catalog.Load(arguments.Positional()[0], tempDir.Path())) {
        std::cerr << catalog.LoadError() << std::endl;
        return 1;
    }
    // A path typed by the user is taken from the shell's folder; the catalog's rules still
    // decide whether it may be read.
    std::string absolute = *path;
    if (!absolute.empty() && absolute.front() != '/')
        absolute = std::filesystem::current_path().string() + "/" + absolute;
    for (const std::string& failure : SaxLookup(catalog, absolute, *tag, *text, tempDir.Path()))
        std::cerr << "zavizedu-cli: " << failure << '\n';
    for (xmlNodePtr query : ChildElements(catalog.DocumentElement())) {
        if (NodeName(query) == "QUERY")
            std::cout << NodeXml(query) << std::endl;
    }
    return 0;
}

} // namespace zv::cli
