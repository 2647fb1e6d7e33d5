/*
 * Converts attribute text of the control document into numbers, Booleans and 32-bit integers.
 * NumericValue is the shared test: trimmed text made only of digits, signs, '.', 'e' and 'E' that
 * strtod consumes completely to a finite value. IsTrue is lenient and treats unknown words as
 * false, while BooleanValue and Int32Value throw CatalogError.
 */
#include "catalog/IsTrue.h"

#include "catalog/CatalogError.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace zv {

std::optional<double> NumericValue(const std::string& text) {
    std::string trimmed = TrimBlanks(text);
    if (trimmed.empty())
        return std::nullopt;
    // Only plain decimal notation counts; strtod would also take "inf", "nan" and hex.
    for (char c : trimmed) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.' &&
            c != 'e' && c != 'E')
            return std::nullopt;
    }
    char* end = nullptr;
    double value = std::strtod(trimmed.c_str(), &end);
    // "1e" fails because strtod stops before the 'e', "--1" fails because nothing is consumed, and
    // "1e999" fails because it is infinite.
    if (end != trimmed.c_str() + trimmed.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool IsTrue(const std::optional<std::string>& value) {
    if (!value)
        return false;
    // " 0.0 " is false, "2" is true, and "yes" is false.
    if (std::optional<double> number = NumericValue(*value))
        return *number != 0.0;
    return UpperAscii(TrimBlanks(*value)) == "TRUE";
}

bool BooleanValue(const std::optional<std::string>& value) {
    if (!value)
        throw CatalogError("missing Boolean value");
    if (std::optional<double> number = NumericValue(*value))
        return *number != 0.0;
    std::string word = UpperAscii(TrimBlanks(*value));
    if (word == "TRUE")
        return true;
    if (word == "FALSE")
        return false;
    throw CatalogError("not a Boolean value: " + *value);
}

int32_t Int32Value(const std::optional<std::string>& value) {
    std::optional<double> number = value ? NumericValue(*value) : std::nullopt;
    if (!number)
        throw CatalogError("not a number");
    // Under the default rounding mode, halves go to the even neighbour, so 2.5 becomes 2. The
    // range check applies to the rounded value.
    double rounded = std::nearbyint(*number);
    if (rounded < -2147483648.0 || rounded > 2147483647.0)
        throw CatalogError("number out of range");
    return static_cast<int32_t>(rounded);
}

} // namespace zv
