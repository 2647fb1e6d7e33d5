// Global parameters: merging from query strings and replacing references.
#include "support/TestCatalog.h"

#include "catalog/CatalogError.h"

#include <gtest/gtest.h>

namespace zv::test {
namespace {

using Strings = std::vector<std::string>;

// UpdateGlobals keeps only pairs whose key starts with g_ in either case, so "other=1" is dropped
// and "G_x=5" kept. A key equal to an existing one apart from case replaces it in place with the
// new spelling. An empty value removes the entry, and the value runs from the first '=' on
// ("a=b"). New keys are appended.
TEST(GlobalsTest, UpdateGlobalsMergesReplacesAndRemoves) {
    CExplorerPricelist catalog;
    catalog.UpdateGlobals("g_lang=de&g_unit=mm&other=1&G_x=5");
    EXPECT_EQ(catalog.Globals(), (Strings{"g_lang=de", "g_unit=mm", "G_x=5"}));
    catalog.UpdateGlobals("g_LANG=fr");
    EXPECT_EQ(catalog.Globals(), (Strings{"g_LANG=fr", "g_unit=mm", "G_x=5"}));
    catalog.UpdateGlobals("g_unit=&g_new=a=b");
    EXPECT_EQ(catalog.Globals(), (Strings{"g_LANG=fr", "G_x=5", "g_new=a=b"}));
    // An empty query string changes nothing.
    catalog.UpdateGlobals("");
    EXPECT_EQ(catalog.Globals().size(), 3u);
    // Removal matches keys without regard to case: "g_x=" removes "G_x=5".
    catalog.UpdateGlobals("g_lang=&g_x=&g_new=");
    EXPECT_TRUE(catalog.Globals().empty());
    // A pair without '=' is rejected with CatalogError.
    EXPECT_THROW(catalog.UpdateGlobals("g_broken"), CatalogError);
}

TEST(GlobalsTest, ApplyGlobalParamsIsCaseSensitiveAndReplacesAll) {
    CExplorerPricelist catalog;
    // With no globals stored, the text comes back unchanged.
    EXPECT_EQ(catalog.ApplyGlobalParams("a $g_x b"), "a $g_x b");
    // Replacement is case-sensitive on the name and replaces every occurrence: both "$g_x" become
    // 7, while "$G_X" is left alone.
    catalog.UpdateGlobals("g_x=7&g_y=$g_x");
    // One pass per entry, in order: a value that names an earlier global stays as written.
    EXPECT_EQ(catalog.ApplyGlobalParams("$g_x+$g_x, $G_X, $g_y"), "7+7, $G_X, $g_x");
}

// Content keys compare without regard to case, so "K1" replaces the content stored under "k1" and
// the count stays 2.
TEST(GlobalsTest, StoreContentReplacesOrAdds) {
    CExplorerPricelist catalog;
    catalog.StoreContent("<a/>", "k1");
    catalog.StoreContent("<b/>", "k2");
    catalog.StoreContent("<c/>", "K1");
    EXPECT_EQ(catalog.ContentNodes().Count(), 2u);
    EXPECT_EQ(*catalog.ContentNodes().Find("k1"), "<c/>");
    EXPECT_EQ(*catalog.ContentNodes().Find("k2"), "<b/>");
}

TEST(GlobalsTest, AddErrorJoinsWithCrLf) {
    CExplorerPricelist catalog;
    // Messages are joined with CRLF, with no separator before the first or after the last.
    catalog.AddError("first");
    catalog.AddError("second");
    EXPECT_EQ(catalog.LoadError(), "first\r\nsecond");
}

} // namespace
} // namespace zv::test
