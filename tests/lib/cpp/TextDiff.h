#pragma once

#include "TextLines.h"

#include <gtest/gtest.h>

#include <string>

namespace brelvanto::test {

// The text with tabs, CRs, NULs and other control bytes spelled out (\t, \r, \x00), so that
// white space differences can be seen in a failure message.
std::string Visible(const std::string& Text);

// Compares two texts line by line, a line ending at "\n" (a "\r" before it stays part of the
// line, so a missing CR is reported too). On a difference, names the first differing line by
// its number, with the expected and the actual line.
::testing::AssertionResult SameText(const std::string& Expected, const std::string& Actual);

// The same for two lists of lines.
::testing::AssertionResult SameLines(const TTextLines& Expected, const TTextLines& Actual);

} // namespace brelvanto::test
