#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zv {

// A help file's table of contents (.hhc) or index (.hhk): HTML whose nested lists hold
// "text/sitemap" objects, each naming an entry and the page it shows. The file is someone
// else's, so the size read, the number of entries and the depth kept are bounded.
struct SitemapEntry {
    std::string name;  // plain text, UTF-8, one line
    std::string local; // the page as written ("sub/page.htm#part"), may be empty
    int depth = 0;     // 0 for the top level; one more than the entry it is under
};

struct Sitemap {
    std::vector<SitemapEntry> entries;
    bool tooLarge = false; // the file was refused unread
    bool cut = false;      // entries past kMostSitemapEntries were left out
};

constexpr size_t kLargestSitemap = 4u * 1024 * 1024;
constexpr size_t kMostSitemapEntries = 50000;
// Entries nested deeper are kept at this depth.
constexpr int kDeepestSitemapEntry = 32;
// Longer names are cut (at a character's start).
constexpr size_t kLongestSitemapName = 512;

// Reads `bytes` in their declared character set, else UTF-8 when valid, else `fallback`.
Sitemap ReadSitemap(const std::string& bytes, const std::string& fallback);

} // namespace zv
