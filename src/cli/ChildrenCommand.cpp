// zavizedu-cli children: the outline's root document or one element's children list.
#include "catalog/CExplorerPricelist.h"
#include "cli/Commands.h"
#include "platform/PrivateTempDir.h"

#include <iostream>
#include <string>
#include <vector>

namespace zv::cli {

namespace {

// xpath and globals are optional because AddOptional sets them only when given, so an absent XPATH
// means the root document, not an empty path.
struct ChildrenOptions {
    std::string catalog;
    std::optional<std::string> xpath;
    std::optional<std::string> globals;
    bool raw = false;
};

int RunChildren(const ChildrenOptions& options) {
    PrivateTempDir tempDir;
    CExplorerPricelist catalog;
    // A catalog that does not load prints its load error and gives status 1.
    if (!catalog.Load(options.catalog, tempDir.Path())) {
        std::cerr << catalog.LoadError() << std::endl;
        return 1;
    }
    // Globals are applied before the list is built so that the stylesheets see them.
    if (options.globals)
        catalog.UpdateGlobals(*options.globals);

    std::string text;
    std::unique_ptr<XmlDocument> document;
    std::vector<std::string> notes; // refused reads and failures, for whoever reads stderr
    auto printNotes = [&notes] {
        for (const std::string& note : notes)
            std::cerr << "zavizedu-cli: " << note << '\n';
    };
    // With no XPATH the tree root stylesheet is applied to the document element; without that
    // stylesheet there is nothing to build.
    if (!options.xpath) {
        if (!catalog.TreeRootXsl()) {
            std::cerr << "The tree root could not be built: the catalog has no root tree "
                         "stylesheet."
                      << std::endl;
            return 1;
        }
        try {
            text = catalog.TransformNode(catalog.DocumentElement(), *catalog.TreeRootXsl(), &notes);
            document = NewParser();
            // Text that does not parse drops the document but keeps the text, so --raw can still
            // print it.
            if (!document->LoadXml(text))
                document.reset();
        } catch (const std::exception& e) {
            // Notes gathered before the failure are printed before the error message.
            printNotes();
            std::cerr << "The tree root could not be built: " << e.what() << std::endl;
            return 1;
        }
    } else {
        // Children fills text and notes itself; a null result means there is no list for that
        // element.
        document = catalog.Children(*options.xpath, &text, &notes);
    }
    printNotes();
    // Raw text is printed when a document was built, or in the root case even when the text did
    // not parse; in that case the exit status is 1. With XPATH and no document, the code falls
    // through to "No children list."
    if (options.raw && (document || !options.xpath)) {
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

} // namespace

Command AddChildren(CLI::App& tool) {
    auto options = std::make_shared<ChildrenOptions>();
    CLI::App* line = tool.add_subcommand(
        "children", "Print the tree root document, or the children list of one element");
    line->add_option("CATALOG", options->catalog, "Catalog file (.tbe)")
        ->required()
        ->type_name("FILE");
    AddOptional(*line, "XPATH", options->xpath, "The element whose children list is printed");
    AddOptional(*line, "--globals", options->globals,
                "Handed to the catalog's global parameters before the list is built");
    line->add_flag("--raw", options->raw,
                   "Print the text exactly as produced (the tree stylesheet's output, or the "
                   "default list as built) instead of the parsed document");
    line->footer(CommandFooter("Without XPATH prints the catalog's tree root document, with "
                               "XPATH the children list of the element XPATH selects, as XML "
                               "text.",
                               "the document was printed",
                               "the catalog did not load or there is no such list"));
    return {line, [options] { return RunChildren(*options); }};
}

} // namespace zv::cli
