/*
 * Checks a loaded catalog and gathers what is wrong with it into a CheckReport. CheckCatalog first
 * copies the load's messages and stops there if the catalog did not load. Otherwise it reports
 * unmerged fragments and bad or shared object ids, keeps BuildOutline's problems, checks the
 * search schema and picks a sample of pages spread over the outline. It then renders every
 * object's page in every chosen view through CheckPage on worker threads, each worker with its own
 * stylesheets and AddressResolver. The results are appended in object order, so the report does
 * not depend on thread timing.
 */
#include "publish/CatalogCheck.h"

#include "catalog/CExplorerPricelist.h"
#include "catalog/KeyedCollection.h"
#include "platform/Text.h"
#include "publish/CatalogObjects.h"
#include "publish/ObjectWork.h"
#include "publish/Outline.h"
#include "publish/PageAddresses.h"
#include "publish/ThreadStylesheets.h"
#include "view/HtmlPage.h"
#include "view/ObjectRendering.h"
#include "view/Parameters.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace zv {
namespace {

std::string ObjectIdOf(const CatalogObjects& objects, std::optional<size_t> index) {
    return index ? objects[*index].id : "";
}

void CheckSearchSchema(const CExplorerPricelist& catalog, std::vector<CheckProblem>& problems) {
    const XmlDocument& schema = catalog.SearchXML();
    // Without a search schema or a data document there is nothing to check against, so no search
    // problem is reported at all.
    if (schema.Empty() || catalog.DataFile().Empty())
        return;
    auto report = [&](const std::string& text) {
        problems.push_back({"search", false, "", "", text});
    };
    // Each query entry's NODE is run on the data with the global parameters applied. Its PATH and
    // SRC are tried only once NODE selects something, because they are evaluated from the first
    // selected node.
    std::vector<xmlNodePtr> entries = schema.SelectNodes("/SEARCH/QUERY/*");
    for (xmlNodePtr entry : entries) {
        const std::string label = AttributeText(entry, "LABEL");
        const std::string node = "//" + catalog.ApplyGlobalParams(AttributeText(entry, "NODE"));
        std::vector<xmlNodePtr> candidates;
        try {
            candidates = catalog.Query(node);
        } catch (const std::exception& e) {
            report("the search entry \"" + label + "\": its NODE " + node +
                   " is not an XPath the viewer can use: " + e.what());
            continue;
        }
        if (candidates.empty()) {
            report("the search entry \"" + label + "\": its NODE " + node + " selects nothing");
            continue;
        }
        for (const char* relative : {"PATH", "SRC"}) {
            std::optional<std::string> path = GetAttribute(entry, relative);
            if (!path || path->empty())
                continue;
            try {
                // Only an XPath that fails is reported; a PATH or SRC that selects nothing from
                // the first candidate passes.
                catalog.DataFile().SelectNodes(*path, candidates.front());
            } catch (const std::exception& e) {
                report("the search entry \"" + label + "\": its " + relative + " " + *path +
                       " is not an XPath the viewer can use: " + e.what());
            }
        }
    }
    // Result columns are evaluated from the document element, and again only an XPath error is
    // reported, not an empty result.
    for (xmlNodePtr column : schema.SelectNodes("/SEARCH/DISPLAY/*")) {
        const std::string path = AttributeText(column, "NODE");
        try {
            catalog.DataFile().SelectNodes(path, catalog.DocumentElement());
        } catch (const std::exception& e) {
            report("the result column \"" + AttributeText(column, "LABEL") + "\": its NODE " +
                   path + " is not an XPath the viewer can use: " + e.what());
        }
    }
}

// The problems of one object's page in one view.
// `params` are what every page of the catalog is rendered with.
void CheckPage(const XsltParams& params, const CatalogObjects& objects, size_t object,
               const CView& view, const std::vector<std::shared_ptr<XslTemplate>>& stylesheets,
               AddressResolver& addresses, std::vector<CheckProblem>& found) {
    const std::string& id = objects[object].id;
    auto report = [&](const std::string& kind, bool warning, const std::string& text) {
        found.push_back({kind, warning, id, view.Name(), text});
    };
    // Reads the stylesheets refused are collected here and reported as warnings after the try, so
    // they are reported even when the rendering throws.
    std::vector<std::string> refused;
    ObjectRendering page;
    try {
        page = RenderObject(objects.Levels(object), stylesheets,
                            [&](xmlNodePtr element, const XslTemplate& stylesheet) {
                                return stylesheet.Transform(element, params, &refused);
                            });
    } catch (const std::exception& e) {
        report("stylesheet", false, e.what());
    }
    for (const std::string& read : refused)
        report("refused-read", true, read);
    // An empty page is reported only when renderedLevel is not 0; either way there are no
    // addresses to check.
    if (page.html.empty()) {
        if (page.renderedLevel != 0)
            report("empty-page", false, "no level of the object renders anything");
        return;
    }
    // A page an object above renders is checked with that object.
    if (page.renderedLevel != 0)
        return;
    HtmlPage html(page.html);
    // A page that repeats a bad link has it once in the report.
    std::set<std::string> reported;
    // Each address goes through this worker's resolver. The set holds kind and text joined by a
    // newline, so only a problem that repeats within this one page and view is merged.
    html.ForEachAddress([&](xmlNodePtr, const std::string&, const std::string& value) {
        for (const ResolvedAddress::Problem& problem : addresses.Resolve(value).problems) {
            if (reported.insert(problem.kind + "\n" + problem.text).second)
                report(problem.kind, problem.warning, problem.text);
        }
    });
}

} // namespace

// With names, the result follows their order and keeps repeats; otherwise it follows the order in
// which the catalog's Views collection iterates.
std::vector<const CView*> ViewsToUse(const CExplorerPricelist& catalog,
                                     const std::vector<std::string>& names, bool allViews) {
    std::vector<const CView*> views;
    if (!names.empty()) {
        for (const std::string& name : names) {
            const CView* view = catalog.Views().Find(name);
            if (view == nullptr)
                throw std::invalid_argument("the catalog " + catalog.Path() +
                                            " has no view named \"" + name + "\"");
            views.push_back(view);
        }
        return views;
    }
    for (const auto& [name, view] : catalog.Views()) {
        if (allViews || (view.Display() && !view.UserData()))
            views.push_back(&view);
    }
    return views;
}

CheckReport CheckCatalog(const CExplorerPricelist& catalog, bool loaded,
                         const CheckOptions& options) {
    CheckReport report;
    std::vector<CheckProblem>& problems = report.problems;
    if (!catalog.LoadError().empty()) {
        for (const std::string& message : SplitText(catalog.LoadError(), "\r\n"))
            problems.push_back({"load", false, "", "", message});
    }
    // A catalog that did not load gets at least one problem, and its report keeps 0 objects and no
    // views.
    if (!loaded) {
        if (problems.empty())
            problems.push_back({"load", false, "", "", "the catalog did not load"});
        return report;
    }
    // Each fragment the catalog still lists becomes a problem under its object's id.
    for (const CFragment& fragment : catalog.Fragments())
        problems.push_back({"fragment", false, std::to_string(fragment.ObjectId()), "",
                            "the fragment for object " + std::to_string(fragment.ObjectId()) +
                                " was not merged into the data document"});

    const CatalogObjects objects(catalog);
    for (xmlNodePtr element : objects.BadIds())
        problems.push_back({"object-id", false, AttributeText(element, "OBJECTID"), "",
                            "the OBJECTID of a " + NodeName(element) + " is not a number"});
    for (const auto& [id, indexes] : objects.DuplicateIds())
        problems.push_back({"duplicate-id", false, id, "",
                            std::to_string(indexes.size()) + " objects have the id " + id +
                                ": a link to it gives a pick list"});

    const std::vector<const CView*> views = ViewsToUse(catalog, options.views, options.allViews);
    report.objects = objects.Count();
    for (const CView* view : views)
        report.views.push_back(view->Name());
    const unsigned workers = WorkerCount(options.jobs);
    PrepareForThreads(catalog, views);
    const std::vector<ThreadStylesheets> sheets = StylesheetsForThreads(catalog, views, workers);

    const Outline outline = BuildOutline(catalog, objects, sheets, false);
    for (const Outline::Problem& problem : outline.problems)
        problems.push_back({"tree", false, ObjectIdOf(objects, problem.object), "", problem.text});
    CheckSearchSchema(catalog, problems);
    const size_t nodes = outline.nodes.size();
    // Picks are spread evenly over the nodes, which run root first and then level by level. With
    // 10 nodes and pages 3, the nodes taken are 0, 3 and 6. With pages 0 the loop never runs, so
    // nothing is divided by zero.
    const size_t picks = std::min(options.pages, nodes);
    for (size_t pick = 0; pick < picks; ++pick) {
        const size_t object = outline.nodes[pick * nodes / picks].object;
        // Key is the catalog key followed by one ":id:" part per level below the root, so cutting
        // the catalog key off leaves, for example, ":3::9:".
        report.pageSample.emplace_back(objects[object].id,
                                       objects.Key(object).substr(catalog.Key().size()));
    }

    // Resolve fills a cache of XPath targets, so each worker gets a resolver of its own instead of
    // sharing one across threads.
    std::vector<AddressResolver> resolvers;
    for (unsigned worker = 0; worker < workers; ++worker)
        resolvers.emplace_back(catalog, objects);
    const XsltParams params = StylesheetParams(catalog.Globals());
    // There is one vector per object. Each object is handled by a single worker, so no locking is
    // needed, and merging the vectors by index gives document order.
    std::vector<std::vector<CheckProblem>> perObject(objects.Count());
    const size_t total = objects.Count();
    // An empty progress function makes ForEachIndex run worker 0 on the calling thread. A given
    // function is wrapped so that it also receives the total.
    ForEachIndex(
        total, workers,
        [&](unsigned worker, size_t object) {
            for (size_t view = 0; view < views.size(); ++view)
                CheckPage(params, objects, object, *views[view], sheets[worker].View(view),
                          resolvers[worker], perObject[object]);
        },
        options.progress
            ? std::function<void(size_t)>([&](size_t done) { options.progress(done, total); })
            : std::function<void(size_t)>());
    for (std::vector<CheckProblem>& found : perObject) {
        for (CheckProblem& problem : found)
            problems.push_back(std::move(problem));
    }
    return report;
}

} // namespace zv
