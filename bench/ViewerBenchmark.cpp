// Drives a headless viewer session over generated catalogs and times what a user waits for:
// clicking an article four levels deep (its page written) and expanding a node with 5,000
// children. A 200,000-object catalog is compared with a 2,000-object one of the same shape,
// so that the click can be seen not to grow with the catalog.
#include "catalog/ContainerWriter.h"
#include "cli/ScriptSession.h"
#include "platform/Files.h"
#include "platform/PrivateTempDir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Sizes of the generated tree, outermost first: each section holds groupsPerSection groups, each
// group holds familiesPerGroup families, and each family holds articlesPerFamily articles.
struct Shape {
    int sections;
    int groupsPerSection;
    int familiesPerGroup;
    int articlesPerFamily;
    int bigFamily; // articles of one extra family in the first group; 0 for none
};

// Root outline stylesheet (block 2, marked ROOT in the TOC): whatever element it gets, it yields
// one CATALOG entry labelled with that element's NAME and flagged as having children.
const char* const kRootTree =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:template match=\"*\"><T><CATALOG OBJECTID=\"{@OBJECTID}\" LABEL=\"{NAME}\" "
    "CHILD=\"1\"/></T></xsl:template></xsl:stylesheet>";

// Children stylesheet (block 3): one entry per child element that has an OBJECTID, with CHILD set
// to 1 only when that child has such children of its own. A family with articles gets 1 and an
// article gets 0.
const char* const kChildTree =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:template match=\"*\"><T><xsl:for-each select=\"*[@OBJECTID]\"><xsl:copy>"
    "<xsl:attribute name=\"OBJECTID\"><xsl:value-of select=\"@OBJECTID\"/></xsl:attribute>"
    "<xsl:attribute name=\"LABEL\"><xsl:value-of select=\"NAME\"/></xsl:attribute>"
    "<xsl:attribute name=\"CHILD\"><xsl:value-of select=\"number(boolean(*[@OBJECTID]))\"/>"
    "</xsl:attribute></xsl:copy></xsl:for-each></T></xsl:template></xsl:stylesheet>";

// Default view stylesheet (block 4): an ARTICLE becomes a page with its name, order number and
// price, linking style.css (block 5). Any other element gets only its name as a heading.
const char* const kView =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"html\"/><xsl:param name=\"queryId\"/>"
    "<xsl:template match=\"ARTICLE\"><html><head><link rel=\"stylesheet\" href=\"style.css\"/>"
    "</head><body><h1><xsl:value-of select=\"NAME\"/></h1><table><tr><td>Order number</td><td>"
    "<xsl:value-of select=\"IDENTIFIER\"/></td></tr><tr><td>Price</td><td>"
    "<xsl:value-of select=\"PRICE\"/></td></tr></table></body></html></xsl:template>"
    "<xsl:template match=\"*\"><html><body><h1><xsl:value-of select=\"NAME\"/></h1></body>"
    "</html></xsl:template></xsl:stylesheet>";

// Derives every text from the id so each article differs. For id 10000000 this gives M3 x 20,
// DIN912-10000000 and price 76.00.
std::string Article(int id) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer,
                  "<ARTICLE OBJECTID=\"%d\"><NAME>Socket head cap screw M%d x %d</NAME>"
                  "<IDENTIFIER>DIN912-%08d</IDENTIFIER><PRICE>%d.%02d</PRICE></ARTICLE>",
                  id, 3 + id % 20, 10 + id % 90, id, id % 97, id % 100);
    return buffer;
}

// Builds an element with an OBJECTID attribute, a NAME child first and then the body.
std::string Named(const char* tag, int id, const std::string& name, const std::string& body) {
    return "<" + std::string(tag) + " OBJECTID=\"" + std::to_string(id) + "\"><NAME>" + name +
           "</NAME>" + body + "</" + tag + ">";
}

// Writes the catalog: every group is a fragment of its own. Returns the object count.
int WriteCatalog(const std::string& path, const Shape& shape) {
    // Blocks 2 to 5 hold the outline stylesheets, the view and the style sheet, and block 1 (the
    // root) is pushed last. The flag is true exactly for the blocks the control marks COMPRESSED.
    std::vector<zv::ContainerWriter::Block> blocks = {
        {2, kRootTree, false}, {3, kChildTree, false}, {4, kView, false}, {5, "body{}", false}};
    // SPLIT on GROUP, with one FRAGMENT per group, lets the root carry empty GROUP elements whose
    // families live in blocks of their own.
    std::string control = "<DATAFILE><DATA><SPLIT TAGNAME=\"GROUP\"/>"
                          "<CATALOG OBJECTID=\"0\" ID=\"1\" COMPRESSED=\"1\"/>";
    std::string root = "<CATALOG OBJECTID=\"0\"><NAME>Benchmark</NAME>";
    // Ids stay disjoint: sections are 1..sections, groups are s*1000+g, families are groupId*100+f
    // (at most 1001020 for the large shape), and articles run from here upward.
    int nextId = 10000000; // above every section, group and family id
    int objects = 1;
    // Fragment blocks are numbered from 10, clear of the fixed blocks 1 to 5.
    int block = 10;
    for (int s = 1; s <= shape.sections; ++s) {
        std::string groups;
        for (int g = 1; g <= shape.groupsPerSection; ++g) {
            int groupId = s * 1000 + g;
            std::string families;
            int familyCount = shape.familiesPerGroup;
            // The bool raises the bound by one only in section 1, group 1 when bigFamily is set.
            // That extra family gets f = familiesPerGroup+1 and bigFamily articles, an id that
            // Measure rebuilds. Large shape: 1 + 2000*101 + 5001 + 100 + 10 = 207112 objects;
            // small shape: 1 + 20*101 + 4 + 2 = 2027.
            for (int f = 1; f <= familyCount + (s == 1 && g == 1 && shape.bigFamily > 0); ++f) {
                int articles = f > familyCount ? shape.bigFamily : shape.articlesPerFamily;
                std::string items;
                for (int a = 0; a < articles; ++a)
                    items += Article(nextId++);
                families +=
                    Named("FAMILY", groupId * 100 + f, "Family " + std::to_string(f), items);
                objects += 1 + articles;
            }
            // The group goes into its section with an empty body. Its families are wrapped in <F>
            // as a compressed block, and the FRAGMENT entry ties the group id to that block
            // number.
            groups += Named("GROUP", groupId, "Group " + std::to_string(groupId), "");
            blocks.push_back({block, "<F>" + families + "</F>", true});
            control += "<FRAGMENT OBJECTID=\"" + std::to_string(groupId) + "\" ID=\"" +
                       std::to_string(block++) + "\" COMPRESSED=\"1\"/>";
            ++objects;
        }
        root += Named("SECTION", s, "Section " + std::to_string(s), groups);
        ++objects;
    }
    root += "</CATALOG>";
    // The root block (id 1, named by the control's CATALOG element) can only be added once every
    // section has been appended.
    blocks.push_back({1, root, true});
    // The TOC names block 2 as the root stylesheet and block 3 for children. The single view,
    // default and displayed, uses block 4, and style.css resolves to block 5.
    control += "</DATA><TOC><XSL ID=\"2\" ROOT=\"1\"/><XSL ID=\"3\"/></TOC>"
               "<VIEWS><VIEW NAME=\"Page\" DISPLAY=\"1\" DEFAULT=\"1\"><XSL ID=\"4\"/></VIEW>"
               "</VIEWS><SUPPORT><FILE SRC=\"style.css\" ID=\"5\"/></SUPPORT></DATAFILE>";
    zv::WriteNewFile(path, zv::ContainerWriter::Build(control, false, blocks));
    return objects;
}

double Milliseconds(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Sorts a copy. For an even count it takes the upper middle value, e.g. index 200 of 400 clicks.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Both stay 0 when Measure gives up early; expand also stays 0 when the shape has no big family.
struct Figures {
    double click = 0;
    double expand = 0;
};

// Opens the catalog in a session and times clicks on two articles four levels down in turn
// (each click writes a page), then expansions of the large family if there is one.
Figures Measure(const std::string& path, const Shape& shape, const std::string& tempDir) {
    // Collects the session's event output, which is scanned afterwards for page writes.
    std::ostringstream events;
    zv::cli::ScriptSession session(events, tempDir);
    session.Run("open " + path);
    const std::string root = session.Window().Catalogs().Item(1).Key();
    // Targets the last section, last group and last family. Each level appends ':' + id + ':', so
    // for the large shape the family key is root + ':10::10010::1001020:'.
    const int section = shape.sections;
    const int group = section * 1000 + shape.groupsPerSection;
    const int family = group * 100 + shape.familiesPerGroup;
    const std::string sectionKey = root + ":" + std::to_string(section) + ":";
    const std::string groupKey = sectionKey + ":" + std::to_string(group) + ":";
    const std::string familyKey = groupKey + ":" + std::to_string(family) + ":";
    // Expands from the root down, each parent before its child, so that Find can then reach the
    // family and its articles.
    for (const std::string& key : {root, sectionKey, groupKey, familyKey})
        session.Run("expand " + key);
    zv::TreeNode* familyNode = session.Window().Tree().Find(familyKey);
    // Two children are needed because the clicks alternate between them.
    if (familyNode == nullptr || familyNode->ChildCount() < 2) {
        std::fprintf(stderr, "the family %s did not load\n", familyKey.c_str());
        return {};
    }
    const std::string first = familyNode->Child(0)->Key();
    const std::string second = familyNode->Child(1)->Key();

    Figures figures;
    std::vector<double> clicks;
    // Alternating two articles makes each click change the shown page; 400 clicks give 200 on each
    // article.
    for (int i = 0; i < 400; ++i) {
        const std::string& key = i % 2 == 0 ? first : second;
        clicks.push_back(Milliseconds([&] { session.Run("click " + key); }));
    }
    figures.click = Median(clicks);
    // Every click must have written its page, or the figure means nothing.
    size_t pages = 0;
    // Counts every write event in the collected output. Stepping past each match start keeps find
    // from matching the same place again.
    const std::string written = events.str();
    for (size_t at = 0; (at = written.find("\"event\":\"write\"", at)) != std::string::npos; ++at)
        ++pages;
    // A shortfall is only reported; the click figure is still printed.
    if (pages < clicks.size())
        std::fprintf(stderr, "only %zu of %zu clicks wrote a page\n", pages, clicks.size());

    if (shape.bigFamily > 0) {
        // The big family is family familiesPerGroup+1 of group 1001 in section 1, e.g. id 100121
        // for the large shape.
        const std::string firstGroup = root + ":1::1001:";
        const std::string big =
            firstGroup + ":" + std::to_string(1001 * 100 + shape.familiesPerGroup + 1) + ":";
        // Section 1 and group 1001 are opened untimed, so only the big family's expansion is
        // measured.
        session.Run("expand " + root + ":1:");
        session.Run("expand " + firstGroup);
        std::vector<double> expansions;
        // Collapsing and reopening the group between rounds discards the big family's children, so
        // each of the 15 timed expansions loads all of them again.
        for (int i = 0; i < 15; ++i) {
            expansions.push_back(Milliseconds([&] { session.Run("expand " + big); }));
            session.Run("collapse " + firstGroup); // discards the big family's children
            session.Run("expand " + firstGroup);
        }
        // A final untimed expansion lets the child count be checked against bigFamily; a mismatch
        // is only reported.
        zv::TreeNode* bigNode = session.Window().Tree().Find(big);
        session.Run("expand " + big);
        if (bigNode == nullptr || bigNode->ChildCount() != static_cast<size_t>(shape.bigFamily))
            std::fprintf(stderr, "the large family did not load its %d children\n",
                         shape.bigFamily);
        figures.expand = Median(expansions);
    }
    return figures;
}

} // namespace

int main() {
    zv::PrivateTempDir dir;
    // Both shapes keep 100 articles per family and the same four levels. Only the counts of
    // sections, groups and families, and the big family, differ.
    const Shape large{10, 10, 20, 100, 5000};
    const Shape small{2, 2, 5, 100, 0};
    std::string largePath = dir.Path() + "/large.tbe";
    std::string smallPath = dir.Path() + "/small.tbe";
    int largeObjects = WriteCatalog(largePath, large);
    int smallObjects = WriteCatalog(smallPath, small);

    // Each catalog opens in a separate session, and both sessions use the same temporary folder.
    Figures big = Measure(largePath, large, dir.Path());
    Figures little = Measure(smallPath, small, dir.Path());
    std::printf("click on an article four levels down, page written (median of 400):\n");
    std::printf("  %d objects: %.2f ms   (target at most 20 ms)\n", largeObjects, big.click);
    // The ratio of the large catalog's click time to the small one's shows whether the click grows
    // with the catalog.
    std::printf("  %d objects: %.2f ms   ratio %.2f (target at most 2)\n", smallObjects,
                little.click, big.click / little.click);
    std::printf("expand a node with %d children on the %d-object catalog (median of 15): "
                "%.1f ms   (target at most 100 ms)\n",
                large.bigFamily, largeObjects, big.expand);
    return 0;
}
