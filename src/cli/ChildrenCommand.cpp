// zavizedu-cli children: the outline's root document or one element's children list.
#include "catalog/CExplorerPricelist.h"
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "platform/PrivateTempDir.h"

#include <iostream>

namespace zv::cli {

int RunChildren(const std::vector<std::string>& args) {
    Arguments arguments(args, {"--globals"}, {"--raw"});
    const auto& positional = arguments.Positional();
    if (positional.empty() || positional.size() > 2)
        throw UsageError("children needs a catalog and at most one XPath");
    bool raw = arguments.Flag("--raw");

    PrivateTempDir tempDir;
    CExplorerPricelist catalog;
    if (!catalog.Load(positional[0], tempDir.Path())) {
        std::cerr << catalog.LoadError() << std::endl;
        return 1;
    }
    if (std::optional<std::string> globals = arguments.Value("--globals"))
        catalog.UpdateGlobals(*globals);

    std::string text;
    std::unique_ptr<XmlDocument> document;
    if (positional.size() == 1) {
        if (!catalog.TreeRootXsl()) {
            std::cerr << "The tree root could not be built: the catalog has no root tree "
                         "stylesheet."
                      << std::endl;
            return 1;
        }
        try {
            text = catalog.TransformNode(catalog.DocumentElement(), *catalog.TreeRootXsl());
            document = NewParser();
            if (!document->LoadXml(text))
                document.reset();
        } catch (const std::exception& e) {
            std::cerr << "The tree root could not be built: " << e.what() << std::endl;
            return 1;
        }
    } else {
        document = catalog.Children(positional[1], &text);
    }
    if (raw && (document || positional.size() == 1)) {
        std::cout << text;
        return document ? 0 : 1;
    }
    if (!document) {
        std::cerr << "No children list." << std::endl;
        return 1;
    }
    std::cout << document->Xml();
    return 0;
}

} // namespace zv::cli
