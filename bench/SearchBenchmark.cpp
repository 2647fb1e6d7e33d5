// Times a "Contains" search over a generated 200,000-object catalog against libxml2 alone
// evaluating the same candidate XPath and reading every candidate's text in the same run:
// what the search adds on top of the unavoidable document walk.
#include "catalog/CExplorerPricelist.h"
#include "catalog/ContainerWriter.h"
#include "group/CExplorerPricelists.h"
#include "platform/Files.h"
#include "platform/PrivateTempDir.h"
#include "search/SearchQuery.h"

#include <libxml/xpath.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The catalog is 200 groups of 1000 articles. Main derives the expected hit count from this
// product divided by 100, so the check stays exact only while the product is a multiple of 100.
constexpr int kGroups = 200;
constexpr int kArticlesPerGroup = 1000;

// Stored as container entry 2. It matches any element and emits one CATALOG node that carries that
// element's OBJECTID and its NAME as the label.
const char* const kRootTree =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:template match=\"*\"><T><CATALOG OBJECTID=\"{@OBJECTID}\" LABEL=\"{NAME}\" "
    "CHILD=\"1\"/></T></xsl:template></xsl:stylesheet>";

// The single query entry is labelled "Name", and main selects it with SelectAttribute("Name"), so
// the two strings must stay equal. The "Group" column reads ../NAME, the enclosing group's name.
const char* const kSearch =
    "<SEARCH><QUERY><ENTRY LABEL=\"Name\" NODE=\"ARTICLE/NAME\" PATH=\"..\"/></QUERY>"
    "<DISPLAY><COLUMN LABEL=\"Article no.\" NODE=\"IDENTIFIER\" PARAM=\"found\"/>"
    "<COLUMN LABEL=\"Name\" NODE=\"NAME\"/><COLUMN LABEL=\"Price\" NODE=\"PRICE\"/>"
    "<COLUMN LABEL=\"Group\" NODE=\"../NAME\"/></DISPLAY></SEARCH>";

// One article in a hundred is a flange nut; the search looks for those.
std::string Article(int id) {
    char buffer[512];
    // Ids run consecutively from 1000, so 1000, 1100, 1200 and so on are wanted: exactly one in
    // each hundred.
    const bool wanted = id % 100 == 0;
    // Example: id 1000 gives NAME "Hexagon Flange nut M3 x 20", IDENTIFIER DIN912-00001000 and
    // PRICE 30.00. The expected count in main relies on "Contains" matching "flange" against
    // "Flange".
    std::snprintf(buffer, sizeof buffer,
                  "<ARTICLE OBJECTID=\"%d\"><NAME>%s M%d x %d</NAME>"
                  "<IDENTIFIER>DIN912-%08d</IDENTIFIER><PRICE>%d.%02d</PRICE></ARTICLE>",
                  id, wanted ? "Hexagon Flange nut" : "Socket head cap screw", 3 + id % 20,
                  10 + id % 90, id, id % 97, id % 100);
    return buffer;
}

// Returns the object count.
int WriteCatalog(const std::string& path) {
    // The root CATALOG is itself an object, which is why the count starts at 1.
    std::string data = "<CATALOG OBJECTID=\"0\"><NAME>Benchmark</NAME>";
    int objects = 1;
    // Article ids start at 1000 so they never collide with the root (0) or the group ids 1 to 200.
    int nextId = 1000;
    for (int g = 1; g <= kGroups; ++g) {
        data += "<GROUP OBJECTID=\"" + std::to_string(g) + "\"><NAME>Group " + std::to_string(g) +
                "</NAME>";
        for (int a = 0; a < kArticlesPerGroup; ++a)
            data += Article(nextId++);
        data += "</GROUP>";
        // Each group adds itself and its articles, giving 1 + 200 × 1001 = 200,201 objects in
        // total.
        objects += 1 + kArticlesPerGroup;
    }
    data += "</CATALOG>";
    // DATA declares entry 1 as the compressed catalog, and TOC lists the stylesheet as entry 2.
    // The ids 1 and 2 in the Build call below must match these ID attributes.
    std::string control = "<DATAFILE><DATA><CATALOG OBJECTID=\"0\" ID=\"1\" COMPRESSED=\"1\"/>"
                          "</DATA><TOC><XSL ID=\"2\" ROOT=\"1\"/></TOC>" +
                          std::string(kSearch) + "</DATAFILE>";
    zv::WriteNewFile(
        path, zv::ContainerWriter::Build(control, false, {{1, data, true}, {2, kRootTree, false}}));
    return objects;
}

// Discards inserted rows and tree updates, so the timing covers the search alone. Errors and
// diagnostics still reach stderr, so a failing search is visible.
class NoScreen : public zv::FindHost {
  public:
    void ShowError(const std::string& text) override {
        std::fprintf(stderr, "search error: %s\n", text.c_str());
    }
    void Diagnostic(const std::string& text) override { ShowError(text); }
    void RowInserted(size_t, const zv::SearchRow&) override {}
    void SyncTreeDom(zv::CExplorerPricelist&, xmlNodePtr, const std::string&) override {}
};

double Milliseconds(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Takes a copy so the caller's order is kept. It needs at least one value. With 7 values it
// returns index 3; with an even count it returns the upper of the two middle values.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main() {
    zv::PrivateTempDir dir;
    const std::string path = dir.Path() + "/search.tbe";
    const int objects = WriteCatalog(path);

    zv::CExplorerPricelists catalogs;
    auto loaded = std::make_unique<zv::CExplorerPricelist>();
    if (!loaded->Load(path, dir.Path())) {
        std::fprintf(stderr, "the catalog did not load: %s\n", loaded->LoadError().c_str());
        return 1;
    }
    // The handle must be read before the move empties `loaded`. The document stays owned by the
    // catalog inside `catalogs`, which lives until main returns.
    const xmlDocPtr doc = loaded->DataFile().Handle();
    catalogs.Add(std::move(loaded));

    NoScreen screen;
    zv::SearchWindow find(catalogs, screen);
    find.Load();
    find.SelectAttribute("Name");
    find.SelectComparison("Contains");
    find.SetSearchText("flange");

    constexpr int kRuns = 7;
    std::vector<double> searches;
    std::vector<double> baselines;
    int32_t found = 0;
    size_t candidates = 0;
    size_t textBytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        // The search and the baseline alternate within every run, so both see similar cache and
        // system state.
        searches.push_back(Milliseconds([&] { found = find.cmdSearch_Click(); }));
        baselines.push_back(Milliseconds([&] {
            xmlXPathContextPtr context = xmlXPathNewContext(doc);
            // Mirrors the query entry's NODE ARTICLE/NAME over the whole document. A null result
            // or node set yields zero candidates.
            xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST "//ARTICLE/NAME", context);
            candidates = result && result->nodesetval ? result->nodesetval->nodeNr : 0;
            textBytes = 0;
            for (size_t i = 0; i < candidates; ++i) {
                // Each copied text is measured and freed at once, so every candidate's content is
                // really read.
                xmlChar* text = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
                textBytes += static_cast<size_t>(xmlStrlen(text));
                xmlFree(text);
            }
            xmlXPathFreeObject(result);
            xmlXPathFreeContext(context);
        }));
    }
    const double search = Median(searches);
    const double baseline = Median(baselines);
    std::printf("catalog: %d objects, %zu candidates (%zu bytes of text), %d rows found\n", objects,
                candidates, textBytes, found);
    std::printf("search \"Contains\" (median of %d):        %.1f ms\n", kRuns, search);
    std::printf("libxml2 XPath + candidate text (median): %.1f ms\n", baseline);
    std::printf("ratio %.2f (target at most 2)\n", search / baseline);
    // Every hundredth article is wanted; anything else means the figures measure nothing.
    if (found != kGroups * kArticlesPerGroup / 100) {
        std::fprintf(stderr, "expected %d rows\n", kGroups * kArticlesPerGroup / 100);
        return 1;
    }
    return 0;
}
