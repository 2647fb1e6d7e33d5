/*
 * Provides two sort keys for search result cells. CellNumber turns a cell's text into C notation,
 * with the grouping removed and a point as the decimal separator, and parses it with from_chars.
 * CellCollation opens one ICU collator for the user's collation locale at secondary strength, and
 * Key turns texts into its sort-key bytes. When ICU yields no collator or no key, Key falls back
 * to case-folded text bytes.
 */
#include "search/ResultOrder.h"

#include "platform/msxml/SortCollation.h"
#include "search/SearchQuery.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>

namespace zv {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Digits grouped by `separator` into a first group of one to three digits and further groups
// of exactly three; the digits alone go to `digits`.
bool GroupedDigits(std::string_view text, char separator, std::string& digits) {
    // For "1,234,567" with ',', the groups are 1, 3 and 3, giving true and the digits "1234567".
    // "1234,567" fails at the separator, whose first group has 4 digits. Text with no separator at
    // all passes with any number of digits, including none.
    size_t group = 0;
    bool first = true;
    for (char c : text) {
        if (c == separator) {
            // A zero group rejects a leading or doubled separator.
            if (group == 0 || group > 3 || (!first && group != 3))
                return false;
            first = false;
            group = 0;
        } else if (IsDigit(c)) {
            digits += c;
            ++group;
        } else {
            return false;
        }
    }
    // After a separator the final group must have three digits. A trailing separator leaves zero,
    // so for example "1,234," is refused.
    return first || group == 3;
}

} // namespace

std::optional<double> CellNumber(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    std::string number;
    // Only '-' needs to reach the parsed text; '+' is simply dropped.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        if (text.front() == '-')
            number += '-';
        text.remove_prefix(1);
    }
    // Any other character after the sign ends the attempt. For example "12 €" is refused, and so
    // is "- 3", because of the blank after the sign.
    if (text.empty() || !std::all_of(text.begin(), text.end(),
                                     [](char c) { return IsDigit(c) || c == '.' || c == ','; }))
        return std::nullopt;

    const auto points = std::count(text.begin(), text.end(), '.');
    const auto commas = std::count(text.begin(), text.end(), ',');
    // The decimal separator: the only separator when it occurs once, else the last one when
    // both kinds occur; the other separators group thousands.
    char decimal = 0;
    char grouping = 0;
    // For "1.234,50" the last separator is ',', so ',' is the decimal and '.' groups. A decimal
    // kind occurring twice, as in "1.2,3,4", is refused.
    if (points > 0 && commas > 0) {
        decimal = text[text.find_last_of(".,")];
        grouping = decimal == '.' ? ',' : '.';
        if ((decimal == '.' ? points : commas) != 1)
            return std::nullopt;
    } else if (points + commas == 1) {
        decimal = points == 1 ? '.' : ',';
    } else if (points + commas > 1) {
        // Several separators of one kind all group, with no fraction: "1.234.567" gives 1234567.
        grouping = points > 0 ? '.' : ',';
    }

    // In the mixed case the decimal occurs exactly once, so find meets the same separator that
    // find_last_of chose.
    const size_t at = decimal != 0 ? text.find(decimal) : std::string_view::npos;
    const std::string_view whole = text.substr(0, at);
    const std::string_view fraction =
        at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
    if (grouping != 0) {
        if (!GroupedDigits(whole, grouping, number))
            return std::nullopt;
    } else {
        number.append(whole.empty() ? std::string_view("0") : whole); // ".5"
    }
    // This refuses "." or "-." alone; for those a "0" has already been appended, but both parts
    // are empty.
    if (whole.empty() && fraction.empty())
        return std::nullopt;
    if (!fraction.empty())
        number.append(".").append(fraction);

    // from_chars reads the C notation whatever the process's numeric locale says.
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    // A value too large for a double fails with result_out_of_range and gives nothing.
    if (result.ec != std::errc() || result.ptr != number.data() + number.size())
        return std::nullopt;
    return value;
}

struct CellCollation::Impl {
    std::unique_ptr<icu::Collator> collator;
};

CellCollation::CellCollation() : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    const std::string& locale = UserCollationLocale();
    impl_->collator.reset(icu::Collator::createInstance(icu::Locale(locale.c_str()), status));
    // Leaving the collator empty makes Key use the folded-bytes fallback.
    if (U_FAILURE(status) || !impl_->collator) {
        impl_->collator.reset();
        return;
    }
    // Secondary strength: base letters and accents decide, case does not. Composed and
    // decomposed accents are the same letter.
    impl_->collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    impl_->collator->setAttribute(UCOL_STRENGTH, UCOL_SECONDARY, status);
    // ICU calls do nothing once the status has failed, so this one check covers both setAttribute
    // calls.
    if (U_FAILURE(status))
        impl_->collator.reset();
}

CellCollation::~CellCollation() = default;

std::string CellCollation::Key(std::string_view utf8) const {
    if (!impl_->collator)
        return FoldText(std::string(utf8)); // without ICU's data: bytes, case folded
    // StringPiece takes an int32_t length, so text beyond INT32_MAX bytes is cut off.
    const auto length = static_cast<int32_t>(std::min<size_t>(utf8.size(), INT32_MAX));
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), length));
    // The first guess is two bytes per UTF-16 unit plus 16. getSortKey returns the full length it
    // needs, counting ICU's terminating zero byte, which stays in the key.
    std::string key(static_cast<size_t>(text.length()) * 2 + 16, '\0');
    for (;;) {
        const int32_t needed = impl_->collator->getSortKey(
            text, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
        // A non-positive length means ICU made no key, so the text falls back to case folding.
        if (needed <= 0)
            return FoldText(std::string(utf8));
        if (static_cast<size_t>(needed) <= key.size()) {
            key.resize(static_cast<size_t>(needed));
            return key;
        }
        // When the buffer was too small, it is grown to the reported size and the key is made
        // again, and this time it fits.
        key.resize(static_cast<size_t>(needed));
    }
}

} // namespace zv
