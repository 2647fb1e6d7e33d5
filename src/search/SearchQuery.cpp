/*
 * Runs the search window: it gathers attribute labels and display columns from each open catalog's
 * search schema, and on Find Now walks each catalog's QUERY entries whose LABEL matches the chosen
 * attribute. Each candidate node's text is compared with the search text, and each match becomes a
 * row keyed by OBJECTID, element path and PARAM values. Rows stay in rows_ in the order they were
 * found; order_ holds their displayed positions and keys_ drops repeats. Sorting caches one
 * SortCell per row and chooses numeric or text order. Host events run between steps, so a catalog
 * can close mid-search; each one is looked up again by its key, and the host hears of changes only
 * while the window is not unloading.
 */
#include "search/SearchQuery.h"

#include "platform/Text.h"
#include "platform/XmlDocument.h"
#include "tree/NodeKeys.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <stdexcept>

namespace zv {

// Index 0 is the comparison Load selects; SelectComparison stores one of these spellings whatever
// case it was given.
const char* const kComparisons[3] = {"Starts With", "Contains", "Equals"};
const char* const kSearchErrorText = "There was an unexpected error processing this search.";

namespace {

// Splits a row key of the form "k_<id>:-:<path>:-:<param>=<value>..."; RowMouseDown skips exactly
// three characters after it, so its length is relied on.
const char* const kKeySeparator = ":-:";
// Splits a row's tag into catalog key and the &-joined PARAM text; RowMouseDown also skips three
// characters after it.
const char* const kTagSeparator = "!!!";

// A query entry that cannot be evaluated; caught where the entry ends.
class EntryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// None is given for any unrecognised text, and MatchFolded then matches no candidate.
enum class CompareKind { StartsWith, Contains, Equals, None };

CompareKind ComparisonOf(const std::string& text) {
    // Only case is ignored, not surrounding spaces: "contains" gives Contains, but " Contains"
    // gives None.
    const std::string upper = UpperAscii(text);
    if (upper == "STARTS WITH")
        return CompareKind::StartsWith;
    if (upper == "CONTAINS")
        return CompareKind::Contains;
    if (upper == "EQUALS")
        return CompareKind::Equals;
    return CompareKind::None;
}

// Only the space character is trimmed, not tabs or newlines; an empty or all-space text gives an
// empty string.
std::string TrimSpaces(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// `foldedSearch` is already folded; the candidate is folded here.
bool MatchFolded(CompareKind comparison, const std::string& foldedSearch,
                 const std::string& candidate) {
    switch (comparison) {
    case CompareKind::StartsWith:
        // If the candidate is shorter than the search, the whole candidate is compared, so "ab"
        // does not start with "abc"; an empty search matches every candidate.
        return FoldText(candidate).compare(0, foldedSearch.size(), foldedSearch) == 0;
    case CompareKind::Contains:
        // An empty search text is found in every candidate.
        return FoldText(candidate).find(foldedSearch) != std::string::npos;
    case CompareKind::Equals:
        // Equals ignores leading and trailing spaces on both sides; trimming after folding is the
        // same as before it, because folding leaves spaces alone.
        return FoldText(TrimSpaces(candidate)) == TrimSpaces(foldedSearch);
    case CompareKind::None:
        break;
    }
    return false;
}

// The record's OBJECTID as a whole number, rounded as the key has always been built
// (half to even); anything that is not a number ends the entry.
long long WholeNumber(xmlNodePtr record) {
    std::optional<std::string> id = GetAttribute(record, "OBJECTID");
    if (!id)
        throw EntryError("record without OBJECTID");
    std::string text = TrimSpaces(*id);
    char* end = nullptr;
    // strtod also accepts forms such as "12.5" or "1e3". The bounds allow any value that rounds
    // into the 32-bit range. In the default rounding mode, "12.5" gives 12 and "13.5" gives 14.
    double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value) || value > 2147483647.5 ||
        value < -2147483648.5)
        throw EntryError("OBJECTID is not a whole number: " + *id);
    return static_cast<long long>(std::nearbyint(value));
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
    // The search resumes after the inserted text, so a replacement that contains `what` is not
    // replaced again. Example: "//L[@S='$srcId']" with "42" gives "//L[@S='42']".
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Resumes the list's drawing however the row building ends.
class DrawingSuspension {
  public:
    // Suspends drawing on construction and resumes it in the destructor, so an exception still
    // resumes it; copying is deleted so the resume happens only once.
    explicit DrawingSuspension(FindHost& host) : host_(host) { host_.SuspendListDrawing(true); }
    ~DrawingSuspension() { host_.SuspendListDrawing(false); }
    DrawingSuspension(const DrawingSuspension&) = delete;
    DrawingSuspension& operator=(const DrawingSuspension&) = delete;

  private:
    FindHost& host_;
};

} // namespace

// Lowercases ASCII A-Z and, in UTF-8, the two-byte capitals U+00C0 to U+00DE except the
// multiplication sign, plus Š, Œ, Ž and Ÿ. Every other byte is kept, and the byte length never
// changes. Example: "É" (C3 89) becomes "é" (C3 A9).
std::string FoldText(const std::string& text) {
    std::string folded(text);
    for (size_t i = 0; i < folded.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(folded[i]);
        if (c >= 'A' && c <= 'Z') {
            folded[i] = static_cast<char>(c + 32);
        } else if ((c == 0xC3 || c == 0xC5) && i + 1 < folded.size()) {
            unsigned char next = static_cast<unsigned char>(folded[i + 1]);
            if (c == 0xC3 && next >= 0x80 && next <= 0x9E && next != 0x97) {
                folded[i + 1] = static_cast<char>(next + 0x20); // À..Þ -> à..þ
            } else if (c == 0xC5 && (next == 0xA0 || next == 0x92 || next == 0xBD)) {
                folded[i + 1] = static_cast<char>(next + 1); // Š Œ Ž
            } else if (c == 0xC5 && next == 0xB8) {
                // Ÿ (U+0178) lowercases to U+00FF, which has a different lead byte, so both bytes
                // are rewritten.
                folded[i] = static_cast<char>(0xC3); // Ÿ -> ÿ
                folded[i + 1] = static_cast<char>(0xBF);
            }
            ++i;
        }
    }
    return folded;
}

bool MatchesText(const std::string& comparison, const std::string& searchText,
                 const std::string& candidate) {
    // Folds the search text on every call; the window's own loop folds it once per query entry
    // instead.
    return MatchFolded(ComparisonOf(comparison), FoldText(searchText), candidate);
}

std::string DisplayValue(const CExplorerPricelist& catalog, xmlNodePtr element, xmlNodePtr display,
                         std::string* failure) {
    // Gives empty when there is no element or the column has no NODE attribute. A failing
    // selection is reported through `failure` instead of being thrown, so one bad column leaves
    // only its own cell blank.
    std::optional<std::string> node = GetAttribute(display, "NODE");
    if (element == nullptr || !node)
        return {};
    try {
        return NodeText(catalog.DataFile().SelectSingleNode(*node, element));
    } catch (const std::exception& e) {
        if (failure != nullptr)
            *failure = "the search column " + *node + ": " + e.what();
        return {};
    }
}

SearchWindow::SearchWindow(CExplorerPricelists& catalogs, FindHost& host)
    : catalogs_(catalogs), host_(host) {}

// Resets rows, columns, text and status, then rebuilds the attribute list from the LABELs of the
// QUERY children in every schema.
void SearchWindow::Load() {
    busy_ = true;
    stopRequested_ = false;
    ClearRows();
    columns_.clear();
    findNowEnabled_ = stopEnabled_ = false;
    searchText_.clear();
    status_.clear();

    attributes_.clear();
    std::vector<std::string> folded;
    for (const auto& entry : catalogs_) {
        const XmlDocument& schema = entry.second->SearchXML();
        // A catalog without a schema offers nothing and does not decide the columns.
        if (schema.Empty())
            continue;
        for (xmlNodePtr query : schema.SelectNodes("/SEARCH/QUERY/*")) {
            std::string label = zv::AttributeText(query, "LABEL");
            if (label.empty())
                continue;
            // Labels are merged when they fold alike: "Colour" and "COLOUR" give one attribute,
            // shown with the spelling seen first.
            std::string key = FoldText(label);
            if (std::find(folded.begin(), folded.end(), key) == folded.end()) {
                folded.push_back(key);
                attributes_.push_back(label);
            }
        }
    }
    columns_ = OpenCatalogColumns();
    sorted_ = false;
    sortColumn_ = 0;
    sortOrder_ = 0;
    // -1 means there is nothing to search on; QuerySelected then refuses every entry and
    // cmdSearch_Click finds nothing.
    selectedAttribute_ = attributes_.empty() ? -1 : 0;
    comparison_ = kComparisons[0];
    Changed();
}

std::string SearchWindow::AttributeText() const {
    return selectedAttribute_ < 0 ? std::string() : attributes_[selectedAttribute_];
}

// Matches while ignoring case and the folded accents; returns false and changes nothing when no
// label matches.
bool SearchWindow::SelectAttribute(const std::string& label) {
    const std::string folded = FoldText(label);
    for (size_t i = 0; i < attributes_.size(); ++i) {
        if (FoldText(attributes_[i]) == folded) {
            selectedAttribute_ = static_cast<int>(i);
            Changed();
            return true;
        }
    }
    return false;
}

bool SearchWindow::SelectComparison(const std::string& text) {
    for (const char* comparison : kComparisons) {
        if (FoldText(comparison) == FoldText(text)) {
            comparison_ = comparison;
            Changed();
            return true;
        }
    }
    return false;
}

void SearchWindow::SetSearchText(const std::string& text) {
    searchText_ = text;
    UpdateFindNow();
    Changed();
}

void SearchWindow::UpdateFindNow() {
    // A second search cannot start inside a running one, so Find Now stays off meanwhile.
    findNowEnabled_ = !searchText_.empty() && !searching_;
}

// While unloading, state changes are kept and the host is not told.
void SearchWindow::Changed() {
    if (!unloading_)
        host_.StateChanged();
}

void SearchWindow::Events() {
    host_.ProcessEvents();
}

// Setting stopRequested_ makes a running search stop at its next Interrupted check.
void SearchWindow::Unloading() {
    unloading_ = true;
    stopRequested_ = true;
}

// True when a stop was asked for, or when the key now maps to a different catalog object or to
// none, meaning it was closed or reopened while events ran.
bool SearchWindow::Interrupted(const std::string& catalogKey,
                               const CExplorerPricelist* catalog) const {
    return stopRequested_ || catalogs_.Find(catalogKey) != catalog;
}

// Returns the number of rows added, or 0 without searching when a search is running, Find Now is
// off or the window is unloading.
int32_t SearchWindow::cmdSearch_Click() {
    if (searching_ || !findNowEnabled_ || unloading_)
        return 0;
    stopRequested_ = false;
    busy_ = true;
    searching_ = true;
    // Typing during the search does not change what it looks for.
    activeComparison_ = comparison_;
    activeText_ = searchText_;
    findNowEnabled_ = false;
    stopEnabled_ = true;
    int32_t count = 0;

    host_.SetWindowBusy(true);
    ClearRows();
    // Catalogs opened or closed since the window loaded bring or take their columns.
    std::vector<std::string> columns = OpenCatalogColumns();
    if (columns != columns_) {
        columns_ = std::move(columns);
        sorted_ = false;
        sortColumn_ = 0;
        sortOrder_ = 0;
        host_.ColumnsChanged();
    }
    status_ = "Searching...";
    Changed();
    host_.SetAnimationPlaying(true);

    // Runs on both a normal end and an exception. count is captured by reference, so the status
    // shows the rows added up to that point.
    auto finish = [&] {
        if (!unloading_)
            host_.SetAnimationPlaying(false);
        status_ = std::to_string(count) + " records found";
        host_.SetWindowBusy(false);
        // RowMouseDown leaves the screen hourglass on during a search and sets this flag, so the
        // hourglass is cleared here.
        if (screenLeftBusy_) {
            screenLeftBusy_ = false;
            host_.SetScreenBusy(false);
        }
        busy_ = false;
        searching_ = false;
        stopEnabled_ = false;
        UpdateFindNow();
        Changed();
    };

    try {
        // Catalogs may be closed while events run: each is looked up again by its key.
        std::vector<std::pair<std::string, CExplorerPricelist*>> catalogs;
        // The loop runs over this snapshot of keys and pointers rather than over catalogs_, which
        // events may change.
        for (const auto& entry : catalogs_)
            catalogs.emplace_back(entry.second->Key(), entry.second.get());
        for (const auto& [key, catalog] : catalogs) {
            if (selectedAttribute_ < 0 || stopRequested_)
                break;
            // Skips a catalog that was closed or replaced since the snapshot, and one that has no
            // schema.
            if (catalogs_.Find(key) != catalog || catalog->SearchXML().Empty())
                continue;
            const XmlDocument& schema = catalog->SearchXML();
            xmlNodePtr display = schema.SelectSingleNode("/SEARCH/DISPLAY");
            for (xmlNodePtr entry : schema.SelectNodes("/SEARCH/QUERY/*")) {
                // Events run only after a selected entry, but Interrupted is checked after every
                // entry.
                if (QuerySelected(entry)) {
                    count += ProcessQueryNode(*catalog, entry, display);
                    Events();
                }
                if (Interrupted(key, catalog))
                    break;
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return count;
}

int32_t SearchWindow::ProcessQueryNode(CExplorerPricelist& catalog, xmlNodePtr entry,
                                       xmlNodePtr display) {
    int32_t count = 0;
    const std::string catalogKey = catalog.Key();
    // During a search the values frozen at Find Now are used; otherwise the current ones are used.
    const CompareKind comparison = ComparisonOf(searching_ ? activeComparison_ : comparison_);
    const std::string foldedSearch = FoldText(searching_ ? activeText_ : searchText_);
    // Any exception ends only this entry: it is reported, and the rows counted so far are still
    // returned.
    try {
        const std::string path = zv::AttributeText(entry, "PATH");
        const std::string src = zv::AttributeText(entry, "SRC");
        const std::string srcLocation = zv::AttributeText(entry, "SRCLOCATION");
        // NODE gets a "//" prefix so it matches at any depth; for example "ITEM/@NAME" becomes
        // "//ITEM/@NAME" before the global parameters are applied.
        const std::vector<xmlNodePtr> candidates =
            catalog.Query(catalog.ApplyGlobalParams("//" + zv::AttributeText(entry, "NODE")));
        const XmlDocument& data = catalog.DataFile();
        for (xmlNodePtr candidate : candidates) {
            if (MatchFolded(comparison, foldedSearch, NodeText(candidate))) {
                // PATH, taken relative to the matching candidate, must select the record; if it
                // selects nothing, the whole entry ends.
                xmlNodePtr record = data.SelectSingleNode(path, candidate);
                if (record == nullptr)
                    throw EntryError("PATH selects nothing");
                xmlNodePtr source = src.empty() ? nullptr : data.SelectSingleNode(src, record);
                // With SRCLOCATION, one row is tried for each node found after $srcId is replaced
                // by the source's OBJECTID. Without it, one row is tried per record.
                if (!srcLocation.empty()) {
                    if (source == nullptr)
                        throw EntryError("SRCLOCATION without a source element");
                    std::optional<std::string> sourceId = GetAttribute(source, "OBJECTID");
                    if (!sourceId)
                        throw EntryError("source element without OBJECTID");
                    for (xmlNodePtr location :
                         catalog.Query(ReplaceAll(srcLocation, "$srcId", *sourceId))) {
                        count += AddSearchResult(catalog, entry, display, source, record, location);
                        Events();
                        if (Interrupted(catalogKey, &catalog))
                            return count;
                    }
                } else {
                    count += AddSearchResult(catalog, entry, display, source, record, nullptr);
                }
            }
            Events();
            if (Interrupted(catalogKey, &catalog))
                return count;
        }
    } catch (const std::exception& e) {
        // The catalog itself may be gone by now (closed while the search ran).
        host_.Diagnostic("searching the catalog " + catalogKey + ": " + e.what());
        // The error box is not shown during unloading; the diagnostic always goes out.
        if (!unloading_)
            host_.ShowError(kSearchErrorText);
    }
    return count;
}

int32_t SearchWindow::AddSearchResult(CExplorerPricelist& catalog, xmlNodePtr /*entry*/,
                                      xmlNodePtr display, xmlNodePtr source, xmlNodePtr record,
                                      xmlNodePtr location) {
    // The row stands for the location if there is one, otherwise the source, otherwise the record.
    // Its key joins the record's OBJECTID with that element's path, e.g. "k_7:-:<path>".
    xmlNodePtr target = location != nullptr ? location : source != nullptr ? source : record;
    std::string key =
        "k_" + std::to_string(WholeNumber(record)) + kKeySeparator + ElementPath(catalog, target);

    const std::vector<xmlNodePtr> children =
        display == nullptr ? std::vector<xmlNodePtr>() : ChildElements(display);
    auto valueOf = [&](xmlNodePtr child) {
        // USELOCATION="1" reads the column from the location; without a location the record is
        // read.
        bool useLocation = zv::AttributeText(child, "USELOCATION") == "1" && location != nullptr;
        std::string failure;
        std::string value = DisplayValue(catalog, useLocation ? location : record, child, &failure);
        if (!failure.empty())
            host_.Diagnostic(failure);
        return value;
    };
    // PARAM values make the key; they are computed once and shown as they are.
    std::vector<std::string> values(children.size());
    std::vector<bool> computed(children.size(), false);
    for (size_t i = 0; i < children.size(); ++i) {
        std::string param = zv::AttributeText(children[i], "PARAM");
        if (param.empty())
            continue;
        values[i] = valueOf(children[i]);
        computed[i] = true;
        // Each PARAM column adds ":-:<param>=<value>", so one element shown with different PARAM
        // values gives separate rows.
        key += kKeySeparator + param + "=" + values[i];
    }
    // A key already present adds nothing and counts 0, so a record reached through two candidates
    // is counted once.
    if (Exists(key))
        return 0;
    // Without a column there is no row to create.
    if (children.empty())
        return 0;

    DrawingSuspension suspended(host_);
    // ColumnPlaces may add columns, so the row's cells are sized after it, from the enlarged
    // columns_.
    const std::vector<size_t> places = ColumnPlaces(display);
    SearchRow row;
    row.key = std::move(key);
    row.columns.resize(columns_.size());
    std::string paramText;
    for (size_t i = 0; i < children.size(); ++i) {
        if (!computed[i])
            values[i] = valueOf(children[i]);
        row.columns[places[i]] = values[i];
        std::string param = zv::AttributeText(children[i], "PARAM");
        if (!param.empty()) {
            if (!paramText.empty())
                paramText += "&";
            paramText += param + "=" + values[i];
        }
    }
    // Example tag: "cat1!!!SKU=X1&SIZE=M"; only PARAM columns contribute, in display order.
    row.tag = catalog.Key() + kTagSeparator + paramText;
    std::optional<size_t> position = InsertRow(std::move(row));
    if (!unloading_) {
        // No position means InsertRow re-sorted every row, so the host redraws the whole order
        // instead of one row.
        if (position)
            host_.RowInserted(*position, DisplayRow(*position));
        else
            host_.RowsReordered();
    }
    return 1;
}

namespace {

// Puts each column of `display` under the first column of the same label (case and accents
// aside) not yet taken by this display, adding a column for a label that is not there; the
// places, in the display's order.
std::vector<size_t> PlaceColumns(xmlNodePtr display, std::vector<std::string>& columns,
                                 std::vector<std::string>& folded) {
    // taken is local to one display, so a label used twice in one display takes two columns.
    // Example: with columns Name and Price, a display whose columns are labelled Price, Price gets
    // places 1 and 2, and a third column is added.
    std::vector<size_t> places;
    std::vector<bool> taken(columns.size(), false);
    for (xmlNodePtr column : ChildElements(display)) {
        const std::string label = zv::AttributeText(column, "LABEL");
        const std::string key = FoldText(label);
        size_t at = 0;
        while (at < folded.size() && (taken[at] || folded[at] != key))
            ++at;
        if (at == folded.size()) {
            columns.push_back(label);
            folded.push_back(key);
            taken.push_back(false);
        }
        taken[at] = true;
        places.push_back(at);
    }
    return places;
}

} // namespace

std::vector<std::string> SearchWindow::OpenCatalogColumns() const {
    // A label that several catalogs share is one column; a label twice in one schema is two
    // columns, the second catalog's second one going under the second of them.
    std::vector<std::string> columns;
    std::vector<std::string> folded;
    for (const auto& entry : catalogs_) {
        const XmlDocument& schema = entry.second->SearchXML();
        if (schema.Empty())
            continue;
        xmlNodePtr display = schema.SelectSingleNode("/SEARCH/DISPLAY");
        if (display == nullptr)
            continue;
        // The rows read the first DISPLAY only; so do the columns.
        PlaceColumns(display, columns, folded);
    }
    return columns;
}

// Unlike OpenCatalogColumns, this extends columns_ itself, so rows from a catalog opened
// mid-search get columns.
std::vector<size_t> SearchWindow::ColumnPlaces(xmlNodePtr display) {
    std::vector<std::string> folded;
    for (const std::string& column : columns_)
        folded.push_back(FoldText(column));
    const size_t before = columns_.size();
    std::vector<size_t> places = PlaceColumns(display, columns_, folded);
    // Only a catalog that was not open when the columns were built adds any.
    const bool added = columns_.size() > before;
    if (added && !unloading_)
        host_.ColumnsChanged();
    return places;
}

bool SearchWindow::Exists(const std::string& key) const {
    return keys_.find(key) != keys_.end();
}

bool SearchWindow::QuerySelected(xmlNodePtr entry) const {
    if (selectedAttribute_ < 0)
        return false;
    return FoldText(zv::AttributeText(entry, "LABEL")) == FoldText(AttributeText());
}

bool SearchWindow::MatchesText(const std::string& candidate) const {
    return zv::MatchesText(comparison_, searchText_, candidate);
}

void SearchWindow::ClearRows() {
    rows_.clear();
    order_.clear();
    keys_.clear();
    sortCells_.clear();
    sortTexts_ = 0;
    if (!unloading_)
        host_.RowsCleared();
}

// A sort column past the row's cells reads as empty text, which counts as blank. The collation key
// is always computed, so switching to text order needs no rebuild.
SearchWindow::SortCell SearchWindow::SortCellOf(const SearchRow& row) const {
    const size_t column = static_cast<size_t>(sortColumn_);
    const std::string text = column < row.columns.size() ? row.columns[column] : std::string();
    SortCell cell;
    cell.number = CellNumber(text);
    cell.blank = text.find_first_not_of(" \t\r\n") == std::string::npos;
    cell.key = collation_.Key(text);
    return cell;
}

// A descending order swaps the operands. Numbers are compared only while no cell is non-blank
// text. Blank cells sort first in ascending order and last in descending.
bool SearchWindow::RowBefore(size_t a, size_t b) const {
    const SortCell& x = sortCells_[sortOrder_ == 0 ? a : b];
    const SortCell& y = sortCells_[sortOrder_ == 0 ? b : a];
    if (sortTexts_ == 0) {
        // Blank cells come before every number, as an empty text comes before every text.
        if (x.blank || y.blank)
            return x.blank && !y.blank;
        return *x.number < *y.number;
    }
    return x.key < y.key;
}

void SearchWindow::SortAll() {
    // Always from the order of finding, so that equal values keep it in either direction.
    std::iota(order_.begin(), order_.end(), size_t{0});
    // The order is rebuilt from finding order and stably sorted, so rows that compare equal keep
    // the order they were found in.
    std::stable_sort(order_.begin(), order_.end(),
                     [this](size_t a, size_t b) { return RowBefore(a, b); });
}

// Returns the row's display position, or nullopt when every row was re-sorted. A row's index in
// rows_ never changes, and keys_ maps keys to those indexes.
std::optional<size_t> SearchWindow::InsertRow(SearchRow row) {
    const size_t index = rows_.size();
    keys_.emplace(row.key, index);
    rows_.push_back(std::move(row));
    if (!sorted_) {
        order_.push_back(index);
        return order_.size() - 1;
    }
    sortCells_.push_back(SortCellOf(rows_.back()));
    const SortCell& cell = sortCells_.back();
    // The counter goes up only for a non-blank non-number cell. The first such cell, arriving
    // after earlier rows, switches the column from number to text order, so everything is
    // re-sorted. When it is the very first row, a plain insert is enough.
    if (!cell.blank && !cell.number && ++sortTexts_ == 1 && index > 0) {
        // The column sorted as numbers until now and sorts as text from this row on.
        order_.push_back(index);
        SortAll();
        return std::nullopt;
    }
    // upper_bound puts the new row after the rows it equals, which keeps the finding order just as
    // SortAll does.
    auto at = std::upper_bound(order_.begin(), order_.end(), index,
                               [this](size_t a, size_t b) { return RowBefore(a, b); });
    at = order_.insert(at, index);
    return static_cast<size_t>(at - order_.begin());
}

// A new column sorts ascending and the same column toggles direction; negative indexes are
// ignored. The cells and the text count are rebuilt from every row.
void SearchWindow::ColumnClick(int index) {
    if (index < 0)
        return;
    if (index != sortColumn_) {
        sortColumn_ = static_cast<int16_t>(index);
        sortOrder_ = 0;
    } else {
        sortOrder_ = sortOrder_ == 1 ? 0 : 1;
    }
    sorted_ = true;
    sortCells_.clear();
    sortTexts_ = 0;
    for (const SearchRow& row : rows_) {
        sortCells_.push_back(SortCellOf(row));
        if (!sortCells_.back().blank && !sortCells_.back().number)
            ++sortTexts_;
    }
    SortAll();
    if (!unloading_)
        host_.RowsReordered();
}

void SearchWindow::RowMouseDown(size_t position) {
    if (position >= order_.size())
        return;
    // A copy of the row, taken before the host is called.
    const SearchRow row = DisplayRow(position);
    host_.RowSelected(position);
    host_.SetScreenBusy(true);

    size_t split = row.tag.find(kTagSeparator);
    const std::string catalogKey = row.tag.substr(0, split);
    const std::string paramText =
        split == std::string::npos ? std::string() : row.tag.substr(split + 3);
    size_t first = row.key.find(kKeySeparator);
    std::string path = first == std::string::npos ? std::string() : row.key.substr(first + 3);
    // Example: key "k_7:-:/A/B:-:SKU=X1" gives path "/A/B"; when there is no second separator, the
    // rest of the key is kept.
    path = path.substr(0, path.find(kKeySeparator));

    try {
        // The catalog may have been closed since the row was found.
        if (CExplorerPricelist* catalog = catalogs_.Find(catalogKey)) {
            // Nothing is shown when the catalog is gone or the path no longer selects an element;
            // errors go to the diagnostic log only.
            if (xmlNodePtr element = catalog->SingleNode(path))
                host_.SyncTreeDom(*catalog, element, paramText);
        }
    } catch (const std::exception& e) {
        host_.Diagnostic("showing the search result " + row.key + ": " + e.what());
    }
    // During a search the hourglass stays until the search ends.
    if (searching_)
        screenLeftBusy_ = true;
    else
        host_.SetScreenBusy(false);
}

} // namespace zv
