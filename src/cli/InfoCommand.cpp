// zavizedu-cli info: load catalogs and describe what each load produced.
#include "catalog/CExplorerPricelist.h"
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/FileDigest.h"
#include "cli/Json.h"
#include "platform/PrivateTempDir.h"
#include "platform/Text.h"

#include <iostream>
#include <memory>

namespace zv::cli {
namespace {

void AddDigest(JsonObject& object, const std::optional<FileDigest>& digest) {
    if (digest) {
        object.Add("size", static_cast<long long>(digest->size)).Add("sha256", digest->sha256);
    } else {
        object.AddNull("size").AddNull("sha256");
    }
}

std::string ViewsJson(const CExplorerPricelist& catalog) {
    std::vector<std::string> views;
    for (const auto& [name, view] : catalog.Views()) {
        views.push_back(JsonObject()
                            .Add("name", view.Name())
                            .Add("display", view.Display())
                            .Add("default", view.DefaultDisplay())
                            .Add("user", view.UserData())
                            .Add("stylesheets", static_cast<int>(view.StyleSheets().size()))
                            .Text());
    }
    return JsonArray(views);
}

// The view that opening the catalog makes current: the first one marked default.
std::string OpeningView(const CExplorerPricelist& catalog) {
    for (const auto& [name, view] : catalog.Views()) {
        if (view.DefaultDisplay())
            return view.Name();
    }
    return {};
}

std::string SupportsJson(const CExplorerPricelist& catalog) {
    std::vector<std::string> supports;
    for (const auto& [key, support] : catalog.Supports()) {
        JsonObject object;
        object.Add("key", support.Key())
            .Add("type", support.TypeName())
            .Add("hasStylesheet", support.XSL() != nullptr);
        if (support.FullPath().empty()) {
            object.AddNull("file");
            AddDigest(object, std::nullopt);
        } else {
            object.Add("file", support.FullPath());
            AddDigest(object, DigestOf(support.FullPath()));
        }
        supports.push_back(object.Text());
    }
    return JsonArray(supports);
}

std::string TreeImagesJson(const CExplorerPricelist& catalog) {
    std::vector<std::string> images;
    for (const std::string& name : catalog.TreeImages()) {
        JsonObject object;
        object.Add("name", name);
        AddDigest(object, DigestOf(catalog.SupportFilePath(name)));
        images.push_back(object.Text());
    }
    return JsonArray(images);
}

long long ObjectCount(const CExplorerPricelist& catalog) {
    if (catalog.DataFile().Empty())
        return 0;
    return static_cast<long long>(catalog.DataFile().EvaluateNumber("count(//*[@OBJECTID])"));
}

std::vector<std::string> ErrorList(const std::string& errorText) {
    if (errorText.empty())
        return {};
    return SplitText(errorText, "\r\n");
}

} // namespace

int RunInfo(const std::vector<std::string>& args) {
    Arguments arguments(args, {"--globals"}, {});
    if (arguments.Positional().empty())
        throw UsageError("info needs at least one catalog");
    std::optional<std::string> globals = arguments.Value("--globals");

    PrivateTempDir tempDir;
    // Kept until the end, as a viewer keeps them open; each removes its directory when it goes.
    std::vector<std::unique_ptr<CExplorerPricelist>> catalogs;
    int status = 0;
    for (const std::string& path : arguments.Positional()) {
        auto catalog = std::make_unique<CExplorerPricelist>();
        bool loaded = catalog->Load(path, tempDir.Path());
        if (!loaded)
            status = 1;
        if (globals)
            catalog->UpdateGlobals(*globals);
        std::cout << JsonObject()
                         .Add("loaded", loaded)
                         .Add("errors", ErrorList(catalog->LoadError()))
                         .Add("key", catalog->Key())
                         .Add("path", catalog->Path())
                         .Add("supportDir", catalog->SupportDir())
                         .AddRaw("views", ViewsJson(*catalog))
                         .Add("currentView", OpeningView(*catalog))
                         .AddRaw("supports", SupportsJson(*catalog))
                         .AddRaw("treeImages", TreeImagesJson(*catalog))
                         .Add("searchable", catalog->Searchable())
                         .Add("helpFile", catalog->HelpFile())
                         .Add("helpLabel", catalog->HelpLabel())
                         .Add("openFilter", catalog->OpenFilter())
                         .Add("saveFilter", catalog->SaveFilter())
                         .Add("globals", catalog->Globals())
                         .Add("fragments", static_cast<int>(catalog->Fragments().size()))
                         .Add("objects", ObjectCount(*catalog))
                         .Text()
                  << std::endl;
        catalogs.push_back(std::move(catalog));
    }
    return status;
}

} // namespace zv::cli
