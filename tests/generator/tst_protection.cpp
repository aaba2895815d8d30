/*
 * Checks that the protection settings leave the form snippet as it is, apart from the trap field.
 * A table row changes a copy of plain settings, the snippet is built from both versions in both
 * recipient modes, and the two line lists must be equal once the trap's line is allowed for.
 */
#include "FormSnippet.h"
#include "Protection.h"
#include "SampleSettings.h"

#include <gtest/gtest.h>

#include <functional>

namespace brelvanto::test {
namespace {

struct TSnippetCase {
    const char* Description;
    std::function<void(TBuildSettings&)> Set;
};

void PrintTo(const TSnippetCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

class SnippetUnderProtectionTest : public ::testing::TestWithParam<TSnippetCase> {};

// Only the trap reaches the visitor's page; the other settings live in the script alone. In
// both modes, with the trap as one more line right after the form line.
TEST_P(SnippetUnderProtectionTest, GainsOnlyTheTrapLine) {
    for (TBuildSettings Plain :
         {SingleAddressSettings("owner@example.com"),
          ChoiceSettings({{"Sales", "sales@example.com"}, {"Help", "help@example.com"}})}) {
        TBuildSettings Protected = Plain;
        GetParam().Set(Protected);
        TTextLines Expected = BuildFormSnippet(Plain, "contact.php");
        const TTextLines Got = BuildFormSnippet(Protected, "contact.php");
        if (Protected.BotTrap) {
            // Stops before Got[2] is read when the extra line is missing.
            ASSERT_EQ(Got.size(), Expected.size() + 1);
            EXPECT_EQ(Got[1], Expected[1]);
            EXPECT_NE(Got[2].find(std::string("name=\"") + kTrapFieldName + "\""),
                      std::string::npos)
                << Got[2];
            // The trap line is copied from the result into the expected list, so the comparison
            // below covers the rest of the snippet; of the trap line itself only the field name is
            // checked.
            Expected.insert(Expected.begin() + 2, Got[2]);
        }
        EXPECT_EQ(Got, Expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SnippetUnderProtectionTest,
    ::testing::Values(
        TSnippetCase{"trap", [](TBuildSettings& S) { S.BotTrap = true; }},
        TSnippetCase{"same site", [](TBuildSettings& S) { S.SameSiteOnly = true; }},
        TSnippetCase{"per hour", [](TBuildSettings& S) { S.MessagesPerHour = 7; }},
        TSnippetCase{"sender", [](TBuildSettings& S) { S.SenderAddress = "forms@example.com"; }},
        TSnippetCase{"copy file", [](TBuildSettings& S) { S.CopyFile = "/var/lib/m.log"; }},
        TSnippetCase{"all", [](TBuildSettings& S) {
                         // With the settings combined the snippet must still gain just one line.
                         S.BotTrap = S.SameSiteOnly = true;
                         S.MessagesPerHour = 10000;
                         S.SenderAddress = "forms@example.com";
                         S.CopyFile = "m.log";
                     }}));

} // namespace
} // namespace brelvanto::test
