// zavizedu-cli export: a catalog as a static web site.
#include "catalog/CExplorerPricelist.h"
#include "cli/Commands.h"
#include "cli/Progress.h"
#include "group/PathNames.h"
#include "platform/PrivateTempDir.h"
#include "publish/SiteExport.h"
#include "publish/SiteFiles.h"

#include <iostream>
#include <memory>
#include <stdexcept>

namespace zv::cli {
namespace {

// paths holds one positional list that RunExport splits: the last entry is the output folder and
// all entries before it are catalogs.
struct ExportCommandOptions {
    std::vector<std::string> paths; // the catalogs, then the folder
    std::vector<std::string> views;
    bool allViews = false;
    bool force = false;
    unsigned jobs = 0;
};

int RunExport(const ExportCommandOptions& options) {
    // Fewer than two paths would leave no catalog before the folder.
    if (options.paths.size() < 2)
        throw UsageError("export needs at least one catalog and the folder to write");
    const std::string folder = options.paths.back();
    PrivateTempDir tempDir;
    // catalogs owns the loaded catalogs while loaded holds plain pointers to them for ExportSite,
    // so catalogs must outlive the ExportSite call.
    std::vector<std::unique_ptr<CExplorerPricelist>> catalogs;
    std::vector<const CExplorerPricelist*> loaded;
    // Loads every path except the last one.
    for (size_t at = 0; at + 1 < options.paths.size(); ++at) {
        auto catalog = std::make_unique<CExplorerPricelist>();
        catalog->SetLoadWorkers(options.jobs);
        // Pages name files beside the catalog by its folder, which must be a whole path.
        if (!catalog->Load(AbsolutePath(options.paths[at]), tempDir.Path())) {
            std::cerr << "zavizedu-cli: " << options.paths[at] << ": " << catalog->LoadError()
                      << '\n';
            // The first catalog that fails to load ends the run with status 1, before the output
            // folder is touched.
            return 1;
        }
        loaded.push_back(catalog.get());
        catalogs.push_back(std::move(catalog));
    }
    // The folder is prepared only after every catalog has loaded; with force it is written into
    // even when it is not empty.
    PrepareOutputFolder(folder, options.force);
    Progress progress("exporting", "pages");
    ExportOptions exportOptions;
    exportOptions.views = options.views;
    exportOptions.allViews = options.allViews;
    exportOptions.jobs = options.jobs;
    // The callback refers to progress, which lives until RunExport returns, after ExportSite has
    // finished.
    exportOptions.progress = [&progress](size_t done, size_t total) { progress.Show(done, total); };
    ExportReport report;
    try {
        report = ExportSite(loaded, folder, exportOptions);
    } catch (const std::invalid_argument& e) {
        // Rethrown as a UsageError so it exits with status 2, like a refused command line.
        throw UsageError(e.what());
    }
    // The progress line is cleared before the summary line is written.
    progress.Clear();
    std::cout << "wrote " << report.pages << " pages to " << folder;
    // Pages whose view could not show the object are only mentioned; the run still ends with
    // status 0.
    if (report.failedPages > 0)
        std::cout << " (" << report.failedPages
                  << " say that their view could not show the object; run check for why)";
    std::cout << "\n";
    return 0;
}

} // namespace

Command AddExport(CLI::App& tool) {
    auto options = std::make_shared<ExportCommandOptions>();
    CLI::App* line = tool.add_subcommand("export", "Write catalogs as a static web site");
    // A single positional takes at least two values, with no upper limit, so the parser itself
    // requires one catalog and a folder.
    line->add_option("CATALOG... OUT_DIR", options->paths,
                     "Catalog files (.tbe), then the folder to write the site into")
        ->required()
        ->expected(2, -1)
        ->type_name("PATH");
    auto* view =
        line->add_option("--view", options->views, "Export this view (may be given more than once)")
            ->type_name("NAME")
            ->take_all();
    // --all-views cannot be combined with --view.
    line->add_flag("--all-views", options->allViews, "Export every view")->excludes(view);
    line->add_flag("--force", options->force, "Write into OUT_DIR even when it is not empty");
    line->add_option("--jobs", options->jobs, "Threads that render pages (0: one a core)")
        ->type_name("N");
    line->footer(CommandFooter(
        "Writes a site that any web server, or a browser from the disk, shows without this "
        "program: OUT_DIR/index.html, and for each catalog a folder with one page per object "
        "and view (rendered as the viewer renders it, with the path from the root and the "
        "object's children on top), choice pages for links that match several objects, the "
        "support files and the files beside the catalog that pages use, and search.html over "
        "the search schema. TBX:// links lead to pages, views, sibling catalogs exported in "
        "the same run, or the browser's print; links that need the viewer (tree, user data, "
        "side data, global parameters) are inert, with a note. By default the view that "
        "opening the catalog shows is exported. OUT_DIR is created; one that holds anything "
        "needs --force. The same input gives the same bytes.",
        "the site was written", "a catalog failed to load"));
    return {line, [options] { return RunExport(*options); }};
}

} // namespace zv::cli
