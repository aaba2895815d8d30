/*
 * Compares texts or lists of lines and words the failure so that the first difference can be read
 * off, even in white space. SameText splits both texts and passes them to SameLines, which finds
 * the first differing index and has Shown quote that line from each side through Visible. SameText
 * adds one check of its own, for a difference the split hides.
 */
#include "TextDiff.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace brelvanto::test {

std::string Visible(const std::string& Text) {
    std::string Out;
    // As unsigned char, bytes from 0x80 up do not pass for control characters, so UTF-8 text is
    // kept as it is.
    for (const unsigned char C : Text) {
        if (C == '\t') {
            Out += "\\t";
        } else if (C == '\r') {
            Out += "\\r";
        } else if (C == '\n') {
            Out += "\\n";
        } else if (C == '\\') {
            // Doubled, so that a real tab and a backslash followed by a "t" look different in a
            // message.
            Out += "\\\\";
        } else if (C < 0x20 || C == 0x7f) {
            char Hex[8];
            std::snprintf(Hex, sizeof Hex, "\\x%02x", C);
            Out += Hex;
        } else {
            Out += static_cast<char>(C);
        }
    }
    return Out;
}

namespace {

// The lines of a text; a "\n" at the very end ends the last line rather than starting another.
TTextLines SplitAtLineFeeds(const std::string& Text) {
    TTextLines Lines;
    size_t Start = 0;
    while (Start < Text.size()) {
        // Without a further line feed, find gives npos and min cuts it to the text's end: "a\r\nb"
        // gives "a\r" and "b".
        const size_t End = std::min(Text.find('\n', Start), Text.size());
        Lines.push_back(Text.substr(Start, End - Start));
        Start = End + 1;
    }
    return Lines;
}

std::string Shown(const TTextLines& Lines, size_t Index) {
    return Index < Lines.size() ? "\"" + Visible(Lines[Index]) + "\"" : "(no such line)";
}

} // namespace

::testing::AssertionResult SameLines(const TTextLines& Expected, const TTextLines& Actual) {
    size_t I = 0;
    while (I < Expected.size() && I < Actual.size() && Expected[I] == Actual[I]) {
        ++I;
    }
    if (I == Expected.size() && I == Actual.size()) {
        return ::testing::AssertionSuccess();
    }
    std::ostringstream Report;
    Report << "first difference at line " << I + 1 << " (expected " << Expected.size()
           << " lines, got " << Actual.size() << ")\n"
           << "  expected: " << Shown(Expected, I) << "\n"
           << "  actual:   " << Shown(Actual, I);
    return ::testing::AssertionFailure() << Report.str();
}

::testing::AssertionResult SameText(const std::string& Expected, const std::string& Actual) {
    if (Expected == Actual) {
        return ::testing::AssertionSuccess();
    }
    auto Result = SameLines(SplitAtLineFeeds(Expected), SplitAtLineFeeds(Actual));
    // The texts differ but their lines do not, which leaves only the final line feed: "a\n" and
    // "a" both split into the one line "a".
    if (Result) {
        const auto EndsLine = [](const std::string& Text) {
            return !Text.empty() && Text.back() == '\n';
        };
        return ::testing::AssertionFailure()
               << "the last line " << (EndsLine(Expected) ? "should" : "should not")
               << " end in \"\\n\"";
    }
    return Result;
}

} // namespace brelvanto::test
