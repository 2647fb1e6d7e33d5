#pragma once

#include "group/CExplorerPricelists.h"
#include "search/ResultOrder.h"

#include <libxml/tree.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zv {

// One row of the result list.
struct SearchRow {
    std::string key;
    std::string tag; // catalog key & "!!!" & parameter text
    // One value for each of the window's columns: the row's catalog fills the columns its
    // own schema labels, the others stay empty.
    std::vector<std::string> columns;
};

// What the search window's logic needs from its screen. The Qt window draws; the headless
// session prints; the defaults do nothing.
class FindHost {
  public:
    virtual ~FindHost() = default;

    // Lets pending window events run once (Stop, clicks on rows, closing).
    virtual void ProcessEvents() {}
    // A critical message box titled "ORX Zavizedu".
    virtual void ShowError(const std::string& text) = 0;
    // Why a step failed that the search passes over or reports only by its fixed message:
    // for the log, never for a message box.
    virtual void Diagnostic(const std::string& text) = 0;
    // The search window's own pointer, and the screen-wide one.
    virtual void SetWindowBusy(bool) {}
    virtual void SetScreenBusy(bool) {}
    virtual void SetAnimationPlaying(bool) {}
    // Drawing of the result list suspended while a row is built.
    virtual void SuspendListDrawing(bool) {}
    virtual void RowsCleared() {}
    // The columns (SearchWindow::Columns) changed. A search that starts with other columns
    // than the last one also switches the sort off.
    virtual void ColumnsChanged() {}
    // A row was added at `position` of the display order.
    virtual void RowInserted(size_t position, const SearchRow& row) = 0;
    // The display order changed as a whole (sorting switched on or changed).
    virtual void RowsReordered() {}
    // The row at `position` of the display order becomes the selected one.
    virtual void RowSelected(size_t) {}
    // Buttons or status text changed.
    virtual void StateChanged() {}
    // The main window's SyncTreeDom.
    virtual void SyncTreeDom(CExplorerPricelist& catalog, xmlNodePtr element,
                             const std::string& paramText) = 0;
};

// The comparisons offered, in list order.
extern const char* const kComparisons[3];
// The text of a failing query entry's message.
extern const char* const kSearchErrorText;

// Whether `candidate` passes `comparison` ("Starts With", "Contains", "Equals", any case)
// against `searchText`, letters compared without regard to case.
bool MatchesText(const std::string& comparison, const std::string& searchText,
                 const std::string& candidate);
// The text of the first node that `display`'s NODE selects below `element`; empty on any
// failure, whose reason goes to `failure` when given.
std::string DisplayValue(const CExplorerPricelist& catalog, xmlNodePtr element, xmlNodePtr display,
                         std::string* failure = nullptr);
// Case folding for comparisons: ASCII and the letters of windows-1252, in UTF-8.
std::string FoldText(const std::string& text);

// The search window without a toolkit: its lists, its result rows, the search loops and
// navigation to a row. The Qt window and the headless session both drive it.
class SearchWindow {
  public:
    SearchWindow(CExplorerPricelists& catalogs, FindHost& host);
    SearchWindow(const SearchWindow&) = delete;
    SearchWindow& operator=(const SearchWindow&) = delete;

    // Builds the attribute and comparison lists and the columns from the open catalogs.
    void Load();

    const std::vector<std::string>& Attributes() const { return attributes_; }
    // -1 when nothing is selected.
    int SelectedAttribute() const { return selectedAttribute_; }
    std::string AttributeText() const;
    // False when no entry has that label (compared without regard to case).
    bool SelectAttribute(const std::string& label);
    const std::string& Comparison() const { return comparison_; }
    bool SelectComparison(const std::string& text);
    const std::string& SearchText() const { return searchText_; }
    void SetSearchText(const std::string& text);
    // Every label of the open catalogs' DISPLAY columns, in the order the catalogs come, a
    // label that two catalogs share (any case) once. Each row shows its values under its own
    // catalog's labels, so rows of catalogs with different schemas never mix their columns.
    // Built again when a search starts, from the catalogs open then.
    const std::vector<std::string>& Columns() const { return columns_; }
    bool FindNowEnabled() const { return findNowEnabled_; }
    bool StopEnabled() const { return stopEnabled_; }
    const std::string& Status() const { return status_; }
    bool Busy() const { return busy_; }
    bool Searching() const { return searching_; }
    bool StopRequested() const { return stopRequested_; }
    int SortColumn() const { return sortColumn_; }
    int SortOrder() const { return sortOrder_; }
    bool Sorted() const { return sorted_; }
    // Whether the sort column orders as numbers: every value in it that is not blank reads as
    // one (CellNumber). Otherwise it orders as text (CellCollation).
    bool NumericSort() const { return sorted_ && sortTexts_ == 0; }

    // Rows in the order they were added, and the display order (indexes into Rows()).
    const std::vector<SearchRow>& Rows() const { return rows_; }
    const std::vector<size_t>& DisplayOrder() const { return order_; }
    const SearchRow& DisplayRow(size_t position) const { return rows_[order_[position]]; }
    size_t RowCount() const { return rows_.size(); }

    // Find Now. Returns the count of rows added; does nothing (0) while a search runs or
    // when Find Now is disabled.
    int32_t cmdSearch_Click();
    // Stop: noticed by a running search after its current candidate.
    void CmdStop_Click() { stopRequested_ = true; }
    // The window is going away: a running search ends as by Stop and draws nothing more.
    void Unloading();
    // A click on the header of column `index` (0-based).
    void ColumnClick(int index);
    // The mouse pressed on the row at `position` of the display order.
    void RowMouseDown(size_t position);
    // A double click on the list: true when the window is to be unloaded.
    bool ListDoubleClick() const { return !busy_; }

    // The evaluation steps, public for the window and for tests.
    int32_t ProcessQueryNode(CExplorerPricelist& catalog, xmlNodePtr entry, xmlNodePtr display);
    int32_t AddSearchResult(CExplorerPricelist& catalog, xmlNodePtr entry, xmlNodePtr display,
                            xmlNodePtr source, xmlNodePtr record, xmlNodePtr location);
    bool Exists(const std::string& key) const;
    bool QuerySelected(xmlNodePtr entry) const;
    bool MatchesText(const std::string& candidate) const;

  private:
    // Whether a running search must end: Stop, or the catalog closed while events ran.
    bool Interrupted(const std::string& catalogKey, const CExplorerPricelist* catalog) const;
    void Events();
    void Changed();
    void UpdateFindNow();
    void ClearRows();
    // The union of the open catalogs' column labels (see Columns).
    std::vector<std::string> OpenCatalogColumns() const;
    // Where each of `display`'s columns goes among Columns(); a label not there yet is added.
    std::vector<size_t> ColumnPlaces(xmlNodePtr display);
    // Inserts a row where the current sort puts it; returns its display position, or nothing
    // when the row changed the whole order (a text in a column sorted as numbers so far).
    std::optional<size_t> InsertRow(SearchRow row);
    struct SortCell {
        std::optional<double> number;
        bool blank = false;
        std::string key; // collation key
    };
    SortCell SortCellOf(const SearchRow& row) const;
    bool RowBefore(size_t a, size_t b) const;
    void SortAll();

    CExplorerPricelists& catalogs_;
    FindHost& host_;
    std::vector<std::string> attributes_;
    int selectedAttribute_ = -1;
    std::string comparison_;
    std::string searchText_;
    std::vector<std::string> columns_;
    bool findNowEnabled_ = false;
    bool stopEnabled_ = false;
    std::string status_;

    bool stopRequested_ = false;
    bool busy_ = true;
    bool searching_ = false;
    bool unloading_ = false;
    bool screenLeftBusy_ = false; // a click during the search left the hourglass on
    int16_t sortColumn_ = 0;
    int16_t sortOrder_ = 0;
    bool sorted_ = false;

    // The comparison and text a running search was started with.
    std::string activeComparison_;
    std::string activeText_;

    std::vector<SearchRow> rows_;
    std::vector<size_t> order_;
    std::unordered_map<std::string, size_t> keys_; // row key -> index in rows_

    CellCollation collation_;
    std::vector<SortCell> sortCells_; // the sort column's cells, parallel to rows_ while sorted
    size_t sortTexts_ = 0;            // of them, the ones neither blank nor a number
};

} // namespace zv
