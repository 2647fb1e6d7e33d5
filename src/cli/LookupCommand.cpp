// zavizedu-cli lookup: run a side-data record lookup against a catalog and print its results.
#include "catalog/CExplorerPricelist.h"
#include "cli/Commands.h"
#include "platform/PrivateTempDir.h"
#include "platform/XmlDocument.h"
#include "search/SaxLookup.h"

#include <filesystem>
#include <iostream>

namespace zv::cli {

namespace {

// All four values are required options, so every field is set before RunLookup runs.
struct LookupOptions {
    std::string catalog;
    std::string saxPath;
    std::string saxTag;
    std::string saxText;
};

int RunLookup(const LookupOptions& options) {
    PrivateTempDir tempDir;
    CExplorerPricelist catalog;
    // A catalog that does not load prints its error and gives status 1, the only failure status.
    if (!catalog.Load(options.catalog, tempDir.Path())) {
        std::cerr << catalog.LoadError() << std::endl;
        return 1;
    }
    // A path typed by the user is taken from the shell's folder; the catalog's rules still
    // decide whether it may be read.
    std::string absolute = options.saxPath;
    // A relative path is joined to the current folder, so "data/x.xml" run from /work becomes
    // /work/data/x.xml; an empty path is passed on unchanged.
    if (!absolute.empty() && absolute.front() != '/')
        absolute = std::filesystem::current_path().string() + "/" + absolute;
    // Each failure the lookup returns goes to standard error, and none of them changes the exit
    // status.
    for (const std::string& failure :
         SaxLookup(catalog, absolute, options.saxTag, options.saxText, tempDir.Path()))
        std::cerr << "zavizedu-cli: " << failure << '\n';
    // Only direct children of the data document's root named QUERY are printed, in document order,
    // one per line.
    for (xmlNodePtr query : ChildElements(catalog.DocumentElement())) {
        if (NodeName(query) == "QUERY")
            std::cout << NodeXml(query) << std::endl;
    }
    // Returns 0 whether or not the lookup found anything or reported failures.
    return 0;
}

} // namespace

Command AddLookup(CLI::App& tool) {
    auto options = std::make_shared<LookupOptions>();
    CLI::App* line = tool.add_subcommand(
        "lookup", "Run a side-data record lookup and print the QUERY elements it leaves");
    line->add_option("CATALOG", options->catalog, "Catalog file (.tbe)")
        ->required()
        ->type_name("FILE");
    line->add_option("--saxpath", options->saxPath,
                     "The side-data file (XML, or its .tbr); a relative path is taken from the "
                     "current folder")
        ->required()
        ->type_name("PATH");
    line->add_option("--saxtag", options->saxTag, "The element name of the records")
        ->required()
        ->type_name("TAG");
    line->add_option("--saxtext", options->saxText, "The text the record is found by")
        ->required()
        ->type_name("TEXT");
    line->footer(CommandFooter("Runs the lookup a page link with SAXPATH, SAXTAG and SAXTEXT "
                               "makes, and prints the QUERY elements it leaves in the data "
                               "document as XML, in document order (nothing when none).",
                               "the lookup ran, whatever it found", "the catalog failed to load"));
    return {line, [options] { return RunLookup(*options); }};
}

} // namespace zv::cli
