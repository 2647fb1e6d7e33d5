// Links in pages (TBX:// addresses), the pick list, views and the tree pane, group files,
// user data and printing.
#include "support/WindowFixture.h"

#include "platform/Files.h"
#include "window/UserWindow.h"

#include <sys/stat.h>

namespace zv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test starts with the default outline catalog open and shown, its key kept, and the opening
// effects discarded.
class CommandsTest : public WindowTest {
  protected:
    void SetUp() override {
        path = DefaultCatalog();
        window.AddFile(path, true);
        key = OnlyCatalog().Key();
        screen.Take();
    }
    // true means the address was handled as a command; false lets the browser navigate to it.
    bool Link(const std::string& url) { return window.Links().BeforeNavigate(url, screen); }
    std::string Selected() {
        TreeNode* node = window.Tree().Selected();
        // "" when nothing is selected.
        return node == nullptr ? "" : node->Key();
    }

    std::string path;
    std::string key;
};

TEST_F(CommandsTest, NavigateFindsObjectsByIdOrXPath) {
    // Lower case with a trailing slash still works; 41 is found under 12, selected, and rendered
    // by Main with queryId 1.
    EXPECT_TRUE(Link("tbx://navigate=41/"));
    EXPECT_EQ(Selected(), key + ":12::41:");
    EXPECT_THAT(screen.Starting("write|"),
                ElementsAre("write|<p>Forty-one|p=|q=1|sax=none|g=</p>\n"));

    screen.Take();
    // The value may be an XPath. Text after "?" up to the next "?" is parameters, with %20
    // decoded, so p is "x y" and the rest is ignored.
    EXPECT_TRUE(Link("TBX://NAVIGATE=//G[@LABEL='Thirteen']?p=x%20y?ignored"));
    EXPECT_EQ(Selected(), key + ":13:");
    EXPECT_THAT(screen.Starting("write|"),
                ElementsAre("write|<p>Thirteen|p=x y|q=1|sax=none|g=</p>\n"));

    screen.Take();
    EXPECT_TRUE(Link("TBX://NAVIGATE=999")); // nothing matches: nothing happens
    EXPECT_THAT(screen.Take(), IsEmpty());
    EXPECT_EQ(Selected(), key + ":13:");
}

TEST_F(CommandsTest, TreeParameterOfALinkHidesThePaneAndReachesTheStylesheet) {
    // g_Tree=0 hides the pane and goes to the stylesheet together with the other parameters, in
    // their given order.
    EXPECT_TRUE(Link("TBX://NAVIGATE=13?g_Tree=0&p=1"));
    EXPECT_FALSE(window.TreeVisible());
    EXPECT_THAT(window.Display().LastParams(), ElementsAre("g_Tree=0", "p=1"));
    EXPECT_THAT(screen.Starting("write|"),
                ElementsAre("write|<p>Thirteen|p=1|q=1|sax=none|g=</p>\n"));

    // TREE=1 shows the pane, while TREE=0 or no value hides it; each time the page is rendered
    // again with g_Tree as the first parameter.
    for (auto [address, visible] :
         std::vector<std::pair<std::string, bool>>{{"TBX://TREE=1", true},
                                                   {"TBX://TREE=0", false},
                                                   {"tbx://tree=1/", true},
                                                   {"TBX://TREE", false}}) {
        EXPECT_TRUE(Link(address));
        EXPECT_EQ(window.TreeVisible(), visible) << address;
        EXPECT_EQ(window.Display().LastParams().front(), visible ? "g_Tree=1" : "g_Tree=0")
            << address;
    }
}

TEST_F(CommandsTest, SeveralMatchesOfferAPickListThatStaysOpen) {
    std::string data = kOutline;
    // A second element with id 13 goes under 12, before 41, so NAVIGATE=13 matches two elements.
    data.replace(data.find("<I OBJECTID=\"41\""), 0, "<I OBJECTID=\"13\" LABEL=\"Again\"/>");
    window.AddFile(Catalog("twice.tbe", data), true);
    key = OnlyCatalog().Key();
    screen.Take();
    // Entry 1 is clicked first and then entry 0, so the selection ends on the 13 under 12.
    screen.pickChoices = {1, 0};
    EXPECT_TRUE(Link("TBX://NAVIGATE=13"));
    // Each entry is labelled by its parent as the parent's own parent lists it; the root is
    // listed by no parent.
    EXPECT_THAT(screen.Starting("picklist"), ElementsAre("picklist|" + key + ":12::13:=Twelve@" +
                                                         key + "|" + key + ":13:=@" + key));
    EXPECT_EQ(Selected(), key + ":12::13:"); // the last click
    // The list stays usable after its clicks, so a later click still selects.
    window.Links().PickListClick(1);
    EXPECT_EQ(Selected(), key + ":13:");
    window.Links().PickListClick(7); // no such entry
    EXPECT_EQ(Selected(), key + ":13:");
}

TEST_F(CommandsTest, OpenCatalogWaitsForTheTimerThenCallsTheNewPage) {
    std::string other = DefaultCatalog("other.tbe");
    // A subfolder for a catalog reached by a relative path.
    ASSERT_EQ(mkdir((files.Dir() + "/sub").c_str(), 0700), 0);
    std::string nested = DefaultCatalog("sub/cat.tbe");
    struct Case {
        std::string address, opens, command;
    };
    // A bare name finds other.tbe in the catalog's folder; a leading slash or backslashes, with
    // default.asp in any case, reach the nested file, and the query after it becomes the command.
    for (const Case& c : std::vector<Case>{
             {"TBX://OPENCATALOG=other", other, ""},
             {"TBX://OPENCATALOG=/sub/cat.tbe/default.asp?go", nested, "go"},
             {"TBX://OPENCATALOG=sub\\cat.tbe/Default.asp?it's", nested, "it's"},
         }) {
        // Each case first reopens the original catalog.
        window.AddFile(path, true);
        screen.Take();
        EXPECT_TRUE(Link(c.address));
        // The link only arms a 300 ms timer; nothing opens yet.
        EXPECT_THAT(screen.Take(), ElementsAre("timer|300")) << c.address;
        EXPECT_EQ(window.Links().PendingOpen(), c.opens);
        // The timer opens the pending file in place of the shown catalog.
        window.Links().tmrMisc_Timer();
        ASSERT_EQ(window.Catalogs().Count(), 1u);
        EXPECT_EQ(OnlyCatalog().Path(), c.opens);
        std::vector<std::string> effects = screen.Take();
        if (c.command.empty()) {
            EXPECT_THAT(screen.Starting("script|"), IsEmpty());
        } else {
            // The query runs last as a Command call, with its quote escaped by a backslash.
            EXPECT_EQ(effects.back(), "script|Command('" +
                                          (c.command == "go" ? "go" : std::string("it\\'s")) +
                                          "');");
        }
        // Once opened, nothing is left pending.
        EXPECT_EQ(window.Links().PendingOpen(), "");
    }
}

TEST_F(CommandsTest, NothingAPageAsksForRunsInsideADialog) {
    const std::string other = DefaultCatalog("other.tbe");
    // A page arms an open, then asks for a save dialog; the timer fires and the page keeps
    // following links while the dialog is up.
    ASSERT_TRUE(Link("TBX://OPENCATALOG=other"));
    int inside = 0;
    // Counts entries into the dialog; a SAVEAS opened inside it would raise the count.
    screen.duringDialog = [&] {
        ++inside;
        window.Links().tmrMisc_Timer();
        EXPECT_TRUE(Link("TBX://NOSUCHCOMMAND"));
        EXPECT_TRUE(Link("TBX://SAVEAS=NOTES"));
    };
    screen.saveAnswer = files.Dir() + "/notes.xml";
    screen.Take();
    EXPECT_TRUE(Link("TBX://SAVEAS=NOTES"));
    // Cleared so later dialogs run nothing.
    screen.duringDialog = nullptr;
    // One dialog, nothing opened under it, the open still waiting for its turn.
    EXPECT_EQ(inside, 1);
    EXPECT_EQ(screen.Starting("message|").size(), 0u);
    EXPECT_EQ(screen.Starting("save dialog|").size(), 1u);
    EXPECT_EQ(OnlyCatalog().Path(), path);
    // The save is still written although the timer fired while the dialog was up.
    EXPECT_TRUE(FileExists(files.Dir() + "/notes.xml"));
    // The open is still waiting and goes through on the next tick.
    EXPECT_EQ(window.Links().PendingOpen(), other);
    window.Links().tmrMisc_Timer();
    EXPECT_EQ(OnlyCatalog().Path(), other);

    // A storm of failing links gives one box, not boxes inside boxes.
    screen.Take();
    // A thousand failing links arrive while the first failure's box is up.
    screen.duringDialog = [&] {
        for (int i = 0; i < 1000; ++i)
            Link("TBX://NOSUCHCOMMAND");
    };
    EXPECT_TRUE(Link("TBX://OTHERCOMMAND"));
    screen.duringDialog = nullptr;
    EXPECT_EQ(screen.Starting("message|").size(), 1u);
}

// A user-data window whose browser, the first time, waits for its blank page in a loop of its
// own: the events that run there are `during`.
class WaitingUserWindow : public UserWindow {
  public:
    // Runs `during` on every call, as if events ran while the window waits for its page.
    Browser& Pane() override {
        if (during)
            during();
        return pane;
    }
    // Captions are recorded, not shown.
    void Show(int, int, const std::string& caption) override { shown.push_back(caption); }

    RecordingScreen pane;
    std::function<void()> during;
    std::vector<std::string> shown;
};

TEST_F(CommandsTest, UserWindowWaitingForItsPageKeepsTheCatalogOpen) {
    const std::string notes =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"*\"><p>notes</p></xsl:template></xsl:stylesheet>";
    const std::string withNotes = Catalog("notes.tbe", kOutline,
                                          "<VIEWS><VIEW NAME=\"Notes\" DISPLAY=\"0\" DEFAULT=\"0\" "
                                          "USER=\"1\"><XSL ID=\"20\"/></VIEW></VIEWS>",
                                          {{20, notes, false}});
    const std::string other = DefaultCatalog("other.tbe");
    window.AddFile(withNotes, true);
    ASSERT_EQ(window.Catalogs().Count(), 1u) << ::testing::PrintToString(screen.Take());
    ASSERT_NE(OnlyCatalog().Views().Find("Notes"), nullptr);
    WaitingUserWindow user;
    window.UserData().SetUserWindow(&user);
    // A page arms an open, then shows the user data; the timer fires while the user window
    // waits for its first page.
    ASSERT_TRUE(Link("TBX://OPENCATALOG=other"));
    user.during = [&] { window.Links().tmrMisc_Timer(); };
    // Oversized WIDTH and HEIGHT still lead to one Show and the notes page written into the user
    // pane.
    EXPECT_TRUE(Link("TBX://VIEW=Notes?WIDTH=100000&HEIGHT=100000"));
    // Detached before `user` goes out of scope at the end of the test.
    window.UserData().SetUserWindow(nullptr);
    // The timer that fired during the wait did not switch catalogs.
    EXPECT_EQ(OnlyCatalog().Path(), withNotes);
    EXPECT_NE(user.pane.page.find("<p>notes</p>"), std::string::npos) << user.pane.page;
    EXPECT_EQ(user.shown.size(), 1u);
    // Once the wait is over, the timer opens the pending file.
    window.Links().tmrMisc_Timer();
    EXPECT_EQ(OnlyCatalog().Path(), other);
}

TEST_F(CommandsTest, AddressesThatAreNotCommandsOrFailGoOnAsNavigations) {
    EXPECT_FALSE(Link("http://example.com/TBX://NAVIGATE=41"));
    EXPECT_FALSE(Link("file:///tmp/page.htm"));
    EXPECT_FALSE(Link(""));
    // Commands that fail (an unknown view, a bad XPath, an empty target, deep nesting) return
    // false and record nothing.
    EXPECT_FALSE(Link("TBX://VIEW=No such view"));
    EXPECT_FALSE(Link("TBX://NAVIGATE=//[")); // not an XPath
    EXPECT_FALSE(Link("TBX://NAVIGATE="));
    EXPECT_FALSE(Link("TBX://NAVIGATE=" + std::string(100000, '(')));
    EXPECT_THAT(screen.Take(), IsEmpty());
    // The box once; the same message again right after it goes to the status bar.
    EXPECT_TRUE(Link("TBX://"));
    EXPECT_THAT(screen.Take(),
                ElementsAre("message|ORX Zavizedu|information|Feature not implemented."));
    // Unknown commands such as these repeat the same message, so it goes to the status bar instead
    // of a box.
    for (const char* address : {"TBX://FOO=1", "TBX:///"}) {
        EXPECT_TRUE(Link(address));
        EXPECT_THAT(screen.Take(), ElementsAre("status|Feature not implemented."));
    }
    // With no catalog open every navigation proceeds.
    window.RemoveCatalog();
    // With no catalog, even a valid NAVIGATE returns false.
    EXPECT_FALSE(Link("TBX://NAVIGATE=41"));
}

TEST_F(CommandsTest, ViewsMenuFollowsTheShownCatalog) {
    // Views fill the items from index 1 onward; index 3 is hidden because this catalog has only
    // two views.
    const auto& menu = window.ViewsMenu();
    EXPECT_TRUE(menu[0].visible);
    EXPECT_EQ(menu[1].caption, "Main");
    EXPECT_TRUE(menu[1].checked);
    EXPECT_EQ(menu[2].caption, "Other");
    EXPECT_FALSE(menu[3].visible);

    // Index 2 is Other.
    window.mnuviews_Click(2);
    EXPECT_EQ(OnlyCatalog().CurrentView(), "Other");
    EXPECT_TRUE(menu[2].checked);
    EXPECT_FALSE(menu[1].checked);
    EXPECT_THAT(screen.Starting("write|"), ElementsAre("write|<i>other Root</i>\n"));
    screen.Take();
    window.mnuviews_Click(2); // already current, same parameters: nothing is written
    EXPECT_THAT(screen.Starting("write|"), IsEmpty());
    EXPECT_TRUE(Link("TBX://VIEW=other?p=2")); // view names in any case, with parameters
    EXPECT_THAT(window.Display().LastParams(), ElementsAre("p=2"));
    EXPECT_TRUE(Link("TBX://VIEW=Main?p=2?q=3")); // two "?": no parameters
    EXPECT_EQ(OnlyCatalog().CurrentView(), "Main");
    EXPECT_THAT(window.Display().LastParams(), IsEmpty());

    // A catalog with one view lists none; one with twelve lists the first ten.
    std::string control = "<DATAFILE><DATA><R ID=\"1\" COMPRESSED=\"1\"/></DATA><TOC><XSL ID=\"2\" "
                          "ROOT=\"1\"/></TOC><VIEWS>";
    std::string views = control;
    // Twelve views, and only the last one is marked as the default.
    for (int i = 1; i <= 12; ++i)
        views += "<VIEW NAME=\"V" + std::to_string(i) + "\" DISPLAY=\"1\" DEFAULT=\"" +
                 (i == 12 ? "1" : "0") + "\"><XSL ID=\"3\"/></VIEW>";
    std::vector<Block> blocks = SimpleBlocks("<R OBJECTID=\"1\"/>");
    blocks.push_back({3, "<x/>", false});
    window.AddFile(files.Build("twelve.tbe", views + "</VIEWS></DATAFILE>", blocks), false);
    // Index 10 holds V10, since views start at index 1 and only ten are listed.
    EXPECT_EQ(menu[10].caption, "V10");
    EXPECT_TRUE(menu[10].visible);
    // No item is checked, since the default view V12 is not among the ten listed.
    EXPECT_FALSE(
        std::any_of(menu.begin(), menu.end(), [](const auto& item) { return item.checked; }));
    window.AddFile(files.Build("one.tbe",
                               control + "<VIEW NAME=\"Only\" DISPLAY=\"1\" DEFAULT=\"1\"><XSL "
                                         "ID=\"3\"/></VIEW></VIEWS></DATAFILE>",
                               blocks),
                   false);
    // With a single view, no item is visible, including index 0.
    EXPECT_FALSE(
        std::any_of(menu.begin(), menu.end(), [](const auto& item) { return item.visible; }));

    // Clicking a node of the first catalog lists its views again, its current view checked.
    window.Navigation().ClickNode(Node(key));
    // The menu now follows the clicked node's catalog.
    EXPECT_EQ(window.MenuCatalogKey(), key);
    EXPECT_TRUE(menu[1].checked);
    EXPECT_EQ(menu[3].visible, false);
}

TEST_F(CommandsTest, TreeMenuRendersWithTheTreeParameter) {
    // Hiding the tree stores g_Tree=0 as a catalog global and renders the page again with it.
    window.mntree_Click();
    EXPECT_FALSE(window.TreeVisible());
    EXPECT_THAT(OnlyCatalog().Globals(), ElementsAre("g_Tree=0"));
    EXPECT_THAT(window.Display().LastParams(), ElementsAre("g_Tree=0"));
    window.mntree_Click();
    EXPECT_TRUE(window.TreeVisible());
    EXPECT_THAT(window.Display().LastParams(), ElementsAre("g_Tree=1"));
    EXPECT_THAT(screen.Starting("tree|"), ElementsAre("tree|hidden", "tree|shown"));
}

class GroupTest : public CommandsTest {
  protected:
    std::string ReadBack(const std::string& file) { return ReadWholeFile(file); }
};

TEST_F(GroupTest, GroupFilesAreWrittenExactlyAndReadBackInOrder) {
    std::string a = DefaultCatalog("a.tbe");
    std::string b = DefaultCatalog("b.tbe");
    // b is added before a, and the group file lists the catalogs in the order they were opened.
    window.AddFile(b, false);
    window.AddFile(a, false);
    screen.saveAnswer = files.Dir() + "/Set";
    window.Groups().SaveGroup(); // not named yet: asks
    // A header line with the count, then one path per line, every line ending in CRLF.
    EXPECT_EQ(ReadBack(files.Dir() + "/Set.tbg"),
              "ORX Zavizedu Group File=3\r\n" + path + "\r\n" + b + "\r\n" + a + "\r\n");
    // The dialog's answer gains a .tbg extension, and the group keeps that file name.
    EXPECT_EQ(window.Catalogs().GroupFileName(), "Set.tbg");
    EXPECT_THAT(
        screen.Starting("save dialog|"),
        ElementsAre("save dialog|Save File As|ORX Zavizedu Group File (*.tbg)|*.tbg|Untitled"));

    // Opening the group file opens each listed catalog in turn.
    window.AddFile(files.Dir() + "/Set.tbg", true);
    std::vector<std::string> paths;
    for (const auto& entry : window.Catalogs())
        paths.push_back(entry.second->Path());
    EXPECT_EQ(paths, (std::vector<std::string>{path, b, a}));

    window.RemoveCatalog(); // the last one opened is selected
    window.RemoveCatalog(); // then the first
    screen.Take();
    window.Groups().SaveGroup(); // named: writes without asking
    EXPECT_THAT(screen.Take(), IsEmpty());
    // After two removals, only b is left in the rewritten file.
    EXPECT_EQ(ReadBack(files.Dir() + "/Set.tbg"), "ORX Zavizedu Group File=1\r\n" + b + "\r\n");

    window.RemoveCatalog();
    // An extension typed in upper case is kept as given, not added again.
    screen.saveAnswer = files.Dir() + "/empty.TBG";
    window.Groups().SaveGroupAs();
    // With no catalog open, only the header with count 0 is written.
    EXPECT_EQ(ReadBack(files.Dir() + "/empty.TBG"), "ORX Zavizedu Group File=0\r\n");
}

TEST_F(GroupTest, ReplacingAsksAndAFailedWriteKeepsTheOldFile) {
    std::string existing = files.Write("old.tbg", "old group");
    screen.saveAnswer = files.Dir() + "/old";
    // questionAnswer starts as No.
    window.Groups().SaveGroupAs(); // answered No
    // The question shows the full path followed by CRLF-separated lines.
    EXPECT_THAT(screen.Starting("message|"),
                ElementsAre("message|Save Tabulon Group File|question|" + existing +
                            "\r\nThis file already exists.\r\n\r\nReplace existing file?"));
    EXPECT_EQ(ReadBack(existing), "old group");
    // Declining the replace leaves the group unnamed.
    EXPECT_FALSE(window.Catalogs().GroupNamed());

    screen.questionAnswer = MessageAnswer::Yes;
    window.Groups().SaveGroupAs();
    // Yes overwrites the file with the current group.
    EXPECT_EQ(ReadBack(existing), "ORX Zavizedu Group File=1\r\n" + path + "\r\n");

    // The folder cannot take a new file: the message, and the old group stays whole.
    screen.Take();
    // A read-only folder cannot take a new file, so the write fails and the old file is kept.
    ASSERT_EQ(chmod(files.Dir().c_str(), 0500), 0);
    bool written = window.Groups().WriteGroupFile();
    // Write access comes back before any assertion, so the folder can still be cleaned up.
    chmod(files.Dir().c_str(), 0700);
    if (geteuid() != 0) { // root writes anyway
        EXPECT_FALSE(written);
        std::vector<std::string> messages = screen.Starting("message|");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind("message|ORX Zavizedu|information|Couldn't save group file "
                                    "old.tbg.\r\n",
                                    0),
                  0u);
        EXPECT_EQ(ReadBack(existing), "ORX Zavizedu Group File=1\r\n" + path + "\r\n");
    }
    screen.Take();
    // A path inside a missing folder fails with one message, yet the group keeps that name.
    window.Catalogs().SetGroupFilePath(files.Dir() + "/no such folder/g.tbg");
    EXPECT_FALSE(window.Groups().WriteGroupFile());
    EXPECT_EQ(screen.Starting("message|").size(), 1u);
    EXPECT_TRUE(window.Catalogs().GroupNamed());
}

TEST_F(CommandsTest, UserDataIsSavedAndOpenedUnchangedAndPagesPrint) {
    // Attribute entities, non-ASCII text, an empty element and CDATA, all of which must survive
    // unchanged.
    const std::string notes =
        "<NOTES a=\"&quot;x&quot;\">Ünïcode &amp; &lt;tags&gt;<i/><![CDATA[a < b && c]]></NOTES>";
    ASSERT_TRUE(OnlyCatalog().UserData().LoadXml("<USER>" + notes + "</USER>"));
    screen.saveAnswer = files.Dir() + "/notes.xml";
    EXPECT_TRUE(Link("TBX://SAVEAS=NOTES"));
    const std::string saved = ReadWholeFile(files.Dir() + "/notes.xml");
    // The saved file holds exactly the NOTES element, with no wrapper and no declaration.
    EXPECT_EQ(saved, notes);

    screen.openAnswer = files.Dir() + "/notes.xml";
    EXPECT_TRUE(Link("TBX://OPEN"));
    // The opened file's text is handed to the page's tbxOpen handler.
    EXPECT_EQ(screen.Starting("tbxOpen|").back(), "tbxOpen|" + saved);

    // Cancelled dialogs: no file, no page call, no message.
    screen.Take();
    // Without answers, both dialogs count as cancelled.
    screen.saveAnswer.reset();
    screen.openAnswer.reset();
    EXPECT_TRUE(Link("TBX://SAVEAS=NOTES"));
    EXPECT_TRUE(Link("TBX://OPEN"));
    EXPECT_TRUE(screen.Starting("tbxOpen|").empty());
    EXPECT_TRUE(screen.Starting("message|").empty());
    // The earlier file is untouched.
    EXPECT_EQ(ReadWholeFile(files.Dir() + "/notes.xml"), notes);

    files.Write("bad.xml", "<not well formed");
    screen.openAnswer = files.Dir() + "/bad.xml";
    EXPECT_TRUE(Link("TBX://OPEN"));
    // A malformed file still calls tbxOpen, with empty text.
    EXPECT_EQ(screen.Starting("tbxOpen|").back(), "tbxOpen|");

    screen.Take();
    EXPECT_TRUE(Link("TBX://PRINT"));
    // The header and footer both carry the shown node's label.
    EXPECT_THAT(screen.Take(), ElementsAre("print|Root|Root"));
}

} // namespace
} // namespace zv::test
