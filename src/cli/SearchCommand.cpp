// zavizedu-cli search: open catalogs and run one search as the search window does.
#include "cli/Commands.h"
#include "cli/ScriptSession.h"
#include "platform/PrivateTempDir.h"
#include "search/SearchQuery.h"

#include <iostream>
#include <memory>

namespace zv::cli {
namespace {

// The search window without a screen: a failing query entry's message goes to stderr.
class QuietFindScreen : public FindHost {
  public:
    // Each message becomes one stderr line prefixed with the tool's name; Diagnostic goes the same
    // way.
    void ShowError(const std::string& text) override {
        std::cerr << "zavizedu-cli: " << text << '\n';
    }
    void Diagnostic(const std::string& text) override { ShowError(text); }
    // Rows and tree syncing have no screen to reach; the results are read back from the search
    // window after cmdSearch_Click.
    void RowInserted(size_t, const SearchRow&) override {}
    void SyncTreeDom(CExplorerPricelist&, xmlNodePtr, const std::string&) override {}
};

// Filled by the command-line parser through the shared object made in AddSearch; globals stays
// empty unless --globals is given.
struct SearchOptions {
    std::vector<std::string> catalogs;
    std::string attribute;
    std::string comparison;
    std::string text;
    std::optional<std::string> globals;
};

// Returns 1 when a catalog fails to load or no catalog offers the attribute; an empty text or an
// unknown comparison throws UsageError instead, which main reports with status 2.
int RunSearch(const SearchOptions& options) {
    if (options.text.empty())
        throw UsageError("search needs a text to find");

    // Declared before the catalogs, so it is destroyed after them and outlives every catalog
    // loaded below it.
    PrivateTempDir tempDir;
    CExplorerPricelists catalogs;
    for (const std::string& path : options.catalogs) {
        auto catalog = std::make_unique<CExplorerPricelist>();
        // The first catalog that fails to load ends the run; those already loaded go with the
        // collection.
        if (!catalog->Load(path, tempDir.Path())) {
            std::cerr << "zavizedu-cli: " << path << ": " << catalog->LoadError() << '\n';
            return 1;
        }
        if (options.globals)
            catalog->UpdateGlobals(*options.globals);
        // Add throws NotFoundError when two catalogs share a key; main catches it as a
        // std::exception and exits with status 2.
        catalogs.Add(std::move(catalog));
    }

    QuietFindScreen screen;
    SearchWindow find(catalogs, screen);
    find.Load();
    // An unknown comparison is a usage mistake (status 2), while an attribute no catalog offers is
    // a failure on the input (status 1).
    if (!find.SelectComparison(options.comparison))
        throw UsageError("unknown comparison: " + options.comparison);
    if (!find.SelectAttribute(options.attribute)) {
        std::cerr << "zavizedu-cli: no catalog offers the attribute '" << options.attribute
                  << "'\n";
        return 1;
    }
    find.SetSearchText(options.text);
    // The returned count goes with the window's rows into one results object, printed as a single
    // JSON line.
    int32_t count = find.cmdSearch_Click();
    std::cout << JsonText(FindResults(find, count)) << std::endl;
    return 0;
}

} // namespace

Command AddSearch(CLI::App& tool) {
    // Shared with the run callback, so the values the parser stores here are still alive when main
    // calls run after parsing.
    auto options = std::make_shared<SearchOptions>();
    CLI::App* line = tool.add_subcommand(
        "search", "Run one search over catalogs as the Find window does; print the rows as JSON");
    line->add_option("CATALOG", options->catalogs, "Catalog files (.tbe), searched together")
        ->required()
        ->type_name("FILE");
    line->add_option("--attribute", options->attribute,
                     "The search attribute, by its label in the Find window")
        ->required()
        ->type_name("LABEL");
    line->add_option("--comparison", options->comparison,
                     "\"Starts With\", \"Contains\" or \"Equals\" (case is ignored)")
        ->required()
        ->type_name("COMPARISON");
    line->add_option("--text", options->text, "The text to find (not empty)")
        ->required()
        ->type_name("TEXT");
    // Left unset when absent, so the catalogs keep their own global parameters.
    AddOptional(*line, "--globals", options->globals,
                "Handed to each catalog's global parameters after loading");
    line->footer(CommandFooter(
        "Opens the catalogs (handing --globals to each), runs one search as the Find window "
        "does and prints the results object: {\"event\":\"results\",\"count\":N,\"rows\":[...]}.",
        "the search ran, whatever it found",
        "a catalog failed to load or none offers the attribute"));
    return {line, [options] { return RunSearch(*options); }};
}

} // namespace zv::cli
