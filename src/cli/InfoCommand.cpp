// zavizedu-cli info: load catalogs and describe what each load produced.
#include "catalog/CExplorerPricelist.h"
#include "cli/Commands.h"
#include "cli/FileDigest.h"
#include "cli/Json.h"
#include "platform/PrivateTempDir.h"
#include "platform/Text.h"

#include <iostream>
#include <memory>

namespace zv::cli {
namespace {

// An unreadable file sets both size and sha256 to JSON null rather than leaving the keys out.
void AddDigest(Json& object, const std::optional<FileDigest>& digest) {
    object["size"] = digest ? Json(digest->size) : Json(nullptr);
    object["sha256"] = digest ? Json(digest->sha256) : Json(nullptr);
}

// Lists the views in the order that Views() iterates them; stylesheets holds a count, not the
// sheets themselves.
Json ViewsJson(const CExplorerPricelist& catalog) {
    Json views = Json::array();
    for (const auto& [name, view] : catalog.Views()) {
        views.push_back({{"name", view.Name()},
                         {"display", view.Display()},
                         {"default", view.DefaultDisplay()},
                         {"user", view.UserData()},
                         {"stylesheets", view.StyleSheets().size()}});
    }
    return views;
}

std::string OpeningViewName(const CExplorerPricelist& catalog) {
    const CView* view = catalog.OpeningView();
    return view == nullptr ? "" : view->Name();
}

// A support with no full path gets a null file, size and sha256 without any read being attempted;
// otherwise its file is hashed.
Json SupportsJson(const CExplorerPricelist& catalog) {
    Json supports = Json::array();
    for (const auto& [key, support] : catalog.Supports()) {
        Json object = {{"key", support.Key()},
                       {"type", support.TypeName()},
                       {"hasStylesheet", support.XSL() != nullptr}};
        if (support.FullPath().empty()) {
            object["file"] = nullptr;
            AddDigest(object, std::nullopt);
        } else {
            object["file"] = support.FullPath();
            AddDigest(object, DigestOf(support.FullPath()));
        }
        supports.push_back(std::move(object));
    }
    return supports;
}

// Each tree image name is resolved with SupportFilePath and hashed; a missing file gets null size
// and sha256.
Json TreeImagesJson(const CExplorerPricelist& catalog) {
    Json images = Json::array();
    for (const std::string& name : catalog.TreeImages()) {
        Json object = {{"name", name}};
        AddDigest(object, DigestOf(catalog.SupportFilePath(name)));
        images.push_back(std::move(object));
    }
    return images;
}

// An empty data file counts as 0. Otherwise the XPath count of all elements that carry OBJECTID,
// which comes back as a number, is truncated to an integer.
long long ObjectCount(const CExplorerPricelist& catalog) {
    if (catalog.DataFile().Empty())
        return 0;
    return static_cast<long long>(catalog.DataFile().EvaluateNumber("count(//*[@OBJECTID])"));
}

// No error text gives an empty JSON array; otherwise the text is split at each CR LF pair into one
// entry per message.
std::vector<std::string> ErrorList(const std::string& errorText) {
    if (errorText.empty())
        return {};
    return SplitText(errorText, "\r\n");
}

struct InfoOptions {
    std::vector<std::string> catalogs;
    std::optional<std::string> globals;
};

// Every catalog is described even after a failure. The status becomes 1 if any load fails and is
// never reset.
int RunInfo(const InfoOptions& options) {
    PrivateTempDir tempDir;
    // Kept until the end, as a viewer keeps them open; each removes its directory when it goes.
    std::vector<std::unique_ptr<CExplorerPricelist>> catalogs;
    int status = 0;
    for (const std::string& path : options.catalogs) {
        auto catalog = std::make_unique<CExplorerPricelist>();
        // Every catalog shares the parent temporary folder, and they are loaded in command-line
        // order.
        bool loaded = catalog->Load(path, tempDir.Path());
        if (!loaded)
            status = 1;
        // Globals are applied even to a catalog that failed to load, so its JSON shows the result.
        if (options.globals)
            catalog->UpdateGlobals(*options.globals);
        // Ordered JSON keeps the keys in this written order in the output.
        const Json description = {
            {"loaded", loaded},
            {"errors", ErrorList(catalog->LoadError())},
            {"key", catalog->Key()},
            {"path", catalog->Path()},
            {"supportDir", catalog->SupportDir()},
            {"views", ViewsJson(*catalog)},
            {"currentView", OpeningViewName(*catalog)},
            {"supports", SupportsJson(*catalog)},
            {"treeImages", TreeImagesJson(*catalog)},
            {"searchable", catalog->Searchable()},
            {"helpFile", catalog->HelpFile()},
            {"helpLabel", catalog->HelpLabel()},
            {"openFilter", catalog->OpenFilter()},
            {"saveFilter", catalog->SaveFilter()},
            {"globals", catalog->Globals()},
            {"fragments", catalog->Fragments().size()},
            {"objects", ObjectCount(*catalog)},
        };
        // endl flushes each line as soon as its catalog has been described.
        std::cout << JsonText(description) << std::endl;
        // The catalog is kept here rather than destroyed, so its support directory stays until
        // RunInfo returns.
        catalogs.push_back(std::move(catalog));
    }
    return status;
}

} // namespace

Command AddInfo(CLI::App& tool) {
    auto options = std::make_shared<InfoOptions>();
    CLI::App* line =
        tool.add_subcommand("info", "Load catalogs and print one JSON line describing each");
    line->add_option("CATALOG", options->catalogs, "Catalog files (.tbe), in load order")
        ->required()
        ->type_name("FILE");
    AddOptional(*line, "--globals", options->globals,
                "Handed to each catalog's global parameters after loading");
    line->footer(CommandFooter(
        "Loads the catalogs one after another in one process, as one run of the viewer would "
        "(each gets the next load tag and its own support directory), and prints one JSON "
        "object a line per catalog: load result, errors, key, path, support directory, views, "
        "supports with sizes and SHA-256, tree images, search, help, filters, globals, "
        "fragment and object counts. The support directories are removed before the tool "
        "exits.",
        "every catalog loaded", "a catalog failed to load (its JSON is printed all the same)"));
    return {line, [options] { return RunInfo(*options); }};
}

} // namespace zv::cli
