// The search window's logic over small catalogs opened in the main window's logic.
#include "search/ResultOrder.h"
#include "search/SearchQuery.h"
#include "support/WindowFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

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
    void Diagnostic(const std::string& text) override { diagnostics.push_back(text); }
    void SuspendListDrawing(bool suspend) override {
        suspended += suspend ? 1 : -1;
        EXPECT_GE(suspended, 0);
        EXPECT_LE(suspended, 1);
    }
    void RowInserted(size_t position, const SearchRow& row) override {
        EXPECT_EQ(suspended, 1) << "a row is drawn only while drawing is suspended";
        inserted.push_back(std::to_string(position) + ":" + row.columns.at(1));
    }
    void RowsReordered() override { ++reorders; }
    void ColumnsChanged() override { ++columnChanges; }
    void SetScreenBusy(bool busy) override { screenBusy = busy; }
    void SetAnimationPlaying(bool playing) override { animation = playing; }
    void StateChanged() override { ++stateChanges; }
    void SyncTreeDom(CExplorerPricelist& catalog, xmlNodePtr element,
                     const std::string& paramText) override {
        ++navigations;
        window_.Navigation().SyncTreeDom(catalog, element, paramText);
    }

    int events = 0;
    int suspended = 0;
    int navigations = 0;
    int stateChanges = 0;
    int reorders = 0;
    int columnChanges = 0;
    bool screenBusy = false;
    bool animation = false;
    std::vector<std::string> errors;
    std::vector<std::string> diagnostics;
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
    // Every catalog's columns: b's rows have a column of their own.
    EXPECT_EQ(find.Columns(),
              (std::vector<std::string>{"Name", "Id", "Where", "Price", "Bad", "Elsewhere"}));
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
    EXPECT_EQ(window.Display().LastNodeKey(), OnlyCatalog().Key() + ":13::44:");
    EXPECT_EQ(window.Display().LastParams(), (ParamList{"id=40", "at=Thirteen"}));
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
    EXPECT_EQ(window.Display().LastNodeKey(), OnlyCatalog().Key() + ":13::43:");
    ASSERT_NE(window.Tree().Selected(), nullptr);
    EXPECT_EQ(window.Tree().Selected()->Key(), OnlyCatalog().Key() + ":13::43:");
    EXPECT_EQ(window.Display().LastParams(), (ParamList{"id=43", "at=Thirteen"}));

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
    // The box says only that something failed; why goes to the log, as does a column whose
    // NODE cannot be evaluated (shown empty).
    EXPECT_THAT(host.diagnostics, ::testing::UnorderedElementsAre(
                                      "searching the catalog 1-:7:: cannot evaluate: //I/N[",
                                      "searching the catalog 1-:7:: record without OBJECTID",
                                      "the search column P[: cannot evaluate: P[",
                                      "the search column P[: cannot evaluate: P[",
                                      "the search column P[: cannot evaluate: P["));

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

TEST(CellNumberTest, ReadsPointOrCommaDecimalsAndGroupedThousands) {
    struct Case {
        const char* text;
        std::optional<double> number;
    };
    const Case cases[] = {
        {"2", 2},
        {" 100 ", 100},
        {"-3", -3},
        {"+3", 3},
        {"1.5", 1.5},
        {"1,5", 1.5},
        {".5", 0.5},
        {"1.234.567", 1234567},
        {"1,234.50", 1234.5},
        {"1.234,50", 1234.5},
        {"1,234", 1.234}, // one separator is the decimal one
        {"", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"12 EUR", std::nullopt},
        {"EUR 12", std::nullopt},
        {"1e5", std::nullopt},
        {"1.2.3", std::nullopt},       // groups of three only
        {"1,23.5", std::nullopt},      // likewise
        {"1.234,5,6", std::nullopt},   // two decimal separators
        {"1,234.567,8", std::nullopt}, // both kinds twice
    };
    for (const Case& c : cases)
        EXPECT_EQ(CellNumber(c.text), c.number) << "'" << c.text << "'";
}

class SortTest : public SearchTest {
  protected:
    // Ids 10-15 (searched by "Id" starting with 1) give names, prices and prices with a unit;
    // 20-22 (starting with 2) have a price column that turns out to be text on its last row.
    void SetUp() override {
        const std::string data =
            "<R OBJECTID=\"1\" LABEL=\"Root\"><G OBJECTID=\"2\" LABEL=\"G\">"
            "<I OBJECTID=\"10\"><N>Beta</N><P>10</P><U>10 EUR</U></I>"
            "<I OBJECTID=\"11\"><N>alpha</N><P>2</P><U>2 EUR</U></I>"
            "<I OBJECTID=\"12\"><N>Alpha</N><P>100</P><U>100 EUR</U></I>"
            "<I OBJECTID=\"13\"><N>\xC9mile</N><P>1,5</P><U/></I>" // windows-1252
            "<I OBJECTID=\"14\"><N>delta</N><P/><U>n/a</U></I>"
            "<I OBJECTID=\"15\"><N>Zeta</N><P>3.25</P><U>3 EUR</U></I>"
            "<I OBJECTID=\"20\"><N>x</N><P>9</P></I>"
            "<I OBJECTID=\"21\"><N>y</N><P>10</P></I>"
            "<I OBJECTID=\"22\"><N>z</N><P>on request</P></I>"
            "</G></R>";
        const std::string schema =
            "<SEARCH><QUERY><E LABEL=\"Id\" NODE=\"I/@OBJECTID\" PATH=\"..\"/></QUERY>"
            "<DISPLAY><C LABEL=\"Name\" NODE=\"N\"/><C LABEL=\"Price\" NODE=\"P\"/>"
            "<C LABEL=\"With unit\" NODE=\"U\"/></DISPLAY></SEARCH>";
        Open({Catalog("prices.tbe", data, schema)});
    }
};

TEST_F(SortTest, NumbersSortAsNumbersAndTextByLanguageWithoutCase) {
    ASSERT_EQ(Search("Id", "Starts With", "1"), 6);
    struct Case {
        int column;
        std::vector<std::string> ascending;
    };
    const Case cases[] = {
        // Blank first, as the empty text comes first among texts; 2 before 10 and 100.
        {1, {"", "1,5", "2", "3.25", "10", "100"}},
        // A unit makes the column text: digit by digit.
        {2, {"", "10 EUR", "100 EUR", "2 EUR", "3 EUR", "n/a"}},
        // Case does not count (equal names keep the order they were found in), É files with
        // E, and "Beta" comes after "alpha" as it would not by bytes.
        {0, {"alpha", "Alpha", "Beta", "delta", "\xC3\x89mile", "Zeta"}},
    };
    for (const Case& c : cases) {
        find.ColumnClick(c.column);
        if (find.SortOrder() != 0) // the first column's first click sorts descending
            find.ColumnClick(c.column);
        EXPECT_EQ(Column(static_cast<size_t>(c.column)), c.ascending) << "column " << c.column;
        EXPECT_EQ(find.NumericSort(), c.column == 1);
        find.ColumnClick(c.column);
        std::vector<std::string> descending(c.ascending.rbegin(), c.ascending.rend());
        if (c.column == 0) // ties keep their found order in either direction
            std::swap(descending[4], descending[5]);
        EXPECT_EQ(Column(static_cast<size_t>(c.column)), descending) << "column " << c.column;
    }
}

TEST_F(SortTest, ATextArrivingInANumberColumnResortsAllRowsAsText) {
    find.ColumnClick(1);
    ASSERT_TRUE(find.NumericSort());
    host.reorders = 0;
    host.inserted.clear();
    ASSERT_EQ(Search("Id", "Starts With", "2"), 3);
    // 9 and 10 went in as numbers; "on request" made the column text and reordered it all.
    EXPECT_EQ(host.inserted.size(), 2u);
    EXPECT_EQ(host.reorders, 1);
    EXPECT_FALSE(find.NumericSort());
    EXPECT_EQ(Column(1), (std::vector<std::string>{"10", "9", "on request"}));

    // The next search starts as numbers again.
    ASSERT_EQ(Search("Id", "Starts With", "1"), 6);
    EXPECT_TRUE(find.NumericSort());
    EXPECT_EQ(Column(1), (std::vector<std::string>{"", "1,5", "2", "3.25", "10", "100"}));
}

TEST_F(SearchTest, RowsOfCatalogsWithDifferentSchemasKeepToTheirOwnColumns) {
    // b shares "name" with a (any case), has "Code" of its own and "Where" twice: its first
    // "Where" is a's, its second a column of its own.
    const std::string other =
        "<SEARCH><QUERY><E LABEL=\"Name\" NODE=\"I/N\" PATH=\"..\"/></QUERY><DISPLAY>"
        "<C LABEL=\"Code\" NODE=\"@OBJECTID\"/><C LABEL=\"name\" NODE=\"N\"/>"
        "<C LABEL=\"Where\" NODE=\"../@LABEL\"/><C LABEL=\"Where\" NODE=\"../../@LABEL\"/>"
        "</DISPLAY></SEARCH>";
    Open({SearchCatalog("a.tbe")});
    EXPECT_EQ(find.Columns(), (std::vector<std::string>{"Name", "Id", "Where", "Price", "Bad"}));

    // b opens while the window is open: its columns come with the next search.
    window.AddFile(SearchCatalog("b.tbe", other), false);
    EXPECT_EQ(Search("Name", "Equals", "xyz"), 2);
    EXPECT_EQ(host.columnChanges, 1);
    EXPECT_EQ(find.Columns(),
              (std::vector<std::string>{"Name", "Id", "Where", "Price", "Bad", "Code", "Where"}));
    ASSERT_EQ(find.RowCount(), 2u);
    EXPECT_EQ(find.DisplayRow(0).tag, window.Catalogs().Item(1).Key() + "!!!id=43&at=Thirteen");
    EXPECT_EQ(find.DisplayRow(0).columns,
              (std::vector<std::string>{"xyz", "43", "Thirteen", "", "", "", ""}));
    EXPECT_EQ(find.DisplayRow(1).tag, window.Catalogs().Item(2).Key() + "!!!");
    EXPECT_EQ(find.DisplayRow(1).columns,
              (std::vector<std::string>{"xyz", "", "Thirteen", "", "", "43", "Root"}));

    // A search over the same catalogs keeps the columns and says nothing.
    EXPECT_EQ(Search("Name", "Equals", "xyz"), 2);
    EXPECT_EQ(host.columnChanges, 1);
}

} // namespace
} // namespace zv::test
