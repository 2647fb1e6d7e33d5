#pragma once

#include "platform/Text.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zv {

// The rule for Boolean-like attributes of the control document: missing is false, a number is
// true when not zero, otherwise the trimmed text must read TRUE in any case.
bool IsTrue(const std::optional<std::string>& value);

// Whether a text reads as a number (blanks around it allowed); the number when it does.
std::optional<double> NumericValue(const std::string& text);

// The plain Boolean conversion: True/False in any case, or a number. Throws CatalogError for
// any other text or a missing value.
bool BooleanValue(const std::optional<std::string>& value);

// Integer conversion of an attribute (rounded to nearest); throws CatalogError when the text
// is not a number or does not fit 32 bits.
int32_t Int32Value(const std::optional<std::string>& value);

} // namespace zv
