// Rendering nodes: the walk to an ancestor with output, parameters, idempotence, content
// nodes, and the page text written.
#include "support/WindowFixture.h"

#include "view/PageText.h"
#include "view/Parameters.h"

namespace zv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Tests how a click in the tree turns into page output. A node that renders nothing is shown by
// its nearest ancestor that does render, and that page is then sent a script naming the object's
// path. A repeated display writes nothing until the node, the view, the catalog or the parameters
// change. Link parameters are split into catalog globals and stylesheet parameters. Content nodes
// either navigate to a static file or are styled through their support, and back and forward
// restore the tree selection, view and parameters together. SetUp opens the default catalog and
// expands nodes 12 and 13, so tests can click their children directly.
class DisplayTest : public WindowTest {
  protected:
    // Expansion goes from the top down so the children of 12 and 13 can be clicked. Take then
    // drops what opening recorded, so each test's expectations see only its own output.
    void SetUp() override {
        window.AddFile(DefaultCatalog(), true);
        key = OnlyCatalog().Key();
        window.Navigation().ExpandNode(Node(key));
        window.Navigation().ExpandNode(Node(key + ":12:"));
        window.Navigation().ExpandNode(Node(key + ":13:"));
        screen.Take();
    }
    // The suffix is appended to the catalog key: for example, ":12::41:" names Forty-one under
    // Twelve.
    void Click(const std::string& suffix) { window.Navigation().ClickNode(Node(key + suffix)); }

    std::string key;
};

TEST_F(DisplayTest, AnAncestorRendersAndIsToldTheObjectPath) {
    Click(":12::40:"); // neither 40 nor 12 renders: the root does
    // The path in the script drops the catalog key and joins the two levels as "12:40". The root's
    // page shows an empty p, q=1, no sax text and an empty g.
    EXPECT_THAT(screen.Take(),
                ElementsAre("status|Root\\Twelve\\Forty", "write|<p>Root|p=|q=1|sax=none|g=</p>\n",
                            "script|if (window.showObject) showObject('12:40');"));
    Click(":12::41:"); // renders itself: no script
    EXPECT_THAT(screen.Starting("script|"), IsEmpty());
}

TEST_F(DisplayTest, SecondStylesheetIsTriedWhenTheFirstIsEmpty) {
    std::string data = kOutline;
    // SECOND="1" is inserted into the element labelled Forty. The expected write is the second
    // stylesheet's output, so the first one gives nothing for that element.
    data.replace(data.find("LABEL=\"Forty\""), 0, "SECOND=\"1\" ");
    window.AddFile(Catalog("second.tbe", data), true);
    std::string k = OnlyCatalog().Key();
    window.Navigation().ExpandNode(Node(k));
    window.Navigation().ExpandNode(Node(k + ":12:"));
    screen.Take();
    window.Navigation().ClickNode(Node(k + ":12::40:"));
    EXPECT_THAT(screen.Starting("write|"), ElementsAre("write|<b>second</b>\n"));
}

TEST_F(DisplayTest, SameNodeAndParametersWriteNothingUntilViewOrCatalogChanges) {
    Click(":13:");
    // The first click records a status and a write. The second click, with the same node and
    // parameters, records only the status.
    ASSERT_EQ(screen.Take().size(), 2u);
    Click(":13:");
    EXPECT_THAT(screen.Take(), ElementsAre("status|Root\\Thirteen"));

    // A view change alone is enough for the same node to render again, this time through the other
    // view's stylesheet.
    OnlyCatalog().SetCurrentView("Other");
    Click(":13:");
    EXPECT_THAT(screen.Starting("write|"), ElementsAre("write|<i>other Thirteen</i>\n"));
    EXPECT_EQ(window.Display().LastView(), "Other");

    screen.Take();
    window.Display().DisplayDetail(Node(key + ":13:"), {"p=1"}); // other parameters render again
    EXPECT_EQ(screen.Take().size(), 1u);
    window.Display().DisplayDetail(Node(key + ":13:"), {"P=1"}); // equal without regard to case
    EXPECT_THAT(screen.Take(), IsEmpty());
}

TEST_F(DisplayTest, ParametersReachTheStylesheetAsTheLinkGaveThem) {
    CExplorerPricelist& catalog = OnlyCatalog();
    // The g_ pair moves to the front and is kept in the catalog's globals, and the other pairs
    // keep their link order. Names are left in the case the link gave them.
    ParamList params =
        window.Display().ManageParameters(catalog, "p=a=b&g_x=G1&SAXTEXT=s&SaxPath=x");
    EXPECT_THAT(params, ElementsAre("g_x=G1", "p=a=b", "SAXTEXT=s", "SaxPath=x"));
    EXPECT_THAT(catalog.Globals(), ElementsAre("g_x=G1"));

    window.Tree().Select(Node(key + ":13:"));
    window.Display().DisplayDetail(Node(key + ":13:"), params);
    // The value is cut at its second "=", side-data names never arrive, queryId is 1.
    EXPECT_THAT(screen.Starting("write|"),
                ElementsAre("write|<p>Thirteen|p=a|q=1|sax=none|g=G1</p>\n"));

    // An empty query still returns the stored globals.
    EXPECT_THAT(window.Display().ManageParameters(catalog, ""), ElementsAre("g_x=G1"));
}

TEST_F(DisplayTest, ContentNodesAreStaticFilesOrStyledThroughTheirSupport) {
    Click(":13::page.htm");
    const CSupport* page = OnlyCatalog().Supports().Find("page.htm");
    // A static content node records a navigate to its support file's full path instead of a write.
    EXPECT_THAT(screen.Take(),
                ElementsAre("status|Root\\Thirteen\\Static page", "navigate|" + page->FullPath()));
    Click(":13::list.xsl");
    // A stylesheet content node is styled and writes a list of the elements Forty and Forty-one.
    EXPECT_THAT(screen.Starting("write|"),
                ElementsAre("write|<ul>\n<li>Forty</li>\n<li>Forty-one</li>\n</ul>\n"));
}

TEST_F(DisplayTest, VoidRootOrNothingShowsTheDefaultPageAndClearsTheState) {
    // Displaying 13 first gives the null display some state to clear.
    Click(":13:");
    window.Display().DisplayDetail(nullptr, {});
    EXPECT_EQ(window.Display().LastNodeKey(), "");
    EXPECT_EQ(window.Display().LastCatalogKey(), "");
    EXPECT_EQ(screen.Take().back(), "navigate|default");
}

TEST_F(DisplayTest, TreeParameterAndCommandCalls) {
    // The tree flag is matched without regard to case and stored in globals as "g_Tree", while
    // "a=1" is not kept. A value of 0 hides the tree.
    window.Links().CheckViewTree(&OnlyCatalog(), {"a=1", "G_TREE=0"});
    EXPECT_FALSE(window.TreeVisible());
    EXPECT_THAT(OnlyCatalog().Globals(), ElementsAre("g_Tree=0"));
    window.Links().CheckViewTree(&OnlyCatalog(), {"g_tree=1"});
    EXPECT_TRUE(window.TreeVisible());

    std::vector<std::string> lookups;
    window.Links().SetSaxLookup(
        [&](CExplorerPricelist&, const std::string& path, const std::string& tag,
            const std::string& text) { lookups.push_back(path + tag + text); });
    // The lookup receives the path, the tag and the last SAXTEXT, which gives "pt2".
    window.Links().CheckGetSaxData(OnlyCatalog(),
                                   {"SAXPATH=p", "saxtag=t", "SAXTEXT=1", "SAXTEXT=2"});
    // Without a sax tag, no lookup is made.
    window.Links().CheckGetSaxData(OnlyCatalog(), {"SAXPATH=p", "SAXTEXT=x"});
    EXPECT_THAT(lookups, ElementsAre("pt2"));

    screen.Take();
    window.Display().ExecCommand("it's\\here");
    // The command is quoted for the script: the apostrophe gets a backslash and the backslash is
    // doubled.
    EXPECT_THAT(screen.Take(), ElementsAre("script|Command('it\\'s\\\\here');"));
}

TEST_F(DisplayTest, BackAndForwardMoveTreePageViewAndParametersTogether) {
    auto shown = [&] {
        // The shown state is the selected node's key, the last view and the last parameter; it
        // compares history entries.
        return window.Tree().Selected()->Key() + "|" + window.Display().LastView() + "|" +
               (window.Display().LastParams().empty() ? "" : window.Display().LastParams().back());
    };
    Click(":12::41:");
    // The link selects 13 with p=7 and adds a history entry.
    window.Links().InternalLink(OnlyCatalog(), "TBX://NAVIGATE=13?p=7");
    const std::string link = shown();
    // Choosing a view adds one more entry, after which forward is off and back is on.
    window.mnuviews_Click(2); // Other
    EXPECT_FALSE(window.ButtonStates().forward);
    EXPECT_TRUE(window.ButtonStates().back);

    window.History().Back();
    EXPECT_EQ(shown(), link);
    EXPECT_EQ(screen.caption, "Thirteen - ORX Zavizedu");
    window.History().Back();
    // Going back two steps restores Forty-one in the Main view, with no parameters and its status
    // path.
    EXPECT_EQ(shown(), key + ":12::41:|Main|");
    EXPECT_EQ(screen.Starting("status|").back(), "status|Root\\Twelve\\Forty-one");
    window.History().Back(); // the catalog's first page
    window.History().Back(); // nothing before it
    EXPECT_EQ(shown(), key + "|Main|");
    EXPECT_FALSE(window.ButtonStates().back);

    window.History().Forward();
    window.History().Forward();
    EXPECT_EQ(shown(), link);
    window.History().Forward(); // the other view (which takes no local parameters)
    EXPECT_EQ(shown(), key + ":13:|Other|");
    EXPECT_FALSE(window.ButtonStates().forward);

    // Showing something new after going back drops what lay ahead.
    window.History().Back();
    // A new click after going back clears the forward entries, while the back entries stay.
    Click(":12:");
    EXPECT_FALSE(window.ButtonStates().forward);
    window.History().Back();
    EXPECT_EQ(shown(), link);

    // A closed catalog's pages are passed over; with none left there is nothing to go to.
    window.RemoveCatalog();
    EXPECT_FALSE(window.ButtonStates().back);
    window.History().Back();
    // Back with no catalog left does nothing and does not fail.
    EXPECT_EQ(window.Catalogs().Count(), 0u);
}

} // namespace
} // namespace zv::test
