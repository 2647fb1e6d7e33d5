// The large generated catalog the benchmarks share: 200,000 articles in 50 compressed
// fragments below a small root block.
#pragma once

#include "catalog/ContainerWriter.h"

#include <string>
#include <vector>

namespace zv::bench {

constexpr int kFragments = 50;
constexpr int kObjectsPerFragment = 4000; // 50 x 4000 = 200,000 objects
constexpr int kFirstArticleId = 1000;
constexpr int kArticles = kFragments * kObjectsPerFragment;

// The data document: a CATALOG (object 0) with one GROUP per fragment, each holding the
// placeholder PART whose object id is the fragment's number (1 to kFragments), then the
// articles, numbered from kFirstArticleId in document order.
struct LargeData {
    std::string root;
    std::vector<std::string> fragments;
    std::string merged; // the whole document as one text
};

// `groupIdBase` 0 gives each GROUP the object id of its PART, as the load benchmark has always
// had it; any other base numbers the groups base + 1 on, so that no two objects share an id.
LargeData GenerateLargeData(int groupIdBase = 0);

// The control document's DATA element for that data: the root in block 1 and fragment f in
// block 10 + f, all compressed; and those blocks in the same order. Ids 2 to 10 are left for
// the catalog's stylesheets and support files.
std::string LargeDataControl();
std::vector<ContainerWriter::Block> LargeDataBlocks(const LargeData& data);

} // namespace zv::bench
