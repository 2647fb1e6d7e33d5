#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zv {

// The number a result cell shows, for sorting: blanks around it, an optional sign, digits and
// one decimal separator, point or comma ("12.50", "12,50", "-3"). Several separators of one
// kind, or both kinds with the last one as the decimal separator, group thousands and must
// stand between groups of three digits ("1.234.567", "1,234.50", "1.234,50"). Nothing for any
// other text, units and currency signs included, and for an empty cell.
std::optional<double> CellNumber(std::string_view text);

// Text order for result cells: the user's collation locale (LC_COLLATE), letters by their
// language's rules, case ignored. The same in the window and the script session, as both
// sort through the search window's logic.
class CellCollation {
  public:
    CellCollation();
    ~CellCollation();
    CellCollation(const CellCollation&) = delete;
    CellCollation& operator=(const CellCollation&) = delete;

    // Bytes that compare (as std::string does) in the order of the texts.
    std::string Key(std::string_view utf8) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zv
