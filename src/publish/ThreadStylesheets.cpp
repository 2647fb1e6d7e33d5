/*
 * Readies a catalog to be rendered on several threads at once. PrepareForThreads must run first,
 * on one thread: it builds the object index and lets every tree and view stylesheet prepare the
 * data document. StylesheetsForThreads then gives each worker its own ThreadStylesheets, holding
 * copies made by XslTemplate::Copy. The views keep the order they were passed in, so View(i)
 * belongs to views[i].
 */
#include "publish/ThreadStylesheets.h"

#include "catalog/CExplorerPricelist.h"

namespace zv {
namespace {

std::vector<std::shared_ptr<XslTemplate>>
Copies(const std::vector<std::shared_ptr<XslTemplate>>& sheets) {
    // The copies keep the order of the originals, and each entry must be non-null.
    std::vector<std::shared_ptr<XslTemplate>> copies;
    copies.reserve(sheets.size());
    for (const auto& sheet : sheets)
        copies.push_back(sheet->Copy());
    return copies;
}

void Prepare(const std::vector<std::shared_ptr<XslTemplate>>& sheets, xmlNodePtr input) {
    for (const auto& sheet : sheets) {
        // Only XsltError is caught; any other exception leaves the preparation.
        try {
            sheet->PrepareInput(input);
        } catch (const XsltError&) {
            // Reported by each run that uses it.
        }
    }
}

} // namespace

ThreadStylesheets::ThreadStylesheets(const CExplorerPricelist& catalog,
                                     const std::vector<const CView*>& views)
    : tree_(Copies(catalog.TreeXSLs())) {
    for (const CView* view : views)
        views_.push_back(Copies(view->StyleSheets()));
}

void PrepareForThreads(const CExplorerPricelist& catalog, const std::vector<const CView*>& views) {
    xmlNodePtr root = catalog.DocumentElement();
    // Without a document element there is nothing to prepare.
    if (root == nullptr)
        return;
    // The query result is discarded; the call is made only so that the index gets built.
    catalog.Query("//*[@OBJECTID=0]"); // builds the object index
    Prepare(catalog.TreeXSLs(), root);
    for (const CView* view : views)
        Prepare(view->StyleSheets(), root);
}

std::vector<ThreadStylesheets> StylesheetsForThreads(const CExplorerPricelist& catalog,
                                                     const std::vector<const CView*>& views,
                                                     unsigned workers) {
    std::vector<ThreadStylesheets> sets;
    sets.reserve(workers);
    for (unsigned worker = 0; worker < workers; ++worker)
        sets.emplace_back(catalog, views);
    return sets;
}

} // namespace zv
