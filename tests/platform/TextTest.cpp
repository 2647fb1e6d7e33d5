#include "platform/Text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zv {
namespace {

using ::testing::ElementsAre;

TEST(TextTest, TrimsOnlyBlanksAtTheEnds) {
    EXPECT_EQ(TrimBlanks(" \t\r\n a b \n"), "a b");
    EXPECT_EQ(TrimBlanks(" \t\r\n"), "");
    EXPECT_EQ(TrimBlanks("\va\f"), "\va\f"); // not blanks in catalog text
    EXPECT_EQ(TrimBlanksView("  x"), "x");
}

TEST(TextTest, CaseChangesOnlyAsciiLetters) {
    // Bytes of UTF-8 text (here "é") stay as they are whatever the locale.
    EXPECT_EQ(UpperAscii("content_\xC3\xA9z"), "CONTENT_\xC3\xA9Z");
    EXPECT_EQ(LowerAscii("IMG_\xC3\x89Z"), "img_\xC3\x89z");
    EXPECT_TRUE(EqualsIgnoringAsciiCase("Content", "CONTENT"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase("CONTENTS", "CONTENT"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase("CONTEN", "CONTENT"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase("\xC3\xA9", "\xC3\x89"));
}

TEST(TextTest, SplitKeepsEmptyPieces) {
    EXPECT_THAT(SplitText("a&&b&", "&"), ElementsAre("a", "", "b", ""));
    EXPECT_THAT(SplitText("", "&"), ElementsAre(""));
    EXPECT_THAT(SplitText("x::y", "::"), ElementsAre("x", "y"));
}

} // namespace
} // namespace zv
