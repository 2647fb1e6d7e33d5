// zavizedu-cli check: find what is broken in catalogs before they ship.
#include "catalog/CExplorerPricelist.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/Progress.h"
#include "cli/ViewerPageProbe.h"
#include "group/PathNames.h"
#include "platform/PrivateTempDir.h"
#include "publish/CatalogCheck.h"

#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace zv::cli {
namespace {

// Filled by the parser through the shared pointer made in AddCheck and read once by RunCheck. A
// pages value of 0 skips the viewer lookup and leaves the report's page sample to CheckCatalog,
// and jobs is passed through unchanged to both loading and checking.
struct CheckCommandOptions {
    std::vector<std::string> catalogs;
    std::vector<std::string> views;
    bool allViews = false;
    bool json = false;
    unsigned jobs = 0;
    size_t pages = 0;
};

// What the viewer's browser engine said of the sample pages, as problems of their objects.
void ProbeSample(const std::string& path, const std::string& view, const std::string& tempDir,
                 CheckReport& report) {
    // With no sample pages there is nothing to probe, so the viewer is never started.
    if (report.pageSample.empty())
        return;
    // Keys are handed to ProbePages in page-sample order; the results are matched back by key, not
    // by position.
    std::vector<std::string> keys;
    for (const auto& [id, key] : report.pageSample)
        keys.push_back(key);
    for (const PageReport& page : ProbePages(FindViewer(), path, keys, tempDir)) {
        std::string object;
        // A linear scan in which the last id with a matching key wins; when none matches, object
        // stays empty and Where prints the problem as "catalog".
        for (const auto& [id, key] : report.pageSample) {
            if (key == page.key)
                object = id;
        }
        // A script error is the page's fault; a refused request or a dialog may be meant.
        const bool script = page.kind == "script";
        // The kind gets a "page-" prefix, so a page kind "script" becomes "page-script" and is an
        // error, while every other page kind is only a warning.
        report.problems.push_back({"page-" + page.kind, !script, object, view, page.text});
    }
}

// How many examples of each kind the summary names.
constexpr size_t kExamples = 3;

// Builds the location shown in the summary and the problem lines. For example, object "12" in view
// "Print" gives `object 12 (view "Print")`, and an empty object with an empty view gives just
// "catalog".
std::string Where(const CheckProblem& problem) {
    std::string where = problem.object.empty() ? "catalog" : "object " + problem.object;
    if (!problem.view.empty())
        where += " (view \"" + problem.view + "\")";
    return where;
}

// Prints in two passes: first a table of counts by kind with up to kExamples locations each, then
// every problem in report order.
void PrintHuman(const std::string& path, const CheckReport& report) {
    size_t warnings = 0;
    // Kinds in the order they were first met.
    std::vector<std::string> kinds;
    // The map sorts kinds by name, so the separate kinds vector is what keeps the table in
    // first-met order.
    std::map<std::string, std::vector<const CheckProblem*>> byKind;
    for (const CheckProblem& problem : report.problems) {
        // The error count is the number of problems minus this warning count, so 5 problems with 2
        // warnings print as 3 errors.
        warnings += problem.warning ? 1 : 0;
        auto& list = byKind[problem.kind];
        if (list.empty())
            kinds.push_back(problem.kind);
        list.push_back(&problem);
    }
    std::string views;
    for (const std::string& view : report.views)
        views += (views.empty() ? "" : ", ") + ("\"" + view + "\"");
    std::cout << path << ": ";
    // A clean catalog gets this one line and no table.
    if (report.problems.empty()) {
        std::cout << "no problems in " << report.objects
                  << " objects (views: " << (views.empty() ? "none" : views) << ")\n";
        return;
    }
    std::cout << report.problems.size() << " problems (" << report.problems.size() - warnings
              << " errors, " << warnings << " warnings) in " << report.objects
              << " objects (views: " << (views.empty() ? "none" : views) << ")\n\n";
    // The header uses the same widths of 18 and 8 as the rows below it, so the columns line up.
    std::cout << "  " << std::left << std::setw(18) << "kind" << std::right << std::setw(8)
              << "count"
              << "  first examples\n";
    for (const std::string& kind : kinds) {
        const auto& list = byKind[kind];
        std::string examples;
        // A kind with 5 problems shows count 5 but names only the first 3 locations, separated by
        // semicolons.
        for (size_t at = 0; at < list.size() && at < kExamples; ++at)
            examples += (at == 0 ? "" : "; ") + Where(*list[at]);
        std::cout << "  " << std::left << std::setw(18) << kind << std::right << std::setw(8)
                  << list.size() << "  " << examples << '\n';
    }
    std::cout << "\n";
    for (const CheckProblem& problem : report.problems) {
        std::cout << "  " << (problem.warning ? "warning" : "error") << " " << problem.kind << ", "
                  << Where(problem) << ": " << problem.text << '\n';
    }
}

// Prints one compact JSON object per line for each problem; a catalog with no problems prints
// nothing at all.
void PrintJson(const std::string& path, const CheckReport& report) {
    for (const CheckProblem& problem : report.problems) {
        const Json line = {{"catalog", path},
                           {"kind", problem.kind},
                           {"severity", problem.warning ? "warning" : "error"},
                           {"object", problem.object},
                           {"view", problem.view},
                           {"text", problem.text}};
        std::cout << JsonText(line) << '\n';
    }
}

// Uses one private temporary folder for every catalog in the run. The result is 1 if any catalog
// has a problem that is not a warning; warnings alone give 0.
int RunCheck(const CheckCommandOptions& options) {
    PrivateTempDir tempDir;
    // Fails before any catalog is loaded; the runtime_error leaves with exit status 2.
    if (options.pages > 0 && FindViewer().empty())
        throw std::runtime_error("check --pages needs the viewer (zavizedu), which is not "
                                 "installed beside zavizedu-cli");
    // Once set, this stays set across the remaining catalogs, so a later clean catalog cannot turn
    // it back to 0.
    bool errors = false;
    for (const std::string& path : options.catalogs) {
        CExplorerPricelist catalog;
        catalog.SetLoadWorkers(options.jobs);
        // Pages name files beside the catalog by its folder, which must be a whole path.
        const bool loaded = catalog.Load(AbsolutePath(path), tempDir.Path());
        Progress progress("checking " + path, "objects");
        CheckOptions check;
        check.views = options.views;
        check.allViews = options.allViews;
        check.jobs = options.jobs;
        check.pages = options.pages;
        // The callback captures progress by reference, which is valid because progress outlives
        // the CheckCatalog call within this iteration.
        check.progress = [&progress](size_t done, size_t total) { progress.Show(done, total); };
        CheckReport report;
        try {
            report = CheckCatalog(catalog, loaded, check);
        } catch (const std::invalid_argument& e) {
            throw UsageError(e.what());
        }
        // The progress line is cleared before any report text is printed, so the two do not mix.
        progress.Clear();
        // Page probing runs only for a catalog that loaded, using the opening view's name, or an
        // empty name when there is no opening view.
        if (loaded)
            ProbeSample(AbsolutePath(path),
                        catalog.OpeningView() ? catalog.OpeningView()->Name() : "", tempDir.Path(),
                        report);
        for (const CheckProblem& problem : report.problems)
            errors = errors || !problem.warning;
        if (options.json)
            PrintJson(path, report);
        else
            PrintHuman(path, report);
        // Flushing makes each catalog's report appear before the next catalog starts loading.
        std::cout.flush();
    }
    return errors ? 1 : 0;
}

} // namespace

// The options live in a shared pointer: the parser writes into them while parsing, and the
// returned run lambda keeps them alive after AddCheck returns.
Command AddCheck(CLI::App& tool) {
    auto options = std::make_shared<CheckCommandOptions>();
    CLI::App* line = tool.add_subcommand("check", "Find what is broken in catalogs");
    line->add_option("CATALOG", options->catalogs, "Catalog files (.tbe)")
        ->required()
        ->type_name("FILE");
    // take_all keeps the values from every --view given, not only the last.
    auto* view = line->add_option("--view", options->views,
                                  "Check this view's pages (may be given more than once)")
                     ->type_name("NAME")
                     ->take_all();
    // Giving --all-views together with --view is refused by the parser.
    line->add_flag("--all-views", options->allViews, "Check the pages of every view")
        ->excludes(view);
    line->add_flag("--json", options->json, "Print one JSON object a line per problem");
    line->add_option("--jobs", options->jobs, "Threads that render pages (0: one a core)")
        ->type_name("N");
    line->add_option("--pages", options->pages,
                     "Also show N pages, spread over the outline, in the viewer's browser "
                     "engine offscreen, and report their script errors and refused requests "
                     "(needs the viewer)")
        ->type_name("N");
    line->footer(CommandFooter(
        "Loads each catalog and reports object by object (the root and every element with an "
        "OBJECTID): load messages, fragments left unmerged, object ids that are no number or "
        "used twice, outline entries that fail or lead nowhere, search schema entries that do "
        "not compile or select nothing; and, in each page of the views checked (by default "
        "those the View menu shows), stylesheets that fail, objects no level renders, "
        "TBX:// links whose target selects nothing (or several objects: a warning), views, "
        "catalogs and side-data files that are not there, malformed links, and href/src "
        "addresses of files that are neither in the catalog nor beside it. The summary by "
        "kind comes first, then every problem; --json prints {catalog, kind, severity, "
        "object, view, text} a line. On a terminal a progress line is shown on standard "
        "error.",
        "no errors were found (warnings may have been)", "errors were found"));
    return {line, [options] { return RunCheck(*options); }};
}

} // namespace zv::cli
