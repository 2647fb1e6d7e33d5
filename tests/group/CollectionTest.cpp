// The collection of open catalogs and its group file's name.
#include "catalog/KeyedCollection.h"
#include "group/CExplorerPricelists.h"

#include <gtest/gtest.h>

namespace zv::test {
namespace {

TEST(CollectionTest, ItemRemoveAndPathRules) {
    CExplorerPricelists catalogs;
    EXPECT_THROW(catalogs.Item(1), NotFoundError);
    EXPECT_THROW(catalogs.Item("0-:7:"), NotFoundError);
    catalogs.Remove("nothing");
    catalogs.Remove(3);
    EXPECT_EQ(catalogs.GroupFileName(), "Untitled");
    EXPECT_FALSE(catalogs.GroupNamed());
    catalogs.SetGroupFilePath("/home/u/Groups/set.tbg");
    EXPECT_EQ(catalogs.GroupFileName(), "set.tbg");
    EXPECT_TRUE(catalogs.GroupNamed());
}

} // namespace
} // namespace zv::test
