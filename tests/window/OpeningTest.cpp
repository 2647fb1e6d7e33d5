// Opening catalogs and group files, drops, the empty state and removal.
#include "support/WindowFixture.h"

#include "platform/Files.h"

namespace zv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Joined into the expected message texts, where a CR LF pair separates a message's heading from
// its detail.
const char* const kCrLf = "\r\n";

// Adds two helpers that read the window's own state rather than the recorded screen effects.
class OpeningTest : public WindowTest {
  protected:
    // Lists the path of each open catalog in the order the catalog collection yields them, so one
    // vector comparison checks both what is open and its order.
    std::vector<std::string> Paths() {
        std::vector<std::string> paths;
        for (const auto& entry : window.Catalogs())
            paths.push_back(entry.second->Path());
        return paths;
    }
    // The tree node alone is not enough: the state counts as empty only with a single root keyed
    // "K", texted "No Catalog loaded" and tagged "VOID", and also no open catalog.
    bool ShowsEmptyState() {
        NavTree& tree = window.Tree();
        return tree.Count() == 1 && tree.FirstRoot()->Key() == "K" &&
               tree.FirstRoot()->Text() == "No Catalog loaded" &&
               tree.FirstRoot()->Tag() == "VOID" && window.Catalogs().Count() == 0;
    }
};

// Opening one catalog with clearing selects its root, renders it in the "Main" view and enables
// the remove button.
TEST_F(OpeningTest, CatalogOpensWithItsRootSelectedAndRendered) {
    std::string path = DefaultCatalog();
    window.AddFile(path, true);
    CExplorerPricelist& catalog = OnlyCatalog();
    EXPECT_EQ(catalog.CurrentView(), "Main");
    TreeNode* root = window.Tree().FirstRoot();
    EXPECT_EQ(root->Key(), catalog.Key());
    EXPECT_EQ(window.Tree().Selected(), root);
    // ElementsAre fixes the order: the status names the file, the root is written once, the status
    // becomes the root's text, and only then is the path saved as a setting.
    EXPECT_THAT(screen.Take(),
                ElementsAre("status|Loading " + path, "write|<p>Root|p=|q=1|sax=none|g=</p>\n",
                            "status|Root", "setting|LastPath|" + path));
    // The caption is the root's text, a dash, then the program name.
    EXPECT_EQ(screen.caption, "Root - ORX Zavizedu");
    EXPECT_EQ(window.LastPath(), path);
    EXPECT_TRUE(window.ButtonStates().remove);
}

// Each failure is tried with clearing on, which would replace what is open if the load had
// succeeded.
TEST_F(OpeningTest, FileThatDoesNotOpenLeavesTheOpenCatalogsAsTheyWere) {
    const std::string open = DefaultCatalog();
    const std::string broken = files.Write("broken.tbe", "not a catalog at all");
    // Each case pairs a path with the prefix its single message must start with; the missing file
    // pins only the "message|" prefix, so any text passes.
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {"/data/list.txt", "message|ORX Zavizedu|critical|An unexpected error occurred loading "
                           "'/data/list.txt'" +
                               std::string(kCrLf) + "Unknown File Type."},
        {broken, "message|Tabulon Software Inc.\\ORX Zavizedu|exclamation|There were errors "
                 "loading " +
                     broken + kCrLf + "Invalid file header."},
        {files.Dir() + "/missing.tbe", "message|"},
    };
    // A good catalog is opened first so each failure has something it must leave untouched.
    window.AddFile(open, true);
    const std::string key = OnlyCatalog().Key();
    for (const Case& c : cases) {
        // Discards earlier effects so this pass sees only its own message and status.
        screen.Take();
        window.AddFile(c.path, true); // File, Open: would replace what is open
        const std::vector<std::string> messages = screen.Starting("message|");
        ASSERT_EQ(messages.size(), 1u) << c.path;
        // rfind from position 0 checks that the message starts with the expected prefix rather
        // than merely containing it.
        EXPECT_EQ(messages[0].rfind(c.message, 0), 0u) << messages[0];
        std::vector<std::string> effects = screen.Take();
        // The open catalog keeps both its path and its key, so it was neither closed nor reloaded.
        EXPECT_EQ(Paths(), std::vector<std::string>{open}) << c.path;
        EXPECT_EQ(OnlyCatalog().Key(), key);
        // No "Loading" stays behind: the status names what is shown.
        EXPECT_EQ(effects.back(), "status|Root") << c.path;
    }
    // With nothing open, a file of unknown type leaves the empty state and the caption drops back
    // to the bare program name.
    window.RemoveCatalog();
    window.AddFile("/data/list.txt", true);
    EXPECT_TRUE(ShowsEmptyState());
    EXPECT_EQ(screen.caption, "ORX Zavizedu");
}

TEST_F(OpeningTest, LastPathIsStoredWheneverACatalogRemainsOpen) {
    std::string path = DefaultCatalog();
    window.AddFile(path, true);
    // Adding without clearing still records the path as the last one, because a catalog stays open
    // after the failure.
    window.AddFile("/data/list.txt", false); // fails, yet a catalog is open
    EXPECT_EQ(window.LastPath(), "/data/list.txt");
    EXPECT_EQ(window.Catalogs().Count(), 1u);
}

// A broken header gives one exclamation message under the qualified title, unlike the critical
// message used for an unknown file type.
TEST_F(OpeningTest, LoadErrorsAreShownOnceWithTheirOwnTitle) {
    std::string broken = files.Write("broken.tbe", "not a catalog at all");
    window.AddFile(broken, false);
    EXPECT_THAT(screen.Starting("message|"),
                ElementsAre("message|Tabulon Software Inc.\\ORX Zavizedu|exclamation|There were "
                            "errors loading " +
                            broken + kCrLf + "Invalid file header."));
    // With nothing open before, the failure leaves the empty state and stores no last path.
    EXPECT_TRUE(ShowsEmptyState());
    EXPECT_EQ(window.LastPath(), "");

    screen.Take();
    // A missing file is reported exactly once as well, without leaving the empty state.
    window.AddFile(files.Dir() + "/missing.tbe", false);
    EXPECT_EQ(screen.Starting("message|").size(), 1u);
    EXPECT_TRUE(ShowsEmptyState());
}

// Adding a path that is already open changes nothing, while opening it with clearing loads it
// again.
TEST_F(OpeningTest, PathAlreadyOpenIsIgnoredByAddAndReloadedByOpen) {
    std::string path = DefaultCatalog();
    window.AddFile(path, false);
    std::string firstKey = OnlyCatalog().Key();
    screen.Take();
    window.AddFile(path, false);
    EXPECT_EQ(window.Catalogs().Count(), 1u);
    // No write shows that the repeated add did not even render.
    EXPECT_THAT(screen.Starting("write|"), IsEmpty());
    window.AddFile(path, true);
    EXPECT_EQ(window.Catalogs().Count(), 1u);
    // A new key shows the catalog was loaded anew, not kept.
    EXPECT_NE(OnlyCatalog().Key(), firstKey);
}

// The marker line is matched without regard to case and with any number after "=", lines may end
// in LF or CR LF, and paths open in file order.
TEST_F(OpeningTest, GroupFilesOpenTheirLinesInOrder) {
    std::string a = DefaultCatalog("a.tbe");
    std::string b = DefaultCatalog("b.tbe");
    struct Case {
        std::string text;
        std::vector<std::string> opened;
    };
    // The cases share the window and run in order; the last one expects a only because the third
    // case left it open, and the third shows a repeated path opens once.
    for (const Case& c : std::vector<Case>{
             {"ORX Zavizedu Group File=2\r\n" + b + "\r\n" + a + "\r\n", {b, a}},
             {"orx zavizedu group file=9\n" + a + "\n" + b, {a, b}},
             {"ORX Zavizedu Group File=1\r\n" + a + "\r\n" + a + "\r\n", {a}},
             // Not a group file: what was open stays.
             {"Some other text\r\n" + a + "\r\n", {a}},
         }) {
        // Each pass overwrites the same group file before opening it.
        std::string group = files.Write("g.tbg", c.text);
        window.AddFile(group, true);
        EXPECT_EQ(Paths(), c.opened) << c.text;
        EXPECT_THAT(screen.Starting("message|"), IsEmpty()) << c.text;
        screen.Take();
    }
}

// The group names a and then 1200 missing files, 1201 entries in all; only the first 1000 are
// tried, so a opens and the other 999 fail.
TEST_F(OpeningTest, GroupOfFailingCatalogsGivesOneSummary) {
    const std::string a = DefaultCatalog("a.tbe");
    std::string text = "ORX Zavizedu Group File=1\r\n" + a + "\r\n";
    for (int i = 0; i < 1200; ++i)
        text += files.Dir() + "/missing" + std::to_string(i) + ".tbe\r\n";
    window.AddFile(files.Write("many.tbg", text), true);
    EXPECT_EQ(Paths(), std::vector<std::string>{a});
    const std::vector<std::string> messages = screen.Starting("message|");
    ASSERT_EQ(messages.size(), 1u);
    // The summary gives the count 999 of 1000 and begins its list with the first failure,
    // missing0.
    EXPECT_EQ(messages[0].rfind("message|ORX Zavizedu|exclamation|999 of 1000 catalogs could "
                                "not be opened:" +
                                    std::string(kCrLf) + files.Dir() + "/missing0.tbe" + kCrLf,
                                0),
              0u)
        << messages[0];
    // The 201 entries beyond the limit are reported by count, not tried.
    EXPECT_NE(messages[0].find("The group names 1201 catalogs; only the first 1000 were opened."),
              std::string::npos);
    // The failure list stops before missing5, so a long group still gives one short message.
    EXPECT_EQ(messages[0].find("missing5.tbe"), std::string::npos); // the first few only
}

// An upper-case .TBG extension is still read as a group; without a marker it opens nothing, yet
// becomes the last path because a catalog is open.
TEST_F(OpeningTest, GroupWithoutMarkerStillBecomesLastPathWhileCatalogsAreOpen) {
    window.AddFile(DefaultCatalog(), true);
    std::string group = files.Write("plain.TBG", "no marker\r\n");
    window.AddFile(group, false);
    EXPECT_EQ(window.LastPath(), group);
}

// A group file that cannot be read gives a critical message quoting its path, and nothing is
// opened.
TEST_F(OpeningTest, MissingGroupFileIsReportedAndLeavesTheEmptyState) {
    window.AddFile(files.Dir() + "/gone.tbg", true);
    std::vector<std::string> messages = screen.Starting("message|");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("message|ORX Zavizedu|critical|An unexpected error occurred "
                                "loading '" +
                                    files.Dir() + "/gone.tbg'" + kCrLf,
                                0),
              0u);
    EXPECT_TRUE(ShowsEmptyState());
}

// Several group files in one drop are refused as a whole: the message appears and not even the
// plain catalog c opens.
TEST_F(OpeningTest, DropsTakeOneGroupAndAnyCatalogs) {
    std::string a = DefaultCatalog("a.tbe");
    std::string b = DefaultCatalog("b.tbe");
    std::string c = DefaultCatalog("c.tbe");
    std::string group = files.Write("set.tbg", "ORX Zavizedu Group File=1\r\n" + a + "\r\n");
    std::string other = files.Write("other.tbg", "ORX Zavizedu Group File=1\r\n" + b + "\r\n");

    window.Copy().DropFiles({group, c, other});
    EXPECT_THAT(screen.Starting("message|"),
                ElementsAre("message|ORX Zavizedu|information|Can't add more than one group file "
                            "at a time. Select a group file to start with and then choose the "
                            "'Add Catalog' menu command to load additional catalogs."));
    EXPECT_THAT(Paths(), IsEmpty());

    window.AddFile(c, true);
    // c stays open; although b was dropped first, the group's catalog a opens before b, giving c,
    // a, b.
    window.Copy().DropFiles({b, group});
    EXPECT_EQ(Paths(), (std::vector<std::string>{c, a, b}));

    // A drop is accepted when any path ends in .tbe, matched without regard to case; text files
    // alone are refused.
    EXPECT_TRUE(CopyAndDrag::AcceptsDrop({"/x/readme.txt", "/x/A.TBE"}));
    EXPECT_FALSE(CopyAndDrag::AcceptsDrop({"/x/readme.txt"}));
}

// With true the dialog asks for a catalog; with false it asks for a group file and filters on both
// extensions.
TEST_F(OpeningTest, OpenDialogUsesTitleAndFilterOfItsMode) {
    std::string path = DefaultCatalog();
    screen.openAnswer = path;
    window.OpenDialog(true);
    EXPECT_EQ(screen.Take().front(), "open dialog|Open Catalog|Catalogs (*.tbe)|*.tbe");
    // Without an answer the second dialog counts as cancelled.
    screen.openAnswer.reset();
    window.OpenDialog(false);
    EXPECT_THAT(screen.Take(), ElementsAre("open dialog|Open Tabulon Group File|Catalogs "
                                           "(*.tbg;*.tbe)|*.tbg;*.tbe"));
    EXPECT_EQ(window.Catalogs().Count(), 1u); // cancelled: nothing closed
    // The busy flag is cleared even though the dialog was cancelled.
    EXPECT_FALSE(screen.busy_);
}

// Two catalogs give five images: the program image plus two per catalog, each tagged with its
// catalog's key.
TEST_F(OpeningTest, RemovingCatalogsKeepsOtherImagesAndEndsInTheEmptyState) {
    window.AddFile(DefaultCatalog("a.tbe"), false);
    window.AddFile(DefaultCatalog("b.tbe"), false);
    std::string first = window.Catalogs().Item(1).Key();
    std::string second = window.Catalogs().Item(2).Key();
    EXPECT_EQ(window.Images().Count(), 5u);
    const std::string supportDir = window.Catalogs().Item(2).SupportDir();

    // The second catalog is selected so that RemoveCatalog removes it and not the first.
    window.Tree().Select(window.Tree().Find(second));
    screen.Take();
    window.RemoveCatalog();
    // Removal deletes the files written to the catalog's support directory.
    EXPECT_FALSE(FileExists(supportDir + "/page.htm"));
    EXPECT_EQ(window.Images().Count(), 3u);
    // The program image stays first, and the removed catalog's two images leave 5 - 2 = 3.
    EXPECT_EQ(window.Images().Item(1).key, ImageList::kProgramImageKey);
    EXPECT_EQ(window.Images().Item(2).tag, first);
    // The selection moves to the remaining catalog's root, which is rendered once.
    EXPECT_EQ(window.Tree().Selected(), window.Tree().Find(first));
    EXPECT_EQ(screen.Starting("write|").size(), 1u);

    // Removing the last catalog leaves only the program image, resets the status and page, and
    // disables the remove button.
    window.RemoveCatalog();
    EXPECT_TRUE(ShowsEmptyState());
    EXPECT_EQ(window.Images().Count(), 1u);
    EXPECT_THAT(screen.Take(), ::testing::IsSupersetOf({std::string("status|No Catalog loaded"),
                                                        std::string("navigate|default")}));
    EXPECT_FALSE(window.ButtonStates().remove);
}

// The view's XSL entry has no name, which fails the load in a way the loader does not expect.
TEST_F(OpeningTest, AnUnexpectedLoadFailureLeavesItsCauseAsADiagnostic) {
    const std::string path = Catalog("nameless.tbe", kOutline,
                                     "<VIEWS><VIEW DISPLAY=\"1\"><XSL ID=\"5\"/></VIEW></VIEWS>");
    // Both modes must report the failure the same way.
    for (bool clearFirst : {true, false}) {
        // Cleared each pass, so the equality requires exactly one diagnostic per load.
        screen.diagnostics.clear();
        screen.Take();
        window.AddFile(path, clearFirst);
        std::vector<std::string> messages = screen.Starting("message|");
        ASSERT_EQ(messages.size(), 1u) << clearFirst;
        // The person sees only the generic text, while the cause, prefixed with the path, goes to
        // the diagnostics.
        EXPECT_NE(messages[0].find("An unexpected error occurred."), std::string::npos);
        EXPECT_EQ(messages[0].find("view without a name"), std::string::npos)
            << "the person reads the load's own message";
        EXPECT_EQ(screen.diagnostics,
                  std::vector<std::string>{"loading " + path + ": view without a name"});
    }
}

} // namespace
} // namespace zv::test
