// The node key grammar: catalog keys, object ids, and the paths and keys of elements.
#include "tree/NodeKeys.h"
#include "support/TestCatalog.h"

#include <gtest/gtest.h>

#include <memory>

namespace zv::test {
namespace {

// For "0-:7::12::40:", the catalog key is the first segment "0-:7:", even with a file name after
// it. NodeObjectId reads the last segment as a number and throws when that segment is a file name.
TEST(NodeKeysTest, KeyGrammar) {
    EXPECT_EQ(CatalogKeyOfNode("0-:7::12::40:"), "0-:7:");
    EXPECT_EQ(CatalogKeyOfNode("0-:7::12::40::p1.xml"), "0-:7:");
    EXPECT_EQ(NodeObjectId("0-:7:"), 7);
    EXPECT_EQ(NodeObjectId("0-:7::12:"), 12);
    EXPECT_THROW(NodeObjectId("0-:7::12::p1.xml"), NodeKeyError);
    EXPECT_TRUE(HasObjectId("0-:7::12:"));
    EXPECT_FALSE(HasObjectId("0-:7::12::p1.xml"));
    // An empty key has no object id.
    EXPECT_FALSE(HasObjectId(""));
}

TEST(NodeKeysTest, PathsAndKeysOfElements) {
    TestCatalogs files;
    std::unique_ptr<CExplorerPricelist> catalog;
    // X carries OBJECTID 0 and W carries none, so both are skipped in keys and paths below.
    ASSERT_TRUE(files.Load(
        files.Build("k.tbe", SimpleControl(),
                    SimpleBlocks("<R OBJECTID=\"7\"><G OBJECTID=\"12\"><X OBJECTID=\"0\">"
                                 "<W><I OBJECTID=\"40\"/></W></X></G></R>")),
        catalog));
    xmlNodePtr item = catalog->SingleNode("//I");
    // No segment comes from R (its 7 is already in the catalog key), from X with id 0, or from W
    // without an id, which leaves ":12::40:".
    EXPECT_EQ(NodeKeyOfElement(*catalog, item), catalog->Key() + ":12::40:");
    EXPECT_EQ(ElementPath(*catalog, catalog->SingleNode("//G")), "R[@OBJECTID=7]/G[@OBJECTID=12]");
    EXPECT_EQ(ElementPath(*catalog, catalog->DocumentElement()), "R[@OBJECTID=7]");
    // The ancestor comes first; the test is strict, so an element is not its own descendant.
    EXPECT_TRUE(IsDescendantOf(catalog->SingleNode("//G"), item));
    EXPECT_FALSE(IsDescendantOf(item, item));
    EXPECT_FALSE(IsDescendantOf(item, catalog->SingleNode("//G")));

    NavTree tree;
    TreeNode* root = tree.Add(nullptr, "0-:7:", "r");
    tree.SetTag(root, "R");
    TreeNode* group = tree.Add(root, "0-:7::12:", "g");
    tree.SetTag(group, "G");
    // false joins steps with "//" (any depth), true with "/" (direct children); each step is built
    // from a node's tag and id, root first.
    EXPECT_EQ(NodeXPath(*group, false), "//R[@OBJECTID=7]//G[@OBJECTID=12]");
    EXPECT_EQ(NodeXPath(*group, true), "/R[@OBJECTID=7]/G[@OBJECTID=12]");
    // Adding an existing key throws instead of making a second node.
    EXPECT_THROW(tree.Add(root, "0-:7::12:", "again"), DuplicateKeyError);
    tree.Select(group);
    // Gives the catalog key of the selected node, here from "0-:7::12:".
    EXPECT_EQ(CURRENT_PRICELIST_KEY(tree), "0-:7:");
}

} // namespace
} // namespace zv::test
