// Building the tree level by level, collapse, auto-marks and synchronisation.
#include "support/WindowFixture.h"

#include "platform/Text.h"
#include "tree/NodeKeys.h"

namespace zv::test {
namespace {

using ::testing::ElementsAre;

// Opens one catalog per test and builds node keys from that catalog's key.
class TreeTest : public WindowTest {
  protected:
    // Opening with clearing makes this the only catalog; its effects are discarded so checks start
    // clean.
    void Open(const std::string& data = kOutline) {
        window.AddFile(Catalog("t.tbe", data), true);
        key = OnlyCatalog().Key();
        screen.Take();
    }
    // Node keys extend the catalog key by one ":id:" segment per level, so K(":12::41:") names
    // item 41 under 12.
    std::string K(const std::string& suffix) const { return key + suffix; }
    // The keys of every node, depth first.
    std::vector<std::string> AllKeys() {
        std::vector<std::string> keys;
        // Held in a std::function so the lambda can call itself; nodes without a key show their
        // tag in parentheses, such as "(DUMMY)" for the unloaded placeholder.
        std::function<void(TreeNode*)> walk = [&](TreeNode* node) {
            keys.push_back(node->Key().empty() ? "(" + node->Tag() + ")" : node->Key());
            for (size_t row = 0; row < node->ChildCount(); ++row)
                walk(node->Child(row));
        };
        for (size_t row = 0; row < window.Tree().RootCount(); ++row)
            walk(window.Tree().Root(row));
        return keys;
    }

    std::string key;
};

TEST_F(TreeTest, NodesCarryKeysTextsTagsAndImages) {
    Open();
    TreeNode* root = Node(key);
    EXPECT_EQ(root->Text(), "Root");
    EXPECT_EQ(root->Tag(), "R");
    // Image keys are the catalog key plus the file name, upper-cased.
    EXPECT_EQ(root->Image(), UpperAscii(key + "_a.gif"));
    EXPECT_EQ(root->ExpandedImage(), root->Image()); // no ALT_IMG: IMG in both states
    EXPECT_THAT(AllKeys(), ElementsAre(key, "(DUMMY)"));
    // An unexpanded node holds one keyless placeholder reading "Loading...".
    EXPECT_EQ(root->FirstChild()->Text(), "Loading...");

    window.Navigation().ExpandNode(root);
    window.Navigation().ExpandNode(Node(K(":12:")));
    window.Navigation().ExpandNode(Node(K(":13:")));
    // Each expansion loads one level; content entries are keyed by their source name, not an id.
    EXPECT_THAT(AllKeys(), ElementsAre(key, K(":12:"), K(":12::40:"), K(":12::41:"), K(":12::42:"),
                                       K(":13:"), K(":13::page.htm"), K(":13::list.xsl")));
    TreeNode* twelve = Node(K(":12:"));
    EXPECT_EQ(twelve->Image(), UpperAscii(key + "_a.gif"));
    EXPECT_EQ(twelve->ExpandedImage(), UpperAscii(key + "_b.gif"));
    EXPECT_EQ(Node(K(":12::40:"))->Image(), ""); // names an image the catalog lacks
    EXPECT_EQ(Node(K(":13::page.htm"))->Tag(), "CONTENT");
    // The content node's element text, STATIC attribute included, is kept by the catalog under the
    // node's key.
    const std::string* stored = OnlyCatalog().ContentNodes().Find(K(":13::page.htm"));
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored->find("STATIC=\"1\""), std::string::npos);
    // FullPath joins the node texts from the root down with backslashes.
    EXPECT_EQ(NavTree::FullPath(Node(K(":12::41:"))), "Root\\Twelve\\Forty-one");
}

TEST_F(TreeTest, ExpandLoadsOnceAndCollapseDiscardsTheLevelsBelowTheChildren) {
    Open();
    window.Navigation().ExpandNode(Node(key));
    window.Navigation().ExpandNode(Node(K(":12:")));
    // A node already loaded is not loaded again, so the children appear once.
    window.Navigation().ExpandNode(Node(key)); // already loaded: nothing happens
    EXPECT_EQ(ChildKeys(key), (std::vector<std::string>{K(":12:"), K(":13:")}));

    window.Navigation().CollapseNode(Node(key));
    EXPECT_FALSE(Node(key)->Expanded());
    // Collapsing keeps the root's children but resets each loaded child back to one keyless
    // placeholder.
    EXPECT_EQ(ChildKeys(key), (std::vector<std::string>{K(":12:"), K(":13:")}));
    EXPECT_EQ(ChildKeys(K(":12:")), (std::vector<std::string>{""}));
    EXPECT_FALSE(Node(K(":12:"))->Expanded());
    // 13 was never expanded, so it still holds only its original placeholder.
    EXPECT_EQ(ChildKeys(K(":13:")), (std::vector<std::string>{""})); // never loaded: left alone

    window.Navigation().ExpandNode(Node(K(":12:")));
    // Expanding again reloads the three children of 12.
    EXPECT_EQ(ChildKeys(K(":12:")).size(), 3u);
}

// Only the last child's mark counts, so syncing to 3 selects 3.
TEST_F(TreeTest, AutoMarksDescribeOnlyTheLastChildOfALevel) {
    Open("<R OBJECTID=\"1\" LABEL=\"r\"><A OBJECTID=\"2\" AUTOSELECT=\"1\"/>"
         "<A OBJECTID=\"3\"/></R>");
    // Had the first child's mark survived its sibling, it would take the selection.
    window.Navigation().SyncTreeDom(OnlyCatalog(), OnlyCatalog().SingleNode("//A[@OBJECTID=3]"),
                                    "");
    EXPECT_EQ(window.Tree().Selected(), Node(K(":3:")));
}

TEST_F(TreeTest, SyncTreeDomOpensOnlyThePathAndRendersTheTarget) {
    Open();
    window.Navigation().ExpandNode(Node(key));
    window.Navigation().ExpandNode(Node(K(":13:")));
    xmlNodePtr target = OnlyCatalog().SingleNode("//I[@OBJECTID=42]");
    // Only the p value reaches the rendered page; sax stays none.
    window.Navigation().SyncTreeDom(OnlyCatalog(), target, "p=link&SAXTEXT=x");
    EXPECT_EQ(window.Tree().Selected(), Node(K(":12::42:")));
    EXPECT_THAT(screen.Starting("write|"),
                ElementsAre("write|<p>Forty-two|p=link|q=1|sax=none|g=</p>\n"));
    // The other branch was reset; only the path is open.
    EXPECT_EQ(ChildKeys(K(":13:")), (std::vector<std::string>{""}));
    EXPECT_TRUE(Node(K(":12:"))->Expanded());
}

TEST_F(TreeTest, SyncTreeDomStepsOverContentNodesAndFollowsMarks) {
    // Content first, then a chain: 3 auto-expands, its last child 5 auto-selects.
    Open("<R OBJECTID=\"1\" LABEL=\"r\">"
         "<CONTENT SRC=\"page.htm\" STATIC=\"1\"/>"
         "<A OBJECTID=\"2\" LABEL=\"two\" RENDER=\"1\"/>"
         "<A OBJECTID=\"3\" LABEL=\"three\" AUTOEXPAND=\"true\">"
         "<B OBJECTID=\"4\"/><B OBJECTID=\"5\" LABEL=\"five\" AUTOSELECT=\"1\" RENDER=\"1\"/></A>"
         "</R>");
    // Syncing to 2 goes on through 3, which auto-expands, to its auto-selecting last child 5; only
    // 5 is rendered.
    xmlNodePtr two = OnlyCatalog().SingleNode("//A[@OBJECTID=2]");
    window.Navigation().SyncTreeDom(OnlyCatalog(), two, "");
    EXPECT_TRUE(Node(K(":3:"))->Expanded());
    EXPECT_EQ(window.Tree().Selected(), Node(K(":3::5:")));
    EXPECT_THAT(screen.Starting("write|"), ElementsAre("write|<p>five|p=|q=1|sax=none|g=</p>\n"));
}

TEST_F(TreeTest, SyncTreeFollowsKeysLevelByLevel) {
    Open();
    // Each ":id:" segment opens one level; 13 is not on the path and stays unloaded.
    window.Navigation().SyncTree(OnlyCatalog(), K(":12::41:"), "");
    EXPECT_EQ(window.Tree().Selected(), Node(K(":12::41:")));
    EXPECT_EQ(ChildKeys(K(":13:")), (std::vector<std::string>{""}));

    // A key below a leaf ends at the nearest level there is.
    window.Navigation().SyncTree(OnlyCatalog(), K(":12::41::99:"), "");
    EXPECT_EQ(window.Tree().Selected(), Node(K(":12::41:")));

    window.Navigation().SyncTree(OnlyCatalog(), key, "");
    EXPECT_EQ(window.Tree().Selected(), Node(key));

    // A catalog whose root is not in the tree.
    window.Tree().Remove(Node(key));
    screen.Take();
    window.Navigation().SyncTree(OnlyCatalog(), key, "");
    // When the catalog's root is missing from the tree, an information message reports it.
    EXPECT_THAT(screen.Take(), ElementsAre("message|ORX Builder|information|Item not found."));
}

TEST_F(TreeTest, ClicksAreIgnoredWhileARefreshPageIsShown) {
    Open();
    window.Navigation().ExpandNode(Node(key));
    // While this refresh page is shown, the click produces no effects at all.
    screen.Write("<html><META HTTP-EQUIV=\"Refresh\" content=\"1\"></html>", nullptr);
    screen.Take();
    window.Navigation().ClickNode(Node(K(":13:")));
    EXPECT_TRUE(screen.Take().empty());

    screen.Write("<html><meta http-equiv='refresh' content=\"1\"></html>", nullptr);
    screen.Take();
    window.Navigation().NodeClick(Node(K(":13:")));
    EXPECT_EQ(screen.Take().front(), "status|Root\\Thirteen");

    // A page that moves on at once holds nothing; nor does a refresh page of another catalog.
    screen.Write("<html><META HTTP-EQUIV=\"Refresh\" content=\"0; url=x.htm\"></html>", nullptr);
    screen.Take();
    window.Navigation().NodeClick(Node(K(":13:")));
    EXPECT_EQ(screen.Take().front(), "status|Root\\Thirteen");
    window.AddFile(DefaultCatalog("second.tbe"), false);
    // The first catalog's root is clicked so that the refresh page written next belongs to that
    // catalog.
    window.Navigation().ClickNode(Node(key));
    screen.Write("<html><META HTTP-EQUIV=\"Refresh\" content=\"600\"></html>", nullptr);
    screen.Take();
    window.Navigation().NodeClick(Node(K(":13:")));
    // The 600-second refresh blocks clicks within its own catalog.
    EXPECT_TRUE(screen.Take().empty());
    TreeNode* other = window.Tree().FirstRoot()->Next();
    ASSERT_NE(other, nullptr);
    // The next root is the second catalog, which the refresh page does not hold.
    window.Navigation().NodeClick(other);
    EXPECT_FALSE(screen.Take().empty());
}

// A drag from a content node starts nothing; one from an object node renders it once.
TEST_F(TreeTest, DraggingRendersObjectNodesOnceAndNeverContent) {
    Open();
    window.Navigation().ExpandNode(Node(key));
    window.Navigation().ExpandNode(Node(K(":13:")));
    auto carryNothing = [](const std::string&) {};
    window.Copy().MouseDown(Node(K(":13::list.xsl")));
    EXPECT_FALSE(window.Copy().DragOut(true, false, carryNothing));
    EXPECT_TRUE(screen.Take().empty());

    window.Tree().Select(Node(K(":13:")));
    window.Copy().MouseDown(Node(K(":13:")));
    bool again = true;
    // The callback starts a second drag while the first runs; it must return false.
    EXPECT_TRUE(window.Copy().DragOut(true, false, [&](const std::string&) {
        again = window.Copy().DragOut(true, false, carryNothing);
    }));
    EXPECT_FALSE(again) << "a move while the drag runs starts no second drag";
    EXPECT_EQ(screen.Starting("write|").size(), 1u);
}

// The second 2 and the entry without an id are dropped, leaving keys 2 and 3.
TEST_F(TreeTest, BrokenOutlinesLoseNothingAlreadyShown) {
    // Duplicate ids and an entry without an id: the first of each key stays.
    Open("<R OBJECTID=\"1\" LABEL=\"r\"><A OBJECTID=\"2\" LABEL=\"first\"/>"
         "<A OBJECTID=\"2\" LABEL=\"again\"/><A LABEL=\"no id\"/><A OBJECTID=\"3\"/></R>");
    window.Navigation().ExpandNode(Node(key));
    EXPECT_EQ(ChildKeys(key), (std::vector<std::string>{K(":2:"), K(":3:")}));
    EXPECT_EQ(Node(K(":2:"))->Text(), "first");

    // The element behind a node is gone: the click shows nothing new and nothing breaks.
    xmlNodePtr three = OnlyCatalog().SingleNode("//A[@OBJECTID=3]");
    // The catalog is told while the element still exists, before it is unlinked and freed.
    OnlyCatalog().DataSubtreeRemoving(three);
    xmlUnlinkNode(three);
    xmlFreeNode(three);
    screen.Take();
    window.Navigation().ClickNode(Node(K(":3:")));
    // Nothing is written, but the display still records the clicked key.
    EXPECT_TRUE(screen.Starting("write|").empty());
    EXPECT_EQ(window.Display().LastNodeKey(), K(":3:"));
}

} // namespace
} // namespace zv::test
