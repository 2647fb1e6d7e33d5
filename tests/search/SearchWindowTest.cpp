// The search window's logic over small catalogs opened in the main window's logic.
#include "search/FindLayout.h"
#include "search/SearchQuery.h"
#include "window/WindowFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace zv::test {
namespace {

// Items 40, 41 (two names, one in German), 42 (inside a wrapper without id) under group 12;
// 43 and 44 under group 13 refer to 40, and 43 has a second kind of name.
const char* const kData =
    "<R OBJECTID=\"7\" LABEL=\"Root\">"
    "<G OBJECTID=\"12\" LABEL=\"Twelve\">"
    "<I OBJECTID=\"40\" LABEL=\"Forty\"><N>ABC</N><P>1.5</P></I>"
    "<I OBJECTID=\"41\" LABEL=\"Forty-one\"><N>CAB</N><N LANG=\"de\">abc</N><P>2</P></I>"
    "<W><I OBJECTID=\"42\" LABEL=\"Forty-two\"><N> ab </N><P>3</P></I></W>"
    "</G>"
    "<G OBJECTID=\"13\" LABEL=\"Thirteen\">"
    "<I OBJECTID=\"43\" LABEL=\"Forty-three\"><N>xyz</N><ALT>zab</ALT><USE REF=\"40\"/></I>"
    "<I OBJECTID=\"44\" LABEL=\"Forty-four\"><N>qqq</N><USE REF=\"40\"/></I>"
    "</G>"
    "</R>";

const char* const kSchema =
    "<SEARCH><QUERY>"
    "<E LABEL=\"Name\" NODE=\"I/N\" PATH=\"..\"/>"
    "<E LABEL=\"name\" NODE=\"I/ALT\" PATH=\"..\"/>"
    "<E LABEL=\"Lang\" NODE=\"I/N[@LANG='$g_lang']\" PATH=\"..\"/>"
    "<E LABEL=\"Used\" NODE=\"I/N\" PATH=\"..\" SRC=\".\" "
    "SRCLOCATION=\"//I[@OBJECTID=$srcId] | //USE[@REF=$srcId]/..\"/>"
    "<E LABEL=\"Broken\" NODE=\"I/N[\" PATH=\"..\"/>"
    "<E LABEL=\"Broken\" NODE=\"G/*\" PATH=\".\"/>"
    "<E LABEL=\"Broken\" NODE=\"I/N\" PATH=\"..\"/>"
    "<E LABEL=\"NoSrc\" NODE=\"I/N\" PATH=\"..\" SRCLOCATION=\"//I[@OBJECTID=$srcId]\"/>"
    "</QUERY><DISPLAY>"
    "<C LABEL=\"Name\" NODE=\"N\"/>"
    "<C LABEL=\"Id\" NODE=\"@OBJECTID\" PARAM=\"id\"/>"
    "<C LABEL=\"Where\" NODE=\"../@LABEL\" USELOCATION=\"1\" PARAM=\"at\"/>"
    "<C LABEL=\"Price\" NODE=\"P\" PARAM=\"\"/>"
    "<C LABEL=\"Bad\" NODE=\"P[\"/>"
    "</DISPLAY></SEARCH>";

const char* const kPath40 = "R[@OBJECTID=7]/G[@OBJECTID=12]/I[@OBJECTID=40]";

// The search window's screen: records what it is asked and hands navigation to the main
// window. `onEvents` runs whenever the search lets events run.
class RecordingFind : public FindHost {
  public:
    explicit RecordingFind(MainWindow& window) : window_(window) {}

    void ProcessEvents() override {
        ++events;
        if (onEvents)
            onEvents();
    }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void SuspendListDrawing(bool suspend) override {
        suspended += suspend ? 1 : -1;
        EXPECT_GE(suspended, 0);
        EXPECT_LE(suspended, 1);
    }
    void RowInserted(size_t position, const SearchRow& row) override {
        EXPECT_EQ(suspended, 1) << "a row is drawn only while drawing is suspended";
        inserted.push_back(std::to_string(position) + ":" + row.columns.at(1));
    }
    void SetScreenBusy(bool busy) override { screenBusy = busy; }
    void SetAnimationPlaying(bool playing) override { animation = playing; }
    void StateChanged() override { ++stateChanges; }
    void SyncTreeDom(CExplorerPricelist& catalog, xmlNodePtr element,
                     const std::string& paramText) override {
        ++navigations;
        window_.SyncTreeDom(catalog, element, paramText);
    }

    int events = 0;
    int suspended = 0;
    int navigations = 0;
    int stateChanges = 0;
    bool screenBusy = false;
    bool animation = false;
    std::vector<std::string> errors;
    std::vector<std::string> inserted;
    std::function<void()> onEvents;

  private:
    MainWindow& window_;
};

class SearchTest : public WindowTest {
  protected:
    std::string SearchCatalog(const std::string& name, const std::string& schema = kSchema) {
        return Catalog(name, kData, schema);
    }
    // Opens the catalogs, then the search window.
    void Open(const std::vector<std::string>& paths) {
        bool first = true;
        for (const std::string& path : paths) {
            window.AddFile(path, first);
            first = false;
        }
        find.Load();
    }
    int32_t Search(const std::string& attribute, const std::string& comparison,
                   const std::string& text) {
        EXPECT_TRUE(find.SelectAttribute(attribute)) << attribute;
        EXPECT_TRUE(find.SelectComparison(comparison)) << comparison;
        find.SetSearchText(text);
        return find.cmdSearch_Click();
    }
    // Column `column` of the rows in display order.
    std::vector<std::string> Column(size_t column) {
        std::vector<std::string> values;
        for (size_t i = 0; i < find.RowCount(); ++i)
            values.push_back(find.DisplayRow(i).columns.at(column));
        return values;
    }

    RecordingFind host{window};
    SearchWindow find{window.Catalogs(), host};
};

TEST(MatchesTextTest, ComparisonsIgnoreCaseAndUseTheTextAsTyped) {
    struct Case {
        const char* comparison;
        const char* search;
        const char* candidate;
        bool matches;
    };
    const Case cases[] = {
        {"Starts With", "ab", "ABC", true},
        {"Starts With", "ab", "CAB", false},
        {"Starts With", " ab", "ab", false},
        {"Starts With", "abcd", "abc", false},
        {"Contains", "ab", "CAB", true},
        {"Contains", " b", "ab", false},
        {"Contains", " b", "a B", true},
        {"Equals", " ab ", "AB", true},
        {"Equals", "ab", "  aB ", true},
        {"Equals", "ab", "abc", false},
        {"Equals", "ab", "ab\t", false}, // only spaces are trimmed
        {"contains", "B", "ab", true},   // the comparison's case does not matter
        {"Like", "ab", "ab", false},
        {"Starts With",
         "\xC3\x84"
         "B",
         "\xC3\xA4"
         "bc",
         true},                                      // Ä / ä
        {"Equals", "\xC5\xA0", "\xC5\xA1", true},    // Š / š
        {"Contains", "\xC3\xBF", "x\xC5\xB8", true}, // ÿ / Ÿ
        {"Equals", "\xC3\x97", "\xC3\xB7", false},   // × is not ÷
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesText(c.comparison, c.search, c.candidate), c.matches)
            << c.comparison << " '" << c.search << "' on '" << c.candidate << "'";
    }
}

TEST_F(SearchTest, LoadBuildsListsFromCatalogsWithASchema) {
    // The first catalog has no schema: it neither offers attributes nor decides the columns.
    Open({DefaultCatalog(), SearchCatalog("a.tbe"),
          SearchCatalog("b.tbe",
                        "<SEARCH><QUERY><E LABEL=\"USED\" NODE=\"I\" PATH=\".\"/>"
                        "<E LABEL=\"Other\" NODE=\"I\" PATH=\".\"/></QUERY>"
                        "<DISPLAY><C LABEL=\"Elsewhere\" NODE=\".\"/></DISPLAY></SEARCH>")});
    EXPECT_EQ(find.Attributes(),
              (std::vector<std::string>{"Name", "Lang", "Used", "Broken", "NoSrc", "Other"}));
    EXPECT_EQ(find.AttributeText(), "Name");
    EXPECT_EQ(find.Columns(), (std::vector<std::string>{"Name", "Id", "Where", "Price", "Bad"}));
    EXPECT_EQ(find.Comparison(), "Starts With");
    EXPECT_FALSE(find.FindNowEnabled());
    EXPECT_FALSE(find.StopEnabled());
    EXPECT_TRUE(find.Busy());

    find.SetSearchText("a");
    EXPECT_TRUE(find.FindNowEnabled());
    find.SetSearchText("");
    EXPECT_FALSE(find.FindNowEnabled());
    EXPECT_EQ(find.cmdSearch_Click(), 0);
    EXPECT_EQ(find.Status(), "") << "an empty text starts no search";
}

TEST_F(SearchTest, NoCatalogMeansNoAttributeAndNothingEvaluated) {
    find.Load();
    EXPECT_TRUE(find.Attributes().empty());
    EXPECT_EQ(find.SelectedAttribute(), -1);
    EXPECT_TRUE(find.Columns().empty());
    find.SetSearchText("ab");
    EXPECT_EQ(find.cmdSearch_Click(), 0);
    EXPECT_EQ(find.Status(), "0 records found");
    EXPECT_FALSE(find.Busy());
}

TEST_F(SearchTest, RowsCarryKeysTagsAndColumns) {
    Open({SearchCatalog("a.tbe")});
    const std::string catalogKey = OnlyCatalog().Key();
    // 41 matches twice (CAB and abc) and gives one row; the entry labelled "name" runs too.
    EXPECT_EQ(Search("Name", "Contains", "ab"), 4);
    EXPECT_EQ(find.Status(), "4 records found");
    EXPECT_TRUE(host.errors.empty());
    ASSERT_EQ(find.RowCount(), 4u);
    const SearchRow& first = find.DisplayRow(0);
    EXPECT_EQ(first.key, std::string("k_40:-:") + kPath40 + ":-:id=40:-:at=Twelve");
    EXPECT_EQ(first.tag, catalogKey + "!!!id=40&at=Twelve");
    EXPECT_EQ(first.columns, (std::vector<std::string>{"ABC", "40", "Twelve", "1.5", ""}));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"ABC", "CAB", " ab ", "xyz"}));
    // The wrapper has no label: the row of 42 reads an empty "Where".
    EXPECT_EQ(find.DisplayRow(2).tag, catalogKey + "!!!id=42&at=");
    EXPECT_TRUE(find.Exists(first.key));
    EXPECT_FALSE(find.Exists("k_40:-:" + std::string(kPath40)));
    EXPECT_EQ(host.suspended, 0);
    EXPECT_FALSE(host.animation);
    EXPECT_FALSE(find.Busy());
    EXPECT_TRUE(find.FindNowEnabled());

    // A new search clears the previous rows.
    EXPECT_EQ(Search("Name", "Equals", "ab"), 1);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"42"}));
}

TEST_F(SearchTest, RowsOfTwoCatalogsWithTheSameKeyAreOne) {
    Open({SearchCatalog("a.tbe"), SearchCatalog("b.tbe")});
    EXPECT_EQ(Search("Name", "Equals", "XYZ"), 1);
    ASSERT_EQ(find.RowCount(), 1u);
    EXPECT_EQ(find.DisplayRow(0).tag, window.Catalogs().Item(1).Key() + "!!!id=43&at=Thirteen");
}

TEST_F(SearchTest, GlobalParametersAreAppliedToNode) {
    Open({SearchCatalog("a.tbe")});
    EXPECT_EQ(Search("Lang", "Contains", "ab"), 0) << "$g_lang is not set yet";
    EXPECT_TRUE(host.errors.empty());
    OnlyCatalog().UpdateGlobals("g_lang=de");
    EXPECT_EQ(Search("Lang", "Contains", "ab"), 1);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"41"}));
}

TEST_F(SearchTest, LocationsGiveOneRowEachAndNavigateToTheirOwnElement) {
    Open({SearchCatalog("a.tbe")});
    // 40 is used by itself, 43 and 44; 41 only by itself.
    EXPECT_EQ(Search("Used", "Equals", "abc"), 4);
    ASSERT_EQ(find.RowCount(), 4u);
    EXPECT_EQ(find.DisplayRow(1).key,
              "k_40:-:R[@OBJECTID=7]/G[@OBJECTID=13]/I[@OBJECTID=43]:-:id=40:-:at=Thirteen");
    // Columns without USELOCATION read the record; "Where" reads the location's parent.
    EXPECT_EQ(Column(2), (std::vector<std::string>{"Twelve", "Thirteen", "Thirteen", "Twelve"}));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"ABC", "ABC", "ABC", "CAB"}));

    find.RowMouseDown(2);
    EXPECT_EQ(host.navigations, 1);
    EXPECT_EQ(window.LastNodeKey(), OnlyCatalog().Key() + ":13::44:");
    EXPECT_EQ(window.LastParams(), (ParamList{"id=40", "at=Thirteen"}));
    EXPECT_FALSE(host.screenBusy);

    // A press below the rows does nothing.
    find.RowMouseDown(4);
    EXPECT_EQ(host.navigations, 1);
}

TEST_F(SearchTest, ClickingARowSelectsTheRecordWithTheRowsParameters) {
    Open({SearchCatalog("a.tbe")});
    Search("Name", "Starts With", "x");
    ASSERT_EQ(find.RowCount(), 1u);
    find.RowMouseDown(0);
    EXPECT_EQ(window.LastNodeKey(), OnlyCatalog().Key() + ":13::43:");
    ASSERT_NE(window.Tree().Selected(), nullptr);
    EXPECT_EQ(window.Tree().Selected()->Key(), OnlyCatalog().Key() + ":13::43:");
    EXPECT_EQ(window.LastParams(), (ParamList{"id=43", "at=Thirteen"}));

    // Once the catalog is closed its rows lead nowhere.
    window.RemoveCatalog();
    find.RowMouseDown(0);
    EXPECT_EQ(host.navigations, 1);
}

TEST_F(SearchTest, AFailingEntryIsReportedAndTheSearchGoesOn) {
    Open({SearchCatalog("a.tbe")});
    // Entry 1 has a bad NODE; entry 2 adds 40 and 41, then meets the wrapper (no OBJECTID);
    // entry 3 still runs and adds 42.
    EXPECT_EQ(Search("Broken", "Contains", "a"), 3);
    EXPECT_EQ(host.errors, (std::vector<std::string>(
                               2, "There was an unexpected error processing this search.")));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"40", "41", "42"}));
    EXPECT_EQ(find.Status(), "3 records found");
    EXPECT_EQ(host.suspended, 0);

    host.errors.clear();
    EXPECT_EQ(Search("NoSrc", "Contains", "a"), 0) << "SRCLOCATION needs SRC";
    EXPECT_EQ(host.errors.size(), 1u);
}

TEST_F(SearchTest, DisplayWithoutColumnsAddsNoRow) {
    Open({SearchCatalog("a.tbe", "<SEARCH><QUERY><E LABEL=\"Name\" NODE=\"I/N\" PATH=\"..\"/>"
                                 "</QUERY><DISPLAY/></SEARCH>")});
    EXPECT_EQ(Search("Name", "Contains", "a"), 0);
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(host.suspended, 0);
}

TEST_F(SearchTest, FirstClickOnTheFirstColumnSortsDescending) {
    Open({SearchCatalog("a.tbe")});
    Search("Name", "Contains", "ab");
    find.ColumnClick(0);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"xyz", "CAB", "ABC", " ab "}));
    find.ColumnClick(0);
    EXPECT_EQ(Column(0), (std::vector<std::string>{" ab ", "ABC", "CAB", "xyz"}));
    // Another column starts ascending; the first column afterwards starts ascending too.
    find.ColumnClick(2);
    EXPECT_EQ(Column(2), (std::vector<std::string>{"", "Thirteen", "Twelve", "Twelve"}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"42", "43", "40", "41"})) << "stable";
    find.ColumnClick(0);
    EXPECT_EQ(find.SortOrder(), 0);
    EXPECT_EQ(Column(0), (std::vector<std::string>{" ab ", "ABC", "CAB", "xyz"}));

    // Rows of a later search go where the sort puts them.
    find.ColumnClick(0);
    host.inserted.clear();
    Search("Name", "Contains", "ab");
    EXPECT_EQ(Column(0), (std::vector<std::string>{"xyz", "CAB", "ABC", " ab "}));
    EXPECT_EQ(host.inserted, (std::vector<std::string>{"0:40", "0:41", "2:42", "0:43"}));
}

TEST_F(SearchTest, StopIsNoticedAfterTheCurrentCandidate) {
    Open({SearchCatalog("a.tbe")});
    host.onEvents = [&] {
        EXPECT_TRUE(find.StopEnabled());
        EXPECT_TRUE(host.animation);
        find.CmdStop_Click();
    };
    EXPECT_EQ(Search("Name", "Contains", "ab"), 1);
    EXPECT_EQ(find.Status(), "1 records found");
    EXPECT_FALSE(find.StopEnabled());

    // With locations, Stop ends the search after the first location row.
    EXPECT_EQ(Search("Used", "Equals", "abc"), 1);

    // The next search starts afresh.
    host.onEvents = nullptr;
    EXPECT_EQ(Search("Name", "Contains", "ab"), 4);
}

TEST_F(SearchTest, NoSecondSearchStartsInsideARunningOne) {
    Open({SearchCatalog("a.tbe")});
    int nested = -1;
    host.onEvents = [&] {
        find.SetSearchText("x");
        EXPECT_FALSE(find.FindNowEnabled());
        nested = find.cmdSearch_Click();
        EXPECT_FALSE(find.ListDoubleClick()) << "a double click does not close it meanwhile";
    };
    EXPECT_EQ(Search("Name", "Contains", "ab"), 4);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(find.RowCount(), 4u);
    EXPECT_TRUE(find.FindNowEnabled());
    EXPECT_TRUE(find.ListDoubleClick());
}

TEST_F(SearchTest, ClickDuringASearchLeavesTheHourglassUntilItEnds) {
    Open({SearchCatalog("a.tbe")});
    bool clicked = false;
    host.onEvents = [&] {
        if (!clicked && find.RowCount() > 0) {
            clicked = true;
            find.RowMouseDown(0);
            EXPECT_TRUE(host.screenBusy);
        }
    };
    Search("Name", "Contains", "ab");
    EXPECT_EQ(host.navigations, 1);
    EXPECT_FALSE(host.screenBusy);
}

TEST_F(SearchTest, ClosingWindowOrCatalogDuringASearchEndsIt) {
    Open({SearchCatalog("a.tbe")});
    host.onEvents = [&] { window.RemoveCatalog(); };
    EXPECT_EQ(Search("Name", "Contains", "ab"), 1);
    EXPECT_EQ(window.Catalogs().Count(), 0u);

    // Closing the search window: the search ends and draws nothing more.
    Open({SearchCatalog("b.tbe")});
    size_t drawnAtClose = 0;
    host.onEvents = [&] {
        find.Unloading();
        drawnAtClose = host.inserted.size() + static_cast<size_t>(host.stateChanges);
    };
    EXPECT_EQ(Search("Name", "Contains", "ab"), 1);
    EXPECT_EQ(host.inserted.size() + static_cast<size_t>(host.stateChanges), drawnAtClose);
    EXPECT_FALSE(find.Searching());
    EXPECT_EQ(find.cmdSearch_Click(), 0) << "an unloaded window searches no more";
}

TEST(FindLayoutTest, ResizeRule) {
    const double tpp = 15; // 96 dpi
    FindGeometry g;
    LayoutFind(g, FindGeometry::kClientWidth, FindGeometry::kClientHeight, tpp, tpp);
    EXPECT_DOUBLE_EQ(g.cmdSearch.left, 6285 - 1215 - 150);
    EXPECT_DOUBLE_EQ(g.CmdStop.left, g.cmdSearch.left);
    EXPECT_DOUBLE_EQ(g.cmbAttribute.width, 4920 - 1200 - 150 - 15);
    EXPECT_DOUBLE_EQ(g.txtSearchText.width, g.cmbAttribute.width);
    EXPECT_DOUBLE_EQ(g.ListView1.left, 0);
    EXPECT_DOUBLE_EQ(g.ListView1.top, 600 + 345 + 750);
    EXPECT_DOUBLE_EQ(g.ListView1.width, 6285);
    EXPECT_DOUBLE_EQ(g.ListView1.height, 4230 - (1080 + 285 + 150) - 375 - 150);
    EXPECT_DOUBLE_EQ(g.StatusBar1.top, 4230 - 375);
    EXPECT_DOUBLE_EQ(g.animLeftPixels, ((1215 - 48 * 15) / 2.0 + 4920) / 15);
    EXPECT_DOUBLE_EQ(g.animTopPixels, (600 + 345) / 15.0);

    // Too small: the fields and the list keep their sizes; the buttons still move.
    LayoutFind(g, 2000, 1000, tpp, tpp);
    EXPECT_DOUBLE_EQ(g.cmbAttribute.width, 4920 - 1200 - 150 - 15);
    EXPECT_DOUBLE_EQ(g.ListView1.height, 4230 - (1080 + 285 + 150) - 375 - 150);
    EXPECT_DOUBLE_EQ(g.cmdSearch.left, 2000 - 1215 - 150);
}

} // namespace
} // namespace zv::test
