#include "BuildSettings.h"
#include "SampleSettings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace brelvanto::test {
namespace {

struct TCheckCase {
    const char* Description;
    TRecipientMode Mode;
    std::vector<TRecipient> Recipients;
    std::string SingleAddress;
    unsigned Flags; // bit 0 name, 1 email, 2 subject, 3 message
    std::optional<std::string> Expected;
};

void PrintTo(const TCheckCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

class CheckBuildSettingsTest : public ::testing::TestWithParam<TCheckCase> {};

TEST_P(CheckBuildSettingsTest, GivesTheFirstFailingChecksMessageOrNothing) {
    const TCheckCase& Case = GetParam();
    TBuildSettings S;
    S.RecipientMode = Case.Mode;
    S.Recipients = Case.Recipients;
    S.SingleAddress = Case.SingleAddress;
    SetFlags(S, Case.Flags);
    EXPECT_EQ(CheckBuildSettings(S), Case.Expected);
}

const std::string kListMessage =
    "You have chossen to use a list of emails, but havn't put any emails in the list";
const std::string kFlagMessage =
    "You must have at least one 'validation' ticked, preferbly there email address";
constexpr auto kSingle = TRecipientMode::rmSingleAddress;
constexpr auto kChoice = TRecipientMode::rmChoiceOfAddresses;
const std::vector<TRecipient> kOne{{"Sales", "sales@example.com"}};

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckBuildSettingsTest,
    ::testing::Values(
        TCheckCase{"choice, empty list, no flag: only the first message",
                   kChoice,
                   {},
                   "",
                   0,
                   kListMessage},
        TCheckCase{"choice, empty list, all flags", kChoice, {}, "", kAllFields, kListMessage},
        TCheckCase{"single, empty list: the list is not consulted",
                   kSingle,
                   {},
                   "owner@example.com",
                   kAllFields,
                   std::nullopt},
        TCheckCase{"single, empty address, only email", kSingle, {}, "", kEmail, std::nullopt},
        TCheckCase{"choice, one entry, only message", kChoice, kOne, "", kMessage, std::nullopt},
        TCheckCase{"choice, entries with empty and duplicate names",
                   kChoice,
                   {{"", ""}, {"A", "x"}, {"A", "x"}},
                   "",
                   kAllFields,
                   std::nullopt},
        TCheckCase{"single, all flags clear", kSingle, {}, "owner@example.com", 0, kFlagMessage},
        TCheckCase{"choice with an entry, all flags clear", kChoice, kOne, "", 0, kFlagMessage},
        TCheckCase{"only name", kSingle, {}, "a@b", kName, std::nullopt},
        TCheckCase{"only email", kSingle, {}, "a@b", kEmail, std::nullopt},
        TCheckCase{"only subject", kSingle, {}, "a@b", kSubject, std::nullopt},
        TCheckCase{"only message", kSingle, {}, "a@b", kMessage, std::nullopt}));

} // namespace
} // namespace brelvanto::test
