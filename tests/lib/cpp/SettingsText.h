#pragma once

#include "BuildSettings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace brelvanto {

// Every field of the settings, one a line ("BotTrap true", "SenderAddress [x@example.com]"),
// so that a failed comparison names the field that differs. A field added to TBuildSettings
// stops this from compiling until it is written here too.
std::string SettingsText(const TBuildSettings& Settings);

// GoogleTest prints settings as their text.
void PrintTo(const TBuildSettings& Settings, std::ostream* Os);

namespace test {

// Compares two settings field by field; on a difference, names the first differing field
// with both values.
::testing::AssertionResult SameSettings(const TBuildSettings& Expected,
                                        const TBuildSettings& Actual);

} // namespace test
} // namespace brelvanto
