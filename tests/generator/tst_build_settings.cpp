/*
 * Checks CheckBuildSettings, which returns the message of the first rule that a set of build
 * settings breaks, or nothing when they pass. The tables fill in settings, run the check and
 * compare the optional message as a whole. Together with the single tests they pin the order of
 * the rules: an empty recipient list in choice mode, then no field flag set, then the receiving
 * addresses and names, then the sender address, then the copy file. Settings that break several
 * rules show this order, because just the earliest message may come back. HoldsLineBreak has a
 * small table of its own.
 */
#include "BuildSettings.h"
#include "ReceivingCheckCases.h"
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

// GoogleTest finds PrintTo through the type of its argument and shows the description for a
// failing row instead of dumping the bytes of the struct.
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

// CheckBuildSettings must return these texts letter for letter, so a change of wording there has
// to be made here too, and also in the refusal constants of the sequence tests.
const std::string kListMessage =
    "You have chossen to use a list of emails, but havn't put any emails in the list";
const std::string kFlagMessage =
    "You must have at least one 'validation' ticked, preferbly there email address";
constexpr auto kSingle = TRecipientMode::rmSingleAddress;
constexpr auto kChoice = TRecipientMode::rmChoiceOfAddresses;
const std::vector<TRecipient> kOne{{"Sales", "sales@example.com"}};

// The first row breaks two rules, an empty list and no flag, and expects kListMessage alone. The
// mode selects what is judged: a single address passes with an empty list, and a list of one
// passes with an empty single address. An empty single address is refused even with a flag set,
// and in a list one bad entry is enough, here the first of two. The last four rows set one flag
// each, so any one of the four will do; their address a@b shows that a domain needs no dot.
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
        TCheckCase{"single, empty address, only email",
                   kSingle,
                   {},
                   "",
                   kEmail,
                   SingleAddressMessage("")},
        TCheckCase{"choice, one entry, only message", kChoice, kOne, "", kMessage, std::nullopt},
        TCheckCase{"choice, an entry with an empty name and address",
                   kChoice,
                   {{"", ""}, {"A", "a@example.com"}},
                   "",
                   kAllFields,
                   RecipientAddressMessage({"", ""})},
        TCheckCase{"single, all flags clear", kSingle, {}, "owner@example.com", 0, kFlagMessage},
        TCheckCase{"choice with an entry, all flags clear", kChoice, kOne, "", 0, kFlagMessage},
        TCheckCase{"only name", kSingle, {}, "a@b", kName, std::nullopt},
        TCheckCase{"only email", kSingle, {}, "a@b", kEmail, std::nullopt},
        TCheckCase{"only subject", kSingle, {}, "a@b", kSubject, std::nullopt},
        TCheckCase{"only message", kSingle, {}, "a@b", kMessage, std::nullopt}));

// The third check: the sender address and the copy file. Each row starts from settings that
// pass the first two checks.
struct TDeliveryCase {
    const char* Description;
    std::string SenderAddress;
    std::string CopyFile;
    enum { kPasses, kSender, kCopyAsPage, kCopyControl } Refusal;
};

void PrintTo(const TDeliveryCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

class DeliveryCheckTest : public ::testing::TestWithParam<TDeliveryCase> {};

TEST_P(DeliveryCheckTest, RefusesWithAMessageNamingTheValue) {
    const TDeliveryCase& Case = GetParam();
    TBuildSettings S = SingleAddressSettings("owner@example.com");
    S.SenderAddress = Case.SenderAddress;
    S.CopyFile = Case.CopyFile;
    const std::optional<std::string> Got = CheckBuildSettings(S);
    switch (Case.Refusal) {
    case TDeliveryCase::kPasses:
        EXPECT_EQ(Got, std::nullopt);
        break;
    case TDeliveryCase::kSender:
        // ASSERT_TRUE leaves the test when there is no message, so the dereference below is not
        // reached with an empty value.
        ASSERT_TRUE(Got.has_value());
        EXPECT_EQ(*Got, SenderAddressMessage(Case.SenderAddress));
        // Comparing with SenderAddressMessage would still succeed if that text left the value out,
        // so the quoted value is looked for separately.
        EXPECT_NE(Got->find("\"" + Case.SenderAddress + "\""), std::string::npos);
        break;
    case TDeliveryCase::kCopyAsPage:
        ASSERT_TRUE(Got.has_value());
        EXPECT_EQ(*Got, CopyFileAsPageMessage(Case.CopyFile));
        EXPECT_NE(Got->find("\"" + Case.CopyFile + "\""), std::string::npos);
        break;
    case TDeliveryCase::kCopyControl:
        ASSERT_TRUE(Got.has_value());
        EXPECT_EQ(*Got, CopyFileControlMessage(Case.CopyFile));
        break;
    }
}

// Short names at namespace scope for the rows below. They use auto because the enum has no name to
// write.
constexpr auto kPasses = TDeliveryCase::kPasses;
constexpr auto kSender = TDeliveryCase::kSender;
constexpr auto kAsPage = TDeliveryCase::kCopyAsPage;
constexpr auto kControl = TDeliveryCase::kCopyControl;

// Both values are optional, so two empty strings pass. The sender must be one bare address:
// sendmail could read a leading dash as an option, and a line break could start a second header.
// Its local part may have 64 characters, but not 65. For the copy file the ending of the last path
// part decides, ignoring case and trailing dots and blanks, so messages.php. is refused while
// /srv/x.php/messages.log passes. The explicit lengths 15 and 17 keep the text after the NUL. The
// last row ends in .php as well, yet kControl wins over kAsPage.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeliveryCheckTest,
    ::testing::Values(
        TDeliveryCase{"both empty", "", "", kPasses},
        TDeliveryCase{"plain sender", "forms@example.com", "", kPasses},
        TDeliveryCase{"sender with dots, plus, dash, digits", "web.forms+site-1@mail.example-2.org",
                      "", kPasses},
        TDeliveryCase{"sender at a single-label host", "postmaster@localhost", "", kPasses},
        TDeliveryCase{"sender without @", "forms.example.com", "", kSender},
        TDeliveryCase{"sender with two @", "a@b@example.com", "", kSender},
        TDeliveryCase{"empty local part", "@example.com", "", kSender},
        TDeliveryCase{"empty domain", "forms@", "", kSender},
        TDeliveryCase{"leading dash is a sendmail option", "-oQ/tmp/x@example.com", "", kSender},
        TDeliveryCase{"leading dash alone", "-f", "", kSender},
        TDeliveryCase{"leading dash, otherwise plain", "-forms@example.com", "", kSender},
        TDeliveryCase{"blank inside", "forms @example.com", "", kSender},
        TDeliveryCase{"leading blank", " forms@example.com", "", kSender},
        TDeliveryCase{"trailing blank", "forms@example.com ", "", kSender},
        TDeliveryCase{"display name and angle brackets", "Site <forms@example.com>", "", kSender},
        TDeliveryCase{"bare angle brackets", "<forms@example.com>", "", kSender},
        TDeliveryCase{"quoted local part", "\"forms\"@example.com", "", kSender},
        TDeliveryCase{"single quote", "o'brien@example.com", "", kSender},
        TDeliveryCase{"two addresses with a comma", "a@example.com,b@example.com", "", kSender},
        TDeliveryCase{"semicolon", "a@example.com;b@example.com", "", kSender},
        TDeliveryCase{"line break: a second header", "a@example.com\nBcc: x@example.com", "",
                      kSender},
        TDeliveryCase{"carriage return", "a@example.com\r", "", kSender},
        TDeliveryCase{"tab", "a\t@example.com", "", kSender},
        TDeliveryCase{"NUL byte", std::string("a@example.com\0x", 15), "", kSender},
        TDeliveryCase{"shell characters", "a$(id)@example.com", "", kSender},
        TDeliveryCase{"backtick", "a`id`@example.com", "", kSender},
        TDeliveryCase{"pipe", "a|b@example.com", "", kSender},
        TDeliveryCase{"leading dot", ".forms@example.com", "", kSender},
        TDeliveryCase{"double dot", "for..ms@example.com", "", kSender},
        TDeliveryCase{"trailing dot of the domain", "forms@example.com.", "", kSender},
        TDeliveryCase{"domain label starting with a dash", "forms@-example.com", "", kSender},
        TDeliveryCase{"underscore in the domain", "forms@ex_ample.com", "", kSender},
        TDeliveryCase{"address literal", "forms@[127.0.0.1]", "", kSender},
        TDeliveryCase{"non-ASCII", "f\xc3\xb6rms@example.com", "", kSender},
        TDeliveryCase{"local part over 64", std::string(65, 'a') + "@example.com", "", kSender},
        TDeliveryCase{"local part of 64", std::string(64, 'a') + "@example.com", "", kPasses},
        TDeliveryCase{"plain copy file", "", "/var/lib/site/messages.log", kPasses},
        TDeliveryCase{"relative copy file", "", "../private/messages.jsonl", kPasses},
        TDeliveryCase{"php only inside the name", "", "php-messages.txt", kPasses},
        TDeliveryCase{"folder named like a page", "", "/srv/x.php/messages.log", kPasses},
        TDeliveryCase{".php", "", "messages.php", kAsPage},
        TDeliveryCase{".phtml", "", "messages.phtml", kAsPage},
        TDeliveryCase{".phar", "", "messages.phar", kAsPage},
        TDeliveryCase{".html", "", "messages.html", kAsPage},
        TDeliveryCase{".htm", "", "messages.htm", kAsPage},
        TDeliveryCase{".shtml", "", "messages.shtml", kAsPage},
        TDeliveryCase{"upper case", "", "MESSAGES.PHP", kAsPage},
        TDeliveryCase{"mixed case", "", "/srv/www/Copy.PhTmL", kAsPage},
        TDeliveryCase{"trailing dot", "", "messages.php.", kAsPage},
        TDeliveryCase{"trailing blanks and dots", "", "messages.html . .", kAsPage},
        TDeliveryCase{"only the ending", "", ".htm", kAsPage},
        TDeliveryCase{"line break in the copy file", "", "messages.log\nx", kControl},
        TDeliveryCase{"NUL in the copy file", "", std::string("messages.log\0.php", 17),
                      kControl}));

// The bad sender must stay unreported while an earlier rule is broken, first the empty list and
// then the missing flag.
TEST(DeliveryCheck, ComesAfterTheTwoOtherChecks) {
    TBuildSettings S = ChoiceSettings({});
    S.SenderAddress = "not an address";
    S.CopyFile = "messages.php";
    EXPECT_EQ(CheckBuildSettings(S), kListMessage);
    // Assigning new settings replaces the whole object, so the bad sender has to be set again.
    S = SingleAddressSettings("owner@example.com", 0);
    S.SenderAddress = "not an address";
    EXPECT_EQ(CheckBuildSettings(S), kFlagMessage);
}

// Both values break a rule of their own; the copy file would be refused as a page if the sender
// passed.
TEST(DeliveryCheck, SenderIsJudgedBeforeTheCopyFile) {
    TBuildSettings S = SingleAddressSettings("owner@example.com");
    S.SenderAddress = "not an address";
    S.CopyFile = "messages.php";
    EXPECT_EQ(CheckBuildSettings(S), SenderAddressMessage("not an address"));
}

struct TLineBreakCase {
    const char* Description;
    std::string Value;
    bool HoldsOne;
};

void PrintTo(const TLineBreakCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

class LineBreakTest : public ::testing::TestWithParam<TLineBreakCase> {};

TEST_P(LineBreakTest, OnlyCarriageReturnAndLineFeedCount) {
    EXPECT_EQ(HoldsLineBreak(GetParam().Value), GetParam().HoldsOne);
}

// The NUL rows give their length of 3, since a string built from the plain literal would end at
// the NUL. In the last row the line feed comes after the NUL, so a scan that stopped there would
// answer false. A break at the very start or end counts as much as one inside.
INSTANTIATE_TEST_SUITE_P(
    Values, LineBreakTest,
    ::testing::Values(
        TLineBreakCase{"empty", "", false},
        TLineBreakCase{"plain address", "owner@example.com", false},
        TLineBreakCase{"blanks and tabs", " a\tb\v\f ", false},
        TLineBreakCase{"UTF-8 letters", "Gr\u00fc\u00dfe", false},
        // U+2028 LINE SEPARATOR and U+0085 NEXT LINE end no line of a PHP file or HTML tag.
        TLineBreakCase{"Unicode line separators", "a\u2028b\u0085", false},
        TLineBreakCase{"NUL", std::string("a\0b", 3), false},
        TLineBreakCase{"CR inside", "a@b\rBcc: x@y", true},
        TLineBreakCase{"LF inside", "Sa\nles", true},
        TLineBreakCase{"CR LF at the end", "[web]\r\n", true},
        TLineBreakCase{"LF alone", "\n", true}, TLineBreakCase{"CR first", "\rx", true},
        TLineBreakCase{"LF after a NUL", std::string("a\0\n", 3), true}));


// The checks on where mail goes: the table the window and the companion share, then the finer
// points of the rule.
class ReceivingCheckTest : public ::testing::TestWithParam<TReceivingCheckCase> {};

// Both sides are optional values, so a row without a Refusal demands that the settings pass.
TEST_P(ReceivingCheckTest, RefusesNamingTheValueOrPasses) {
    EXPECT_EQ(CheckBuildSettings(GetParam().Settings), GetParam().Refusal);
}

INSTANTIATE_TEST_SUITE_P(Shared, ReceivingCheckTest, ::testing::ValuesIn(ReceivingCheckCases()));

// U+FFFD, the Unicode replacement character, in UTF-8. The messages put it where a byte or
// character cannot be shown.
const std::string kReplacement = "\xef\xbf\xbd";

// A name must be valid UTF-8: a lone E9, an overlong slash, a surrogate and a sequence cut off
// after its first byte are refused. Entries are counted from 1, so the bad second one is reported
// as 2. NEL is valid UTF-8 but a control character, hence the other message. Duplicates are judged
// by the text a browser posts: the third entry loses its two leading blanks and equals Sales,
// while case and a no-break space keep names apart. A literal is split where a following letter
// such as B would be read as a hex digit.
INSTANTIATE_TEST_SUITE_P(
    Finer, ReceivingCheckTest,
    ::testing::Values(
        TReceivingCheckCase{"display name around the address",
                            SingleAddressSettings("Sales <sales@example.com>"),
                            SingleAddressMessage("Sales <sales@example.com>")},
        TReceivingCheckCase{"line break: a second header",
                            SingleAddressSettings("a@example.com\nBcc: x@evil.test"),
                            SingleAddressMessage("a@example.com\nBcc: x@evil.test")},
        TReceivingCheckCase{"empty recipient address",
                            ChoiceSettings({{"Sales", ""}}),
                            RecipientAddressMessage({"Sales", ""})},
        TReceivingCheckCase{"two addresses for one recipient",
                            ChoiceSettings({{"Sales", "a@example.com,b@evil.test"}}),
                            RecipientAddressMessage({"Sales", "a@example.com,b@evil.test"})},
        TReceivingCheckCase{"name not UTF-8",
                            ChoiceSettings({{"Caf\xe9", "cafe@example.com"}}),
                            RecipientNameNotUtf8Message(1, "Caf\xe9")},
        TReceivingCheckCase{"name with an overlong slash",
                            ChoiceSettings({{"A\xc0\xaf" "B", "a@example.com"}}),
                            RecipientNameNotUtf8Message(1, "A\xc0\xaf" "B")},
        TReceivingCheckCase{"name with a surrogate",
                            ChoiceSettings({{"A\xed\xa0\x80", "a@example.com"}}),
                            RecipientNameNotUtf8Message(1, "A\xed\xa0\x80")},
        TReceivingCheckCase{"name cut off inside a character",
                            ChoiceSettings({{"B\xc3\xbcro", "b@example.com"}, {"M\xc3", "m@example.com"}}),
                            RecipientNameNotUtf8Message(2, "M\xc3")},
        TReceivingCheckCase{"tab in a name", ChoiceSettings({{"Sa\tles", "s@example.com"}}),
                            RecipientNameControlMessage(1, "Sa\tles")},
        TReceivingCheckCase{"DEL in a name", ChoiceSettings({{"Sales\x7f", "s@example.com"}}),
                            RecipientNameControlMessage(1, "Sales\x7f")},
        TReceivingCheckCase{"C1 control (NEL) in a name",
                            ChoiceSettings({{"Sales\xc2\x85", "s@example.com"}}),
                            RecipientNameControlMessage(1, "Sales\xc2\x85")},
        TReceivingCheckCase{"a later entry posting as the first",
                            ChoiceSettings({{"Sales", "a@example.com"},
                                            {"Support", "b@example.com"},
                                            {"  Sales", "c@example.com"}}),
                            DuplicateRecipientMessage("Sales", "  Sales")},
        TReceivingCheckCase{"names differing in case are two names",
                            ChoiceSettings({{"Sales", "a@example.com"}, {"sales", "b@example.com"}}),
                            std::nullopt},
        TReceivingCheckCase{"a no-break space is no blank to a browser",
                            ChoiceSettings({{"Sales Team", "a@example.com"},
                                            {"Sales\xc2\xa0Team", "b@example.com"}}),
                            std::nullopt},
        TReceivingCheckCase{"letters beyond ASCII, emoji",
                            ChoiceSettings({{"\xc3\x9c" "ber B\xc3\xbc" "ro", "a@example.com"},
                                            {"\xf0\x9f\x8e\x89 Events", "b@example.com"}}),
                            std::nullopt}));

TEST(ReceivingCheck, MessagesShowTheValueAndMarkWhatCannotBeShown) {
    EXPECT_NE(SingleAddressMessage("help at example").find("\"help at example\""),
              std::string::npos);
    EXPECT_NE(RecipientAddressMessage({"Support", "b"}).find("\"b\" of recipient \"Support\""),
              std::string::npos);
    EXPECT_NE(RecipientNameNotUtf8Message(3, "Caf\xe9").find("Recipient 3, \"Caf" + kReplacement +
                                                             "\""),
              std::string::npos);
    // The control character 01 and the two bytes of NEL turn into one marker each, so the name
    // reads Sa, marker, les, marker.
    EXPECT_NE(RecipientNameControlMessage(1, "Sa\x01les\xc2\x85")
                  .find("\"Sa" + kReplacement + "les" + kReplacement + "\""),
              std::string::npos);
}

// Values that belong to the other mode must not block a build. In single mode a bad address and a
// repeated name in the list are ignored, and in choice mode an empty single address is.
TEST(ReceivingCheck, OnlyTheModeInUseIsJudged) {
    TBuildSettings S = SingleAddressSettings("owner@example.com");
    S.Recipients = {{"Sales", "not an address"}, {"Sales", "x"}};
    EXPECT_EQ(CheckBuildSettings(S), std::nullopt);
    S = ChoiceSettings({{"Sales", "sales@example.com"}});
    S.SingleAddress = "";
    EXPECT_EQ(CheckBuildSettings(S), std::nullopt);
}

// The empty address breaks the receiving rule as well, but with flags of 0 the flag message comes
// first. The second half breaks the receiving and the sender rule, and the receiving one answers.
TEST(ReceivingCheck, ComesAfterTheTwoChecksAndBeforeTheSender) {
    EXPECT_EQ(CheckBuildSettings(SingleAddressSettings("", 0)), kFlagMessage);
    TBuildSettings S = SingleAddressSettings("b");
    S.SenderAddress = "not an address";
    EXPECT_EQ(CheckBuildSettings(S), SingleAddressMessage("b"));
}

// The rule judges the form of an address, not whether mail can reach it, so this sample passes.
TEST(ReceivingCheck, TheWindowsStartAddressBuilds) {
    EXPECT_EQ(CheckBuildSettings(SingleAddressSettings("you@example.com")), std::nullopt);
}

// The one duplicate sits at the end and matches the last regular entry, so the check has to take
// in all 20000 names before it finds the pair. Comparing each name with those before it would take
// about 200 million comparisons.
TEST(ReceivingCheck, ALongListIsJudgedInOnePass) {
    std::vector<TRecipient> Many;
    for (int I = 0; I < 20000; ++I) {
        Many.push_back({"Person " + std::to_string(I), "p" + std::to_string(I) + "@example.com"});
    }
    // The two blanks inside shrink to one and the blank at the end goes, which leaves Person
    // 19999. The address differs, so the name alone makes it a duplicate.
    Many.push_back({"Person  19999 ", "again@example.com"});
    EXPECT_EQ(CheckBuildSettings(ChoiceSettings(Many)),
              DuplicateRecipientMessage("Person 19999", "Person  19999 "));
}

} // namespace
} // namespace brelvanto::test
