/*
 * Checks the generated PHP mail script line by line. BuildMailScript turns sample settings into a
 * list of text lines; helpers find a landmark in that list, such as the condition line or the time
 * stamp line, and the tests compare the lines around it with literal PHP. The expected text mostly
 * sits in parameter tables, one row per case. The error list's line groups serve two suites: one
 * compares their text, the other uses their sizes to work out a script's length from a golden
 * file. Comparison is exact, so white space in the generated lines counts too.
 */
#include "MailScript.h"
#include "SampleSettings.h"
#include "ScratchFolder.h"
#include "Slice.h"
#include "TextDiff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace brelvanto::test {
namespace {

// The index of the first line for which Is holds; fails the test when there is none.
template <typename TPredicate>
size_t FindLine(const TTextLines& Lines, TPredicate Is, const char* What) {
    // The first match wins, so a predicate must be narrow enough to skip earlier lines of a
    // similar shape.
    const auto Found = std::find_if(Lines.begin(), Lines.end(), Is);
    // EXPECT is used because googletest's ASSERT macros need a function that returns void; after a
    // miss the function goes on and still returns a value.
    EXPECT_NE(Found, Lines.end()) << "no " << What << " in the script";
    // With no match this is Lines.size(), one past the last valid index, so the result must be
    // checked before it is used as an index.
    return static_cast<size_t>(Found - Lines.begin());
}

// The script without its comment lines: the code the tests below compare line by line.
TTextLines CodeLines(const TTextLines& Lines) {
    TTextLines Code;
    for (const std::string& L : Lines) {
        const size_t First = L.find_first_not_of(" \t");
        // An empty or all-blank line gives npos and is kept, because the expected lists below
        // contain such lines. Testing for npos first also matters because compare throws when its
        // start lies past the end. A tab followed by "// note" is dropped, while "$a=1; // note"
        // stays.
        if (First == std::string::npos || L.compare(First, 2, "//") != 0) {
            Code.push_back(L);
        }
    }
    return Code;
}

// The test that decides between sending and the error page: the unindented "if" that opens a
// block and ends on the caps' test.
size_t ConditionLineIndex(const TTextLines& Lines) {
    return FindLine(
        Lines,
        [](const std::string& L) {
            // rfind with position 0 can match only at the start, so this is a prefix test that
            // rejects indented lines. The caps' own tests, such as "if (strlen($name) > 800",
            // start the same way and come earlier, but they lack the " && !$too_long" ending. The
            // second ending allows for a condition wrapped in one more pair of parentheses.
            return L.rfind("if (", 0) == 0 &&
                   (L.find(" && !$too_long) {") != std::string::npos ||
                    L.find(" && !$too_long)) {") != std::string::npos);
        },
        "condition line");
}

// C++ halves the backslashes, so PHP sees \o\n. In a PHP date format a backslash makes the next
// letter literal, which puts the word "on" between the time zone and the day. Without the
// backslashes PHP would replace both letters with parts of the date.
const std::string kTimeStamp = "$ts = date('H:i:s T \\o\\n j/m/y');";

size_t TimeStampLineIndex(const TTextLines& Lines) {
    return FindLine(
        Lines, [](const std::string& L) { return L == kTimeStamp; }, "time stamp line");
}

// The number of lines of a golden script: the same settings' script line count.
size_t GoldenLineCount(const std::string& Name) {
    const std::string Bytes = ReadBytes(std::string(BRELVANTO_GOLDEN_DIR) + "/" + Name + ".php");
    // An empty result is reported here, but the function goes on and returns 0, so the line count
    // comparison that uses it will most likely fail as well.
    EXPECT_FALSE(Bytes.empty()) << "missing golden file " << Name << ".php";
    size_t Count = 0;
    // Counts CRLF pairs and not the text between them: "a\r\nb\r\n" gives 2, while a lone \n or a
    // last line without its CRLF adds nothing. Moving on by 2 steps over the pair just found.
    for (size_t At = Bytes.find("\r\n"); At != std::string::npos; At = Bytes.find("\r\n", At + 2)) {
        ++Count;
    }
    return Count;
}

// --- The condition line ---------------------------------------------------------------------

struct TConditionCase {
    // The required fields as bits joined with |, for example kName | kEmail.
    unsigned Flags;
    // The whole expected line, compared for equality, so spacing and the order of the field tests
    // count.
    std::string Line;
};

// googletest finds this function through the parameter's namespace and uses it in failure output;
// without it the struct would be shown as raw bytes.
void PrintTo(const TConditionCase& Case, std::ostream* Os) {
    *Os << "flags " << Case.Flags;
}

class ConditionLineTest : public ::testing::TestWithParam<TConditionCase> {};

TEST_P(ConditionLineTest, ComparesTheFirstRequiredFieldAndTestsTheOthers) {
    // One expected line serves both recipient modes, so the way the recipient is chosen must not
    // change the condition.
    for (const TBuildSettings& S :
         {SingleAddressSettings("a@example.com", GetParam().Flags),
          ChoiceSettings({{"Sales", "sales@example.com"}}, GetParam().Flags)}) {
        const TTextLines Lines = BuildMailScript(S);
        const size_t Condition = ConditionLineIndex(Lines);
        // When the condition line is missing the index equals Lines.size(); stopping here keeps
        // the next line from reading past the end.
        ASSERT_LT(Condition, Lines.size());
        EXPECT_EQ(Lines[Condition], GetParam().Line);
    }
}

// A required field is filled when it holds more than white space, a required email must be
// one address, and no field may pass its cap.
INSTANTIATE_TEST_SUITE_P(
    EveryFlagCombination, ConditionLineTest,
    ::testing::Values(
        TConditionCase{kAllFields, "if (filled($name) && is_address($email) && filled($subject1) "
                                   "&& filled($message) && !$too_long) {"},
        TConditionCase{kName, "if (filled($name) && !$too_long) {"},
        TConditionCase{kEmail, "if (is_address($email) && !$too_long) {"},
        TConditionCase{kSubject, "if (filled($subject1) && !$too_long) {"},
        TConditionCase{kMessage, "if (filled($message) && !$too_long) {"},
        TConditionCase{kName | kEmail, "if (filled($name) && is_address($email) && !$too_long) {"},
        TConditionCase{kName | kSubject, "if (filled($name) && filled($subject1) && !$too_long) {"},
        TConditionCase{kName | kMessage, "if (filled($name) && filled($message) && !$too_long) {"},
        TConditionCase{kEmail | kSubject,
                       "if (is_address($email) && filled($subject1) && !$too_long) {"},
        TConditionCase{kEmail | kMessage,
                       "if (is_address($email) && filled($message) && !$too_long) {"},
        TConditionCase{kSubject | kMessage,
                       "if (filled($subject1) && filled($message) && !$too_long) {"},
        TConditionCase{
            kName | kEmail | kSubject,
            "if (filled($name) && is_address($email) && filled($subject1) && !$too_long) {"},
        TConditionCase{
            kName | kEmail | kMessage,
            "if (filled($name) && is_address($email) && filled($message) && !$too_long) {"},
        TConditionCase{
            kName | kSubject | kMessage,
            "if (filled($name) && filled($subject1) && filled($message) && !$too_long) {"},
        TConditionCase{
            kEmail | kSubject | kMessage,
            "if (is_address($email) && filled($subject1) && filled($message) && !$too_long) {"}));

// The error page names empty fields through $name, $email, $subject1 and $message, so they
// must be read before the test, not only when it holds.
TEST(MailScript, ReadsThePostedFieldsBeforeTheTest) {
    // The email alone is required here, yet the four fields must be read and held to their caps,
    // since an optional field can be too long as well.
    const TTextLines Lines = CodeLines(BuildMailScript(SingleAddressSettings("a@example.com", kEmail)));
    const size_t First = FindLine(
        Lines, [](const std::string& L) { return L == "$name=posted_text('name', 200);"; },
        "first read");
    const size_t Condition = ConditionLineIndex(Lines);
    // This also keeps Condition + 1 - First from wrapping round, as both indexes are unsigned.
    ASSERT_LT(First, Condition);
    // The slice includes both ends: indexes 10 and 12 would give 12 + 1 - 10 = 3 lines. In the
    // expected text, line breaks are removed or normalised before lengths are measured. Each byte
    // limit is four times the character cap, the most bytes UTF-8 needs (200 * 4 = 800). A name of
    // 150 bytes passes and one of 801 fails without a call to characters(); the call is made from
    // 201 to 800 bytes.
    EXPECT_TRUE(SameLines(
        Slice(Lines, First, Condition + 1 - First),
        {"$name=posted_text('name', 200);", "$email=posted_text('email', 254);",
         "$subject1=posted_text('subject', 300);", "$message=posted_text('message', 50000);",
         "$name=str_replace(array(\"\\r\", \"\\n\"), \"\", $name); "
         "$email=trim(str_replace(array(\"\\r\", \"\\n\"), \"\", $email)); "
         "$subject1=str_replace(array(\"\\r\", \"\\n\"), \"\", $subject1); "
         "$message=preg_replace('/\\r\\n?|\\n/', \"\\r\\n\", $message);",
         "$too_long=array();",
         "if (strlen($name) > 800 || (strlen($name) > 200 && characters($name) > 200)) {",
         "    $too_long[] = \"Name is longer than 200 characters\";",
         "}",
         "if (strlen($email) > 1016 || (strlen($email) > 254 && characters($email) > 254)) {",
         "    $too_long[] = \"Email address is longer than 254 characters\";",
         "}",
         "if (strlen($subject1) > 1200 || (strlen($subject1) > 300 && characters($subject1) > 300)) {",
         "    $too_long[] = \"Subject is longer than 300 characters\";",
         "}",
         "if (strlen($message) > 200000 || (strlen($message) > 50000 && characters($message) > 50000)) {",
         "    $too_long[] = \"Message is longer than 50000 characters\";",
         "}",
         "if (is_address($email) && !$too_long) {"}));
}

// --- The error page's list of empty fields ---------------------------------------------------

struct TErrorListCase {
    unsigned Flags;
    TTextLines Lines; // between the "<?php" and the "?>" of the error list
};

void PrintTo(const TErrorListCase& Case, std::ostream* Os) {
    *Os << "flags " << Case.Flags;
}

class ErrorListTest : public ::testing::TestWithParam<TErrorListCase> {};

// Compares everything between the two PHP tags, so a message for a field that is not required
// fails the test just as a missing message does.
TEST_P(ErrorListTest, NamesEachRequiredFieldWithItsOwnWhiteSpace) {
    const TTextLines Lines =
        BuildMailScript(SingleAddressSettings("a@example.com", GetParam().Flags));
    const auto Heading = std::find(Lines.begin(), Lines.end(),
                                   "\t\t\t<font color=\"#FF0000\">Errors where:</font><br>");
    ASSERT_NE(Heading, Lines.end());
    ASSERT_EQ(*(Heading + 1), "\t\t\t<?php");
    // The search starts after the "<?php" line and stops at the first closing tag of this depth,
    // so the range holds the PHP lines of the error list without either tag.
    const auto Close = std::find(Heading + 2, Lines.end(), "\t\t\t?>");
    ASSERT_NE(Close, Lines.end());
    EXPECT_TRUE(SameLines(GetParam().Lines, TTextLines(Heading + 2, Close)));
}

// The last string, a lone tab, belongs to the group: ErrorListTest compares it and RowLines counts
// it, which makes 3 lines. PHP does not care about "If" or "if", but the comparison here does.
const TTextLines kNameLines{"\t\t\t\tIf (!filled($name))",
                            "\t\t\t\t\techo \"Name feild is empty<br>\";", "\t"};
// This group has two messages, but PHP prints at most one: the address is tested only when the
// field is filled, so a blank email is reported as empty and not also as invalid. With its empty
// last string the group has 5 lines.
const TTextLines kEmailLines{"\t\t\t\tIf (!filled($email)) ",
                             "\t\t\t\t\techo \"Email feild is empty<br>\";",
                             "\t\t\t\telse if (!is_address($email))",
                             "\t\t\t\t\techo \"Email address is not valid<br>\";", ""};
const TTextLines kSubjectLines{"\t\t\t\tif (!filled($subject1)) ",
                               "\t\t\t\t\techo \"Subject feild is empty<br>\";", "\t\t"};
// The tab stands at the end of the echo line and not on a line of its own, so this group has 2
// lines where the name's and the subject's have 3.
const TTextLines kMessageLines{"\t\t\t\tif (!filled($message)) ",
                               "\t\t\t\t\techo \"Message feild is empty<br>\";\t"};

// Every error page ends its list with the fields that are too long, whatever is required.
const TTextLines kTooLongLines{"\t\t\t\tforeach ($too_long as $problem)",
                               "\t\t\t\t\techo \"$problem<br>\";"};

// Appends the groups in the order given and puts nothing between them; a separating blank line
// must already be part of a group.
TTextLines Joined(std::initializer_list<TTextLines> Parts) {
    TTextLines All;
    for (const TTextLines& Part : Parts) {
        All.insert(All.end(), Part.begin(), Part.end());
    }
    return All;
}

// The groups keep the order name, email, subject, message, and the too-long lines come last. The
// row with kName | kMessage skips the two groups in the middle, which shows that a group's white
// space does not depend on its neighbours.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorListTest,
    ::testing::Values(TErrorListCase{kAllFields, Joined({kNameLines, kEmailLines, kSubjectLines,
                                                         kMessageLines, kTooLongLines})},
                      TErrorListCase{kName, Joined({kNameLines, kTooLongLines})},
                      TErrorListCase{kEmail, Joined({kEmailLines, kTooLongLines})},
                      TErrorListCase{kSubject, Joined({kSubjectLines, kTooLongLines})},
                      TErrorListCase{kMessage, Joined({kMessageLines, kTooLongLines})},
                      TErrorListCase{kName | kMessage,
                                     Joined({kNameLines, kMessageLines, kTooLongLines})}));

// --- Line counts ----------------------------------------------------------------------------

// A script has as many lines as a golden script of like settings, give or take what the rows
// alone add or leave out: a group of lines for each entry (case, address, break), and the
// error page's lines of each required field, as the table above lists them.
constexpr long kGroupLines = 3;

// Counts the lines that vary between scripts of one mode. Four required fields give 3 + 5 + 3 + 2
// = 13 lines, and three entries in choice mode add 3 * 3 = 9, which makes 22. The too-long lines
// are left out because they are on the error page whatever is required and would cancel out in the
// subtraction. The condition also stays one line whatever is required.
long RowLines(const TBuildSettings& S) {
    long Lines = 0;
    Lines += S.RequireName ? static_cast<long>(kNameLines.size()) : 0;
    Lines += S.RequireEmail ? static_cast<long>(kEmailLines.size()) : 0;
    Lines += S.RequireSubject ? static_cast<long>(kSubjectLines.size()) : 0;
    Lines += S.RequireMessage ? static_cast<long>(kMessageLines.size()) : 0;
    // Settings in single address mode can still carry a list, which adds no lines, so the mode is
    // tested and not the size of the list.
    if (S.RecipientMode == TRecipientMode::rmChoiceOfAddresses) {
        Lines += kGroupLines * static_cast<long>(S.Recipients.size());
    }
    return Lines;
}

struct TCountCase {
    const char* Description;
    TBuildSettings Settings;
    // The file's name without folder and ending; GoldenLineCount adds both.
    const char* Golden;
    // These must have the same recipient mode as Settings, because RowLines does not count the
    // other lines in which the two modes differ.
    TBuildSettings GoldenSettings; // as the golden file's .args give them
};

void PrintTo(const TCountCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

std::vector<TRecipient> Entries(size_t Count) {
    std::vector<TRecipient> R;
    for (size_t I = 0; I < Count; ++I) {
        R.push_back({"Person " + std::to_string(I), "p" + std::to_string(I) + "@example.com"});
    }
    return R;
}

class MailScriptLineCountTest : public ::testing::TestWithParam<TCountCase> {};

TEST_P(MailScriptLineCountTest, HasOneLinePerRowThatApplies) {
    // The golden count is corrected by the difference in rows. Requiring the message alone,
    // measured from all four fields, gives 2 - 13, so 11 lines fewer; 1000 entries instead of one
    // give 999 * 3 = 2997 more. The sum is done in long because the difference can be negative,
    // where size_t would wrap.
    const long Expected = static_cast<long>(GoldenLineCount(GetParam().Golden)) +
                          RowLines(GetParam().Settings) - RowLines(GetParam().GoldenSettings);
    EXPECT_EQ(static_cast<long>(BuildMailScript(GetParam().Settings).size()), Expected);
}

const TBuildSettings kSingleDefaults = SingleAddressSettings("a@example.com");
const TBuildSettings kChoiceOneEntry = ChoiceSettings(Entries(1));

// Where a row's two settings agree, the row lines cancel and the golden count itself is tested.
// The other rows test the difference, so when both kinds fail, look at the first kind before the
// second.
INSTANTIATE_TEST_SUITE_P(
    Cases, MailScriptLineCountTest,
    ::testing::Values(
        TCountCase{"single, all four flags", kSingleDefaults, "single_defaults", kSingleDefaults},
        TCountCase{"single, only message", SingleAddressSettings("a@example.com", kMessage),
                   "single_message_only", SingleAddressSettings("a@example.com", kMessage)},
        TCountCase{"single, only message, from all four",
                   SingleAddressSettings("a@example.com", kMessage), "single_defaults",
                   kSingleDefaults},
        TCountCase{"single, only name", SingleAddressSettings("a@example.com", kName),
                   "single_defaults", kSingleDefaults},
        TCountCase{"single, email and subject",
                   SingleAddressSettings("a@example.com", kEmail | kSubject), "single_defaults",
                   kSingleDefaults},
        TCountCase{"choice, all four flags, one entry", kChoiceOneEntry, "choice_one_entry",
                   kChoiceOneEntry},
        TCountCase{"choice, all four flags, three entries", ChoiceSettings(Entries(3)),
                   "choice_one_entry", kChoiceOneEntry},
        TCountCase{"choice, only message, two entries", ChoiceSettings(Entries(2), kMessage),
                   "choice_one_entry", kChoiceOneEntry},
        TCountCase{"choice, all four flags, 1000 entries", ChoiceSettings(Entries(1000)),
                   "choice_one_entry", kChoiceOneEntry}));

// --- Recipient and subject lines ------------------------------------------------------------

struct TRecipientCase {
    const char* Description;
    TBuildSettings Settings;
    // The subject line must be the last element because the test splits it off; the lines before
    // it must be consecutive in the script.
    TTextLines Lines; // from the time stamp line to the last recipient line, then the subject line
};

void PrintTo(const TRecipientCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

class RecipientLinesTest : public ::testing::TestWithParam<TRecipientCase> {};

// The visitor's host name, looked up only for a mail that is sent, comes between the recipient
// and the subject.
TEST_P(RecipientLinesTest, FollowTheTimeStampAfterTwoEmptyLines) {
    // Drops the subject line. The list must not be empty, or end() - 1 would be invalid.
    const TTextLines Expected(GetParam().Lines.begin(), GetParam().Lines.end() - 1);
    // Comment lines go first, so a comment added between these lines of the script does not break
    // the test; blank lines still count.
    const TTextLines Lines = CodeLines(BuildMailScript(GetParam().Settings));
    EXPECT_TRUE(SameLines(Expected, Slice(Lines, TimeStampLineIndex(Lines), Expected.size())));
    // The prefix includes the equals sign, so the earlier "$subject1=" line does not match. The
    // line is searched for and not sliced, because other code stands between it and the recipient
    // lines.
    const size_t Subject = FindLine(
        Lines, [](const std::string& L) { return L.rfind("$subject=", 0) == 0; }, "subject line");
    ASSERT_LT(Subject, Lines.size());
    EXPECT_EQ(Lines[Subject], GetParam().Lines.back());
}

// PHP joins two strings here: the first holds the configured prefix with its special characters
// escaped, while the second leaves $subject1 unescaped so that PHP fills in the visitor's subject.
const std::string kSubjectLine = "$subject=\"[webform]\".\" $subject1\";";

// Quotes, dollars and backslashes gain a backslash, so PHP takes the settings as plain text.
// "switch (true)" with === compares exactly, where a plain PHP switch compares loosely. The case
// label holds the name with white space collapsed ("Sales Team"), while $recipient keeps it as
// entered ("  Sales   Team "). The default repeats the first entry, so an unknown or missing
// choice still has an address. With duplicate names the first group matches and breaks, so the
// second is not reached.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecipientLinesTest,
    ::testing::Values(
        TRecipientCase{"single address",
                       SingleAddressSettings("owner@example.com"),
                       {kTimeStamp, "", "", "$to=\"owner@example.com\";", kSubjectLine}},
        TRecipientCase{"empty single address",
                       SingleAddressSettings(""),
                       {kTimeStamp, "", "", "$to=\"\";", kSubjectLine}},
        TRecipientCase{"single address with quote, dollar and backslash",
                       SingleAddressSettings("a\"b$c\\d@example.com"),
                       {kTimeStamp, "", "", "$to=\"a\\\"b\\$c\\\\d@example.com\";", kSubjectLine}},
        TRecipientCase{"empty prefix",
                       SingleAddressSettings("a@b", kAllFields, ""),
                       {kTimeStamp, "", "", "$to=\"a@b\";", "$subject=\"\".\" $subject1\";"}},
        TRecipientCase{"prefix with dollar, quote and backslash",
                       SingleAddressSettings("a@b", kAllFields, "[$web \"form\" \\]"),
                       {kTimeStamp, "", "", "$to=\"a@b\";",
                        "$subject=\"[\\$web \\\"form\\\" \\\\]\".\" $subject1\";"}},
        TRecipientCase{"one entry: one group, and the default repeats its address",
                       ChoiceSettings({{"Sales", "sales@example.com"}}),
                       {kTimeStamp, "", "", "$sendto=posted_text('sendto');", "switch (true)", "{",
                        "case $sendto === \"Sales\":",
                        "  $to=\"sales@example.com\"; $recipient=\"Sales\";", "  break;", "default:",
                        "  $to=\"sales@example.com\"; $recipient=\"Sales\";", "}", " ", kSubjectLine}},
        TRecipientCase{"three entries in list order, the default takes the first",
                       ChoiceSettings({{"Sales", "sales@example.com"},
                                       {"Service", "service@example.com"},
                                       {"Press", "press@example.com"}}),
                       {kTimeStamp,
                        "",
                        "",
                        "$sendto=posted_text('sendto');",
                        "switch (true)",
                        "{",
                        "case $sendto === \"Sales\":",
                        "  $to=\"sales@example.com\"; $recipient=\"Sales\";",
                        "  break;",
                        "case $sendto === \"Service\":",
                        "  $to=\"service@example.com\"; $recipient=\"Service\";",
                        "  break;",
                        "case $sendto === \"Press\":",
                        "  $to=\"press@example.com\"; $recipient=\"Press\";",
                        "  break;",
                        "default:",
                        "  $to=\"sales@example.com\"; $recipient=\"Sales\";",
                        "}",
                        " ",
                        kSubjectLine}},
        // The case label must equal what a browser posts for the option: white space
        // collapsed, and then written as a PHP literal.
        TRecipientCase{"names as a browser posts them, escaped for PHP",
                       ChoiceSettings({{"  Sales   Team ", "s@example.com"},
                                       {"Joe \"JJ\" $x \\y", "j\"$\\@example.com"},
                                       {"R&D\t<Lab>", "rd@example.com"}}),
                       {kTimeStamp,
                        "",
                        "",
                        "$sendto=posted_text('sendto');",
                        "switch (true)",
                        "{",
                        "case $sendto === \"Sales Team\":",
                        "  $to=\"s@example.com\"; $recipient=\"  Sales   Team \";",
                        "  break;",
                        "case $sendto === \"Joe \\\"JJ\\\" \\$x \\\\y\":",
                        "  $to=\"j\\\"\\$\\\\@example.com\"; $recipient=\"Joe \\\"JJ\\\" \\$x \\\\y\";",
                        "  break;",
                        "case $sendto === \"R&D <Lab>\":",
                        "  $to=\"rd@example.com\"; $recipient=\"R&D\t<Lab>\";",
                        "  break;",
                        "default:",
                        "  $to=\"s@example.com\"; $recipient=\"  Sales   Team \";",
                        "}",
                        " ",
                        kSubjectLine}},
        TRecipientCase{"duplicate names give two groups",
                       ChoiceSettings({{"Sales", "a@example.com"}, {"Sales", "b@example.com"}}),
                       {kTimeStamp, "", "", "$sendto=posted_text('sendto');", "switch (true)", "{",
                        "case $sendto === \"Sales\":",
                        "  $to=\"a@example.com\"; $recipient=\"Sales\";", "  break;",
                        "case $sendto === \"Sales\":",
                        "  $to=\"b@example.com\"; $recipient=\"Sales\";", "  break;", "default:",
                        "  $to=\"a@example.com\"; $recipient=\"Sales\";", "}", " ", kSubjectLine}}));

// --- What each mode leaves out --------------------------------------------------------------

bool Mentions(const TTextLines& Lines, const std::string& Text) {
    // Searches inside the lines, and the callers pass the script with its comments, so a setting
    // that turned up in a script comment would be found too.
    return std::any_of(Lines.begin(), Lines.end(),
                       [&](const std::string& L) { return L.find(Text) != std::string::npos; });
}

TEST(MailScript, ChoiceModeHoldsNothingOfTheSingleAddress) {
    TBuildSettings S = ChoiceSettings({{"Sales", "sales@example.com"}});
    // Filled although the mode does not use it; without a value to look for, the check below would
    // prove nothing.
    S.SingleAddress = "single-only@example.com";
    const TTextLines Lines = BuildMailScript(S);
    EXPECT_FALSE(Mentions(Lines, "single-only"));
    // Counts unindented assignments alone. The case groups assign $to as well, but with two blanks
    // in front, so they do not match.
    EXPECT_EQ(std::count_if(Lines.begin(), Lines.end(),
                            [](const std::string& L) { return L.rfind("$to=", 0) == 0; }),
              0)
        << "the single address line has no place in choice mode";
}

TEST(MailScript, SingleModeHoldsNoEntryOfTheList) {
    TBuildSettings S = SingleAddressSettings("owner@example.com");
    // A list kept from the other mode must have no effect: the mode decides, not whether the list
    // is empty.
    S.Recipients = {{"Listed Name", "listed@example.com"}};
    const TTextLines Lines = BuildMailScript(S);
    EXPECT_FALSE(Mentions(Lines, "Listed Name"));
    EXPECT_FALSE(Mentions(Lines, "listed@"));
    EXPECT_FALSE(Mentions(Lines, "switch"));
    // With no trace of the field in the script, a posted sendto cannot change the address in this
    // mode.
    EXPECT_FALSE(Mentions(Lines, "sendto"));
}

TEST(MailScript, EndsWithTheClosingTag) {
    for (const TBuildSettings& S :
         {SingleAddressSettings("a@b", kMessage), ChoiceSettings({{"A", "a@b"}})}) {
        const TTextLines Lines = BuildMailScript(S);
        // back() on an empty list is undefined, so the test stops here first.
        ASSERT_FALSE(Lines.empty());
        // No line may follow the tag, not even a blank one, because PHP sends text after "?>" to
        // the browser as output.
        EXPECT_EQ(Lines.back(), "?>");
    }
}

} // namespace
} // namespace brelvanto::test
