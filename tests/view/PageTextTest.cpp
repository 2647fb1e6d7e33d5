// Page text substitution, refresh pages and the parameters stylesheets get.
#include "view/PageText.h"
#include "support/TestCatalog.h"
#include "view/Parameters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace zv::test {
namespace {

using ::testing::ElementsAre;

TEST(PageTextTest, SubstitutionAndRefreshRules) {
    TestCatalogs files;
    std::unique_ptr<CExplorerPricelist> catalog;
    ASSERT_TRUE(files.Load(files.Build("Cat.tbe",
                                       SimpleControl("<SUPPORT><FILE SRC=\"Logo.PNG\" "
                                                     "ID=\"3\"/></SUPPORT>"),
                                       [] {
                                           // Block 3 holds the support file named Logo.PNG, added
                                           // beside the two standard blocks.
                                           auto blocks = SimpleBlocks("<R OBJECTID=\"1\"/>");
                                           blocks.push_back({3, "png", false});
                                           return blocks;
                                       }()),
                           catalog));
    const std::string dir = files.Dir() + "/";
    // The support file's full path as loading placed it.
    const std::string logo = catalog->Supports().Find("Logo.PNG")->FullPath();
    // Names match without regard to case: logo.png and LOGO.PNG both become that path, in single
    // or double quotes.
    EXPECT_EQ(SubstitutePage(*catalog, "<img src='logo.png'><img src=\"LOGO.PNG\">"),
              "<img src='" + logo + "'><img src=\"" + logo + "\">");
    // jsDataFileDir and DATAFILEDIR become the catalog's folder with a trailing slash, and
    // blank.ASP becomes about:blank; empty text stays empty.
    EXPECT_EQ(SubstitutePage(*catalog, "var d='jsDataFileDir'; f=\"DATAFILEDIR\"; blank.ASP"),
              "var d='" + dir + "'; f=\"" + dir + "\"; about:blank");
    EXPECT_EQ(SubstitutePage(*catalog, ""), "");

    // Double-quoted or bare refresh values count as refresh tags; a single-quoted one does not.
    EXPECT_TRUE(IsRefreshMeta("<META HTTP-EQUIV=\"REFRESH\" content=\"0\">"));
    EXPECT_TRUE(IsRefreshMeta("<meta http-equiv=refresh content=0>"));
    EXPECT_FALSE(IsRefreshMeta("<meta http-equiv='refresh' content=0>"));
    // The seconds come from the number before ";"; non-numeric content gives nullopt.
    EXPECT_EQ(RefreshSeconds("<META HTTP-EQUIV=\"REFRESH\" CONTENT=\"2.5; url=a\">"), 2.5);
    EXPECT_EQ(RefreshSeconds("<meta http-equiv=refresh content=0>"), 0.0);
    EXPECT_EQ(RefreshSeconds("<meta http-equiv=refresh content=\"soon\">"), std::nullopt);
    // Each META tag is returned in any case, verbatim, in page order.
    EXPECT_THAT(MetaTags("<p><META a=1><meta b>"), ElementsAre("<META a=1>", "<meta b>"));
}

TEST(ParametersTest, EqualityAndStylesheetParameters) {
    // Names and values compare without regard to case; lists of different lengths are never equal.
    EXPECT_TRUE(ParamsEqual({}, {}));
    EXPECT_FALSE(ParamsEqual({}, {"a=1"}));
    EXPECT_TRUE(ParamsEqual({"a=X"}, {"A=x"}));
    EXPECT_FALSE(ParamsEqual({"a=1"}, {"a=1", "b=2"}));
    // Entries whose names start with g_ in either case are dropped, and bare words such as "b" are
    // kept.
    EXPECT_THAT(LocalParameters("a=1&G_x=2&g_y=3&b"), ElementsAre("a=1", "b"));

    // The result keeps "a" with its later value 3, drops saxTag and the name that contains a
    // space, and sets queryId to 1 although 9 was given.
    XsltParams params = StylesheetParams({"a=1=2", "saxTag=t", "bad name=1", "a=3", "queryId=9"});
    EXPECT_EQ(params, (XsltParams{{"a", "3"}, {"queryId", "1"}}));
}

} // namespace
} // namespace zv::test
