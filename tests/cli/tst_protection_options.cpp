// The companion's protection and delivery options, parsed in process: which settings each
// command line gives.

#include "CommandLine.h"
#include "ParseArguments.h"
#include "SampleSettings.h"
#include "SettingsText.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace brelvanto::test {
namespace {

// The settings "--to a@example.com" gives, with Set's changes: a row names only what its
// options change, and a new setting adds rows, not a column to every row.
TBuildSettings Expect(const std::function<void(TBuildSettings&)>& Set = {}) {
    TBuildSettings Settings = SingleAddressSettings("a@example.com");
    if (Set) {
        Set(Settings);
    }
    return Settings;
}

struct TOptionsCase {
    const char* Description;
    std::vector<std::string> Args; // given after "--to a@example.com", before the script
    TBuildSettings Expected;       // every field, compared whole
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
    EXPECT_TRUE(SameSettings(Case.Expected, Command->Settings));
    EXPECT_EQ(Command->ScriptPath, "contact.php");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProtectionOptionsTest,
    ::testing::Values(
        TOptionsCase{"none: all off and empty", {}, Expect()},
        TOptionsCase{"--trap", {"--trap"}, Expect([](auto& S) { S.BotTrap = true; })},
        TOptionsCase{
            "--same-site", {"--same-site"}, Expect([](auto& S) { S.SameSiteOnly = true; })},
        TOptionsCase{
            "--per-hour 5", {"--per-hour", "5"}, Expect([](auto& S) { S.MessagesPerHour = 5; })},
        TOptionsCase{"--per-hour=10000",
                     {"--per-hour=10000"},
                     Expect([](auto& S) { S.MessagesPerHour = 10000; })},
        TOptionsCase{"--per-hour 0", {"--per-hour", "0"}, Expect()},
        TOptionsCase{"--per-hour with leading zeros",
                     {"--per-hour", "007"},
                     Expect([](auto& S) { S.MessagesPerHour = 7; })},
        TOptionsCase{"--from",
                     {"--from", "forms@example.com"},
                     Expect([](auto& S) { S.SenderAddress = "forms@example.com"; })},
        TOptionsCase{"--keep",
                     {"--keep", "../private/messages.log"},
                     Expect([](auto& S) { S.CopyFile = "../private/messages.log"; })},
        // The check, not the parser, judges these; the value reaches it as given.
        TOptionsCase{"--from as given",
                     {"--from", " Site <x@y> "},
                     Expect([](auto& S) { S.SenderAddress = " Site <x@y> "; })},
        TOptionsCase{"--keep as given",
                     {"--keep", "copy.php"},
                     Expect([](auto& S) { S.CopyFile = "copy.php"; })},
        // The site's address is what the same-site check compares with, so it turns it on.
        TOptionsCase{"--site",
                     {"--site", "https://www.example.com"},
                     Expect([](auto& S) {
                         S.SameSiteOnly = true;
                         S.SiteAddress = "https://www.example.com";
                     })},
        TOptionsCase{"--site as given",
                     {"--site=HTTP://Example.COM:8080/"},
                     Expect([](auto& S) {
                         S.SameSiteOnly = true;
                         S.SiteAddress = "HTTP://Example.COM:8080/";
                     })},
        TOptionsCase{"all, in another order",
                     {"--keep", "/var/lib/site/m.log", "--same-site", "--per-hour", "3", "--from",
                      "f@example.org", "--trap"},
                     Expect([](auto& S) {
                         S.BotTrap = true;
                         S.MessagesPerHour = 3;
                         S.SameSiteOnly = true;
                         S.SenderAddress = "f@example.org";
                         S.CopyFile = "/var/lib/site/m.log";
                     })}));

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
