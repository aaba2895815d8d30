#include "TextDiff.h"

#include <gtest/gtest.h>

// Every text comparison in these tests rests on this helper: it must refuse a difference and
// point at the right line, including differences only in white space or line ends.
namespace brelvanto::test {
namespace {

TEST(TextDiff, NamesTheFirstDifferingLineWithBothTexts) {
    const auto Result = SameText("<?php\r\nif (x) {\r\n?>\r\n", "<?php\r\nif (x) { \r\n?>\r\n");
    ASSERT_FALSE(Result);
    const std::string Message = Result.message();
    EXPECT_NE(Message.find("line 2"), std::string::npos) << Message;
    EXPECT_NE(Message.find("\"if (x) {\\r\""), std::string::npos) << Message;
    EXPECT_NE(Message.find("\"if (x) { \\r\""), std::string::npos) << Message;
}

TEST(TextDiff, ReportsAMissingCarriageReturnOrFinalLineEnd) {
    EXPECT_FALSE(SameText("a\r\nb\r\n", "a\nb\r\n"));
    EXPECT_FALSE(SameText("a\r\n", "a\r"));
    EXPECT_FALSE(SameText("a\r\n", "a\r\n\r\n"));
    EXPECT_TRUE(SameText("a\r\n\tb\r\n", "a\r\n\tb\r\n"));
}

TEST(TextDiff, ReportsExtraOrMissingLines) {
    const auto Result = SameLines({"a", "b"}, {"a", "b", "c"});
    ASSERT_FALSE(Result);
    EXPECT_NE(std::string(Result.message()).find("line 3"), std::string::npos);
    EXPECT_FALSE(SameLines({"a", "b"}, {"a"}));
    EXPECT_TRUE(SameLines({"a", ""}, {"a", ""}));
}

} // namespace
} // namespace brelvanto::test
