// The rules for Boolean-like attribute values and run-unique tokens.
#include "catalog/CatalogError.h"
#include "catalog/IsTrue.h"
#include "catalog/NewUniqueId.h"

#include <gtest/gtest.h>

#include <set>

namespace zv {
namespace {

// Missing, empty, "0", "0.0" and words other than true are false. Any nonzero number, including
// "-1" and "1.5", is true, and so is the word true in any case, even with blanks around it.
// "truely" is false, so the word must match as a whole.
TEST(IsTrueTest, Table) {
    struct Case {
        std::optional<std::string> value;
        bool expected;
    } cases[] = {
        {std::nullopt, false}, {"", false},    {"0", false},      {"yes", false},
        {"false", false},      {"1", true},    {"-1", true},      {"2", true},
        {"TRUE", true},        {"true", true}, {" true ", true},  {"TrUe", true},
        {"0.0", false},        {"1.5", true},  {"truely", false}, {" 0 ", false},
    };
    // value_or gives a missing value the label "<missing>", so a failing case can still be told
    // apart in the output.
    for (const Case& c : cases)
        EXPECT_EQ(IsTrue(c.value), c.expected) << c.value.value_or("<missing>");
}

// Where IsTrue answers false, BooleanValue throws CatalogError for text that is neither a
// true/false word nor a number, and for an empty or missing value too.
TEST(BooleanValueTest, AcceptsWordsAndNumbersOnly) {
    EXPECT_TRUE(BooleanValue(std::string("true")));
    EXPECT_TRUE(BooleanValue(std::string("True")));
    EXPECT_FALSE(BooleanValue(std::string("FALSE")));
    EXPECT_FALSE(BooleanValue(std::string("0")));
    EXPECT_TRUE(BooleanValue(std::string("-1")));
    EXPECT_THROW(BooleanValue(std::string("yes")), CatalogError);
    EXPECT_THROW(BooleanValue(std::string("")), CatalogError);
    EXPECT_THROW(BooleanValue(std::nullopt), CatalogError);
}

TEST(Int32ValueTest, ParsesAndRejects) {
    EXPECT_EQ(Int32Value(std::string(" 12 ")), 12);
    EXPECT_EQ(Int32Value(std::string("-3")), -3);
    EXPECT_THROW(Int32Value(std::string("abc")), CatalogError);
    // This value lies outside the 32-bit range, so it must be rejected and not wrapped.
    EXPECT_THROW(Int32Value(std::string("99999999999")), CatalogError);
    EXPECT_THROW(Int32Value(std::nullopt), CatalogError);
}

// Calls 1 to 10 give one digit. Calls 11 to 20 give "10" followed by a digit, "100-" to "109-".
// Call 21 starts the "1010" prefix, "10100-".
TEST(NewUniqueIdTest, SequenceGrowsThePrefixEveryTenCalls) {
    UniqueIdSequence sequence;
    std::vector<std::string> tokens;
    for (int i = 0; i < 22; ++i)
        tokens.push_back(sequence.Next());
    EXPECT_EQ(tokens[0], "0-");
    EXPECT_EQ(tokens[9], "9-");
    EXPECT_EQ(tokens[10], "100-");
    EXPECT_EQ(tokens[19], "109-");
    EXPECT_EQ(tokens[20], "10100-");
    EXPECT_EQ(tokens[21], "10101-");
    // Only that two calls to the free function differ is checked, not what their text is.
    EXPECT_NE(NewUniqueId(), NewUniqueId());
}

TEST(NewUniqueIdTest, TokensStayShortAndUniqueInLongRuns) {
    UniqueIdSequence sequence;
    std::set<std::string> seen;
    for (int i = 0; i < 100000; ++i) {
        std::string token = sequence.Next();
        // The streamed index or token names the first one that is too long or repeated, and ASSERT
        // stops the loop there.
        ASSERT_LE(token.size(), 48u) << i;
        ASSERT_TRUE(seen.insert(token).second) << token;
    }
}

} // namespace
} // namespace zv
