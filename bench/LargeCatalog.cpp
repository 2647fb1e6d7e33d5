/*
 * Builds the large benchmark catalog as text. Article formats one article, and GenerateLargeData
 * collects kObjectsPerFragment of them per fragment into three forms of the same data: the
 * fragment texts, a root whose GROUPs each hold an empty PART, and a merged document where each
 * PART holds its articles. LargeDataControl and LargeDataBlocks both place the root in block 1 and
 * fragment f in block f + 10, so they must stay in step with each other and with kFragments.
 */
#include "LargeCatalog.h"

#include <cstdio>

namespace zv::bench {
namespace {

std::string Article(int id) {
    // Longer text would be cut short by snprintf rather than overflow. Article 1000 gives "M3 x
    // 20" and price "30.00", since 1000 % 97 is 30 and 1000 % 100 is 0.
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer,
                  "<ARTICLE OBJECTID=\"%d\"><NAME>Hexagon socket head cap screw M%d x %d</NAME>"
                  "<IDENTIFIER>DIN912-%08d</IDENTIFIER><MATERIAL>Steel 8.8, zinc plated</MATERIAL>"
                  "<PRICE CURRENCY=\"EUR\">%d.%02d</PRICE></ARTICLE>",
                  id, 3 + id % 20, 10 + id % 90, id, id % 97, id % 100);
    return buffer;
}

} // namespace

LargeData GenerateLargeData(int groupIdBase) {
    LargeData g;
    g.root = "<CATALOG OBJECTID=\"0\"><NAME>Benchmark catalog</NAME>";
    std::string mergedBody;
    // Ids run on across fragments, so fragment f starts at kFirstArticleId + (f - 1) *
    // kObjectsPerFragment.
    int id = kFirstArticleId;
    for (int f = 1; f <= kFragments; ++f) {
        std::string fragment = "<FRAGMENT>";
        // The articles are kept apart from the fragment so the same text can also fill the merged
        // PART.
        std::string items;
        for (int i = 0; i < kObjectsPerFragment; ++i)
            items += Article(id++);
        fragment += items + "</FRAGMENT>";
        g.fragments.push_back(std::move(fragment));
        std::string group = "<GROUP OBJECTID=\"" + std::to_string(groupIdBase + f) +
                            "\"><NAME>Group " + std::to_string(f) + "</NAME>";
        // In the root the PART stays empty: its object id is the only link to fragment f.
        g.root += group + "<PART OBJECTID=\"" + std::to_string(f) + "\"/></GROUP>";
        mergedBody +=
            group + "<PART OBJECTID=\"" + std::to_string(f) + "\">" + items + "</PART></GROUP>";
    }
    g.root += "</CATALOG>";
    g.merged = "<CATALOG OBJECTID=\"0\"><NAME>Benchmark catalog</NAME>" + mergedBody + "</CATALOG>";
    return g;
}

std::string LargeDataControl() {
    std::string control =
        "<DATA><SPLIT TAGNAME=\"PART\"/><CATALOG OBJECTID=\"0\" ID=\"1\" COMPRESSED=\"1\"/>";
    for (int f = 1; f <= kFragments; ++f)
        control += "<FRAGMENT ID=\"" + std::to_string(f + 10) + "\" OBJECTID=\"" +
                   std::to_string(f) + "\" COMPRESSED=\"1\"/>";
    return control + "</DATA>";
}

std::vector<ContainerWriter::Block> LargeDataBlocks(const LargeData& data) {
    std::vector<ContainerWriter::Block> blocks = {{1, data.root, true}};
    // Indexes f - 1, so fragments must hold kFragments texts in order, as GenerateLargeData makes
    // them.
    for (int f = 1; f <= kFragments; ++f)
        blocks.push_back({f + 10, data.fragments[static_cast<size_t>(f - 1)], true});
    return blocks;
}

} // namespace zv::bench
