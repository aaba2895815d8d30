// The companion's protection and delivery options, parsed in process: which settings each
// command line gives.

#include "CommandLine.h"
#include "ParseArguments.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace brelvanto::test {
namespace {

struct TOptionsCase {
    const char* Description;
    std::vector<std::string> Args; // given after "--to a@example.com", before the script
    bool BotTrap;
    int MessagesPerHour;
    bool SameSiteOnly;
    std::string SenderAddress;
    std::string CopyFile;
};

void PrintTo(const TOptionsCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

class ProtectionOptionsTest : public ::testing::TestWithParam<TOptionsCase> {};

TEST_P(ProtectionOptionsTest, SetExactlyTheirSettings) {
    const TOptionsCase& Case = GetParam();
    std::vector<std::string> Args{"--to", "a@example.com"};
    Args.insert(Args.end(), Case.Args.begin(), Case.Args.end());
    Args.push_back("contact.php");
    const std::optional<TCommandLine> Command = Parse(Args);
    ASSERT_TRUE(Command.has_value());
    const TBuildSettings& S = Command->Settings;
    EXPECT_EQ(S.BotTrap, Case.BotTrap);
    EXPECT_EQ(S.MessagesPerHour, Case.MessagesPerHour);
    EXPECT_EQ(S.SameSiteOnly, Case.SameSiteOnly);
    EXPECT_EQ(S.SenderAddress, Case.SenderAddress);
    EXPECT_EQ(S.CopyFile, Case.CopyFile);
    // The rest of the build is what it is without them.
    EXPECT_EQ(S.SingleAddress, "a@example.com");
    EXPECT_EQ(S.SubjectPrefix, "[webform]");
    EXPECT_EQ(Command->ScriptPath, "contact.php");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProtectionOptionsTest,
    ::testing::Values(
        TOptionsCase{"none: all off and empty", {}, false, 0, false, "", ""},
        TOptionsCase{"--trap", {"--trap"}, true, 0, false, "", ""},
        TOptionsCase{"--same-site", {"--same-site"}, false, 0, true, "", ""},
        TOptionsCase{"--per-hour 5", {"--per-hour", "5"}, false, 5, false, "", ""},
        TOptionsCase{"--per-hour=10000", {"--per-hour=10000"}, false, 10000, false, "", ""},
        TOptionsCase{"--per-hour 0", {"--per-hour", "0"}, false, 0, false, "", ""},
        TOptionsCase{
            "--per-hour with leading zeros", {"--per-hour", "007"}, false, 7, false, "", ""},
        TOptionsCase{
            "--from", {"--from", "forms@example.com"}, false, 0, false, "forms@example.com", ""},
        TOptionsCase{"--keep",
                     {"--keep", "../private/messages.log"},
                     false,
                     0,
                     false,
                     "",
                     "../private/messages.log"},
        // The check, not the parser, judges these; the value reaches it as given.
        TOptionsCase{
            "--from as given", {"--from", " Site <x@y> "}, false, 0, false, " Site <x@y> ", ""},
        TOptionsCase{"--keep as given", {"--keep", "copy.php"}, false, 0, false, "", "copy.php"},
        TOptionsCase{"all, in another order",
                     {"--keep", "/var/lib/site/m.log", "--same-site", "--per-hour", "3", "--from",
                      "f@example.org", "--trap"},
                     true,
                     3,
                     true,
                     "f@example.org",
                     "/var/lib/site/m.log"}));

class PerHourRefusedTest : public ::testing::TestWithParam<std::string> {};

TEST_P(PerHourRefusedTest, IsAUsageErrorNamingTheValue) {
    try {
        Parse({"--to", "a@example.com", "--per-hour", GetParam(), "contact.php"});
        FAIL() << "taken: \"" << GetParam() << '"';
    } catch (const TUsageError& Error) {
        EXPECT_EQ(std::string(Error.what()),
                  "--per-hour: \"" + GetParam() + "\" is not a whole number from 0 to 10000");
    }
}

INSTANTIATE_TEST_SUITE_P(Values, PerHourRefusedTest,
                         ::testing::Values("", "10001", "99999", "100000", "4294967301", "+5", "5 ",
                                           " 5", "5.0", "1e3", "0x10", "five", "5,000",
                                           "\xd9\xa5" /* Arabic-Indic five */));

TEST(PerHourRefused, NegativeOrMissingValue) {
    // "-1" may be taken for an option; either way it must not become a limit.
    EXPECT_THROW(Parse({"--to", "a@example.com", "--per-hour", "-1", "contact.php"}), TUsageError);
    EXPECT_THROW(Parse({"--to", "a@example.com", "contact.php", "--per-hour"}), TUsageError);
}

} // namespace
} // namespace brelvanto::test
