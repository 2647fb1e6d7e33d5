// zavizedu-cli search: open catalogs and run one search as the search window does.
#include "cli/Arguments.h"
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
    void ShowError(const std::string& text) override {
        std::cerr << "zavizedu-cli: " << text << '\n';
    }
    void Diagnostic(const std::string& text) override { ShowError(text); }
    void RowInserted(size_t, const SearchRow&) override {}
    void SyncTreeDom(CExplorerPricelist&, xmlNodePtr, const std::string&) override {}
};

} // namespace

int RunSearch(const std::vector<std::string>& args) {
    Arguments arguments(args, {"--attribute", "--comparison", "--text", "--globals"}, {});
    if (arguments.Positional().empty())
        throw UsageError("search needs at least one catalog");
    std::optional<std::string> attribute = arguments.Value("--attribute");
    std::optional<std::string> comparison = arguments.Value("--comparison");
    std::optional<std::string> text = arguments.Value("--text");
    if (!attribute || !comparison || !text)
        throw UsageError("search needs --attribute, --comparison and --text");
    if (text->empty())
        throw UsageError("search needs a text to find");
    std::optional<std::string> globals = arguments.Value("--globals");

    PrivateTempDir tempDir;
    CExplorerPricelists catalogs;
    for (const std::string& path : arguments.Positional()) {
        auto catalog = std::make_unique<CExplorerPricelist>();
        if (!catalog->Load(path, tempDir.Path())) {
            std::cerr << "zavizedu-cli: " << path << ": " << catalog->LoadError() << '\n';
            return 1;
        }
        if (globals)
            catalog->UpdateGlobals(*globals);
        catalogs.Add(std::move(catalog));
    }

    QuietFindScreen screen;
    SearchWindow find(catalogs, screen);
    find.Load();
    if (!find.SelectComparison(*comparison))
        throw UsageError("unknown comparison: " + *comparison);
    if (!find.SelectAttribute(*attribute)) {
        std::cerr << "zavizedu-cli: no catalog offers the attribute '" << *attribute << "'\n";
        return 1;
    }
    find.SetSearchText(*text);
    int32_t count = find.cmdSearch_Click();
    std::cout << FindResults(find, count).Text() << std::endl;
    return 0;
}

} // namespace zv::cli
