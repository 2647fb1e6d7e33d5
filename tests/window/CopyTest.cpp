// Copy, Copy Special and the text a node dragged out of the tree offers.
#include "support/WindowFixture.h"

namespace zv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A "Copy Special" view whose text exists only for I elements.
const char* const kCopySpecialView =
    "<VIEWS><VIEW NAME=\"Copy Special\" DISPLAY=\"0\" DEFAULT=\"0\"><XSL ID=\"20\"/></VIEW>"
    "</VIEWS>";
const char* const kCopySpecialSheet =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"text\"/><xsl:template match=\"I\">copy&#9;<xsl:value-of "
    "select=\"@LABEL\"/></xsl:template><xsl:template match=\"*\"/></xsl:stylesheet>";

class CopyTest : public WindowTest {
  protected:
    void Open(bool withCopySpecial) {
        const std::string path = withCopySpecial
                                     ? Catalog("special.tbe", kOutline, kCopySpecialView,
                                               {{20, kCopySpecialSheet, false}})
                                     : DefaultCatalog();
        window.AddFile(path, true);
        key = OnlyCatalog().Key();
        window.Navigation().ExpandNode(Node(key));
        window.Navigation().ExpandNode(Node(key + ":12:"));
        screen.Take();
    }
    void Select(const std::string& nodeKey) {
        TreeNode* node = Node(nodeKey);
        window.Navigation().ClickNode(node);
        screen.Take();
    }
    // The text a drag of the node offers.
    std::string Drag(const std::string& nodeKey, bool ctrl) {
        window.Copy().MouseDown(Node(nodeKey));
        std::string text;
        EXPECT_TRUE(
            window.Copy().DragOut(true, ctrl, [&](const std::string& offered) { text = offered; }));
        screen.Take();
        return text;
    }

    std::string key;
};

TEST_F(CopyTest, CopyTakesTheTreeLabelOrLetsThePaneCopy) {
    Open(true);
    Select(key + ":12::41:");
    window.Copy().CopySelection();
    EXPECT_THAT(screen.Take(), ElementsAre("clipboard|Forty-one"));

    screen.focus = FocusedControl::Detail;
    window.Copy().CopySelection();
    EXPECT_THAT(screen.Take(), ElementsAre("browsercopy"));

    screen.focus = FocusedControl::Other;
    window.Copy().CopySelection();
    EXPECT_THAT(screen.Take(), IsEmpty());

    // Tree focused with nothing selected: nothing to copy.
    screen.focus = FocusedControl::Tree;
    window.Tree().Select(nullptr);
    window.Copy().CopySelection();
    EXPECT_THAT(screen.Take(), IsEmpty());
}

TEST_F(CopyTest, CopySpecialPutsTheViewsTextOrLeavesTheClipboard) {
    Open(true);
    Select(key + ":12::41:");
    window.Copy().mnuSpecial_Click();
    EXPECT_THAT(screen.Take(), ElementsAre("clipboard|copy\tForty-one"));

    Select(key + ":12:"); // the stylesheet gives nothing for a group
    window.Copy().mnuSpecial_Click();
    EXPECT_THAT(screen.Take(), IsEmpty());

    // A node under a wrapper element is found by its descendant path.
    Select(key + ":12::42:");
    window.Copy().mnuSpecial_Click();
    EXPECT_THAT(screen.Take(), ElementsAre("clipboard|copy\tForty-two"));

    window.Tree().Select(nullptr);
    window.Copy().mnuSpecial_Click();
    EXPECT_THAT(screen.Take(), IsEmpty());
}

TEST_F(CopyTest, CopySpecialWithoutTheViewLeavesTheClipboard) {
    Open(false);
    Select(key + ":12::41:");
    window.Copy().mnuSpecial_Click();
    EXPECT_THAT(screen.Take(), IsEmpty());
}

TEST_F(CopyTest, DragOffersTheLabelOrWithCtrlTheSpecialText) {
    Open(true);
    EXPECT_EQ(Drag(key + ":12::41:", false), "Forty-one");
    EXPECT_EQ(Drag(key + ":12::41:", true), "copy\tForty-one");
    // No special text for this node: the label all the same.
    EXPECT_EQ(Drag(key + ":12:", true), "Twelve");
}

TEST_F(CopyTest, CtrlDragWithoutTheViewOffersTheLabel) {
    Open(false);
    EXPECT_EQ(Drag(key + ":12::41:", true), "Forty-one");
}

} // namespace
} // namespace zv::test
