/*
 * Checks the HTML form that BuildFormSnippet gives for a set of build settings and a script file
 * name. Two tests fix whole runs of lines for the single-address and the choice mode; a table then
 * checks lines into which a file name or a recipient's name is inserted. The remaining tests look
 * at what must stay out: changes to flags, addresses or the subject prefix may not alter the
 * snippet, and no address may appear in it. Lines are found by how they begin, through
 * LineStarting, so most checks do not rely on fixed positions.
 */
#include "FormSnippet.h"
#include "SampleSettings.h"
#include "Slice.h"
#include "TextDiff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace brelvanto::test {
namespace {

// Shared by several tests that count on exactly three entries in this order, both in the number of
// lines and in the options they look up.
const TBuildSettings kChoice = ChoiceSettings({{"Sales", "sales@example.com"},
                                               {"Service", "service@example.com"},
                                               {"Press", "press@example.com"}});

// The index of the first line that begins with Start; fails the test when there is none.
size_t LineStarting(const TTextLines& Lines, const std::string& Start) {
    // rfind with position 0 can match only at the very start of the line, so this asks whether L
    // begins with Start without searching the rest of it.
    const auto Found = std::find_if(Lines.begin(), Lines.end(),
                                    [&](const std::string& L) { return L.rfind(Start, 0) == 0; });
    // EXPECT_NE records the failure but does not stop. The result is then Lines.size(), one past
    // the last line, and a caller that indexes with it must check the range first.
    EXPECT_NE(Found, Lines.end()) << "no line begins with " << Start;
    return static_cast<size_t>(Found - Lines.begin());
}

TEST(FormSnippet, SingleModeHasTheFifteenAlwaysLines) {
    const TTextLines Lines =
        BuildFormSnippet(SingleAddressSettings("a@example.com"), "contact.php");
    // Commas separate the lines; literals with no comma between them are one line, split here for
    // width. Counted that way there are fifteen.
    EXPECT_TRUE(SameLines(
        {"<font face=\"verdana\" size=\"1\">",
         "<form method=\"post\" action=\"contact.php\" accept-charset=\"UTF-8\">", "Your Name:<br>",
         "<input type=\"text\" name=\"name\" style=\"border: 1px solid #cccccc; "
         "background-color: #ffffff;\" size=\"26\"><br><br>",
         "Your E-mail Address:<br>",
         "<input type=\"text\" name=\"email\" style=\"border: 1px solid #cccccc; "
         "background-color: #ffffff;\" size=\"26\"><br><br>",
         "Subject:<br>",
         "<input type=\"text\" name=\"subject\" style=\"border: 1px solid #cccccc; "
         "background-color: #ffffff;\" size=\"48\"><br><br>",
         "Message:<br>",
         "<textarea name=\"message\" cols=\"40\" rows=\"10\" style=\"border: 1px solid #cccccc; "
         "background-color: #ffffff;\"></textarea>",
         "<br><br>",
         "<input type=\"submit\" value=\"send\" style=\"border: 1px solid #cccccc; "
         "background-color: #ffffff;\">",
         "</p>", "</form>", "</font>"},
        Lines));
}

TEST(FormSnippet, ChoiceModeAddsTheSelectAfterTheFormLine) {
    const TTextLines Lines = BuildFormSnippet(kChoice, "contact.php");
    // The yardstick for the extra lines. Its address is empty, which makes no difference to the
    // snippet.
    const TTextLines Single = BuildFormSnippet(SingleAddressSettings(""), "contact.php");
    // "Send to:", the select's two lines, "<p>" and one option for each entry.
    ASSERT_EQ(Lines.size(), Single.size() + 4 + 3);
    const size_t Form = LineStarting(Lines, "<form ");
    // Nine lines from the form line on: the form line itself, the seven added by the choice, and
    // the first line that both modes share again.
    EXPECT_TRUE(SameLines({"<form method=\"post\" action=\"contact.php\" accept-charset=\"UTF-8\">",
                           "Send to:<br>",
                           "<select size=\"1\" name=\"sendto\" style=\"border: 1px solid #cccccc; "
                           "background-color: #ffffff;\" size=\"26\">",
                           "<option selected>Sales</option>", "<option>Service</option>",
                           "<option>Press</option>", "</select>", "<p>", "Your Name:<br>"},
                          Slice(Lines, Form, 9)));
    // Apart from the choice, the lines are those of single mode.
    TTextLines WithoutChoice = Lines;
    // Removes the seven added lines, Form + 1 to Form + 7, as the end of the range is not
    // included. The ASSERT on the size above stops the test before this erase if lines are
    // missing.
    WithoutChoice.erase(WithoutChoice.begin() + Form + 1, WithoutChoice.begin() + Form + 8);
    EXPECT_TRUE(SameLines(Single, WithoutChoice));
}

TEST(FormSnippet, OneEntryGivesOneSelectedOption) {
    const TTextLines Lines =
        BuildFormSnippet(ChoiceSettings({{"Sales", "s@example.com"}}), "c.php");
    // The same four fixed lines as with three entries, plus one option: 4 + 1 = 5.
    ASSERT_EQ(Lines.size(), BuildFormSnippet(SingleAddressSettings(""), "c.php").size() + 5);
    EXPECT_TRUE(SameLines({"Send to:<br>",
                           "<select size=\"1\" name=\"sendto\" style=\"border: 1px solid #cccccc; "
                           "background-color: #ffffff;\" size=\"26\">",
                           "<option selected>Sales</option>", "</select>", "<p>"},
                          Slice(Lines, LineStarting(Lines, "<form ") + 1, 5)));
}

// --- Joined lines ---------------------------------------------------------------------------

struct TJoinedCase {
    const char* Description;
    TBuildSettings Settings;
    // A whole path as the user would give it; the test cuts it down to the file name before
    // building the snippet.
    std::string ScriptPath;
    const char* Starts; // the line is found as the first one that begins with Starts,
    size_t Nth;         // then Nth lines further on
    std::string Expected;
};

void PrintTo(const TJoinedCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

class SnippetJoinedLineTest : public ::testing::TestWithParam<TJoinedCase> {};

TEST_P(SnippetJoinedLineTest, HoldsTheValueBetweenItsFixedTexts) {
    const TJoinedCase& Case = GetParam();
    // Goes through ScriptFileName as well, so a case covers both steps: taking the name off the
    // path and putting it into the action attribute.
    const TTextLines Lines = BuildFormSnippet(Case.Settings, ScriptFileName(Case.ScriptPath));
    // For "<option" with Nth 1 this is the line after the first option, which is the second one.
    const size_t Line = LineStarting(Lines, Case.Starts) + Case.Nth;
    // Guards the index below: if no line was found, Line is at least Lines.size(), and reading
    // there would be out of bounds.
    ASSERT_GT(Lines.size(), Line);
    EXPECT_EQ(Lines[Line], Case.Expected);
}

const TBuildSettings kSingle = SingleAddressSettings("a@example.com");

// The file name passes through two kinds of escaping. Characters that would end the path of a URL
// are percent-encoded, # to %23 and ? to %3F, while & and the quote become HTML entities because
// the name stands in an attribute; a blank stays a blank. A backslash, a slash and the colon of a
// drive each end the folder part. Recipient names get the HTML escaping alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnippetJoinedLineTest,
    ::testing::Values(
        TJoinedCase{"Windows path", kSingle, "C:\\site\\forms\\contact.php", "<form ", 0,
                    "<form method=\"post\" action=\"contact.php\" accept-charset=\"UTF-8\">"},
        TJoinedCase{"drive and name", kSingle, "D:feedback.php", "<form ", 0,
                    "<form method=\"post\" action=\"feedback.php\" accept-charset=\"UTF-8\">"},
        TJoinedCase{"no separator", kSingle, "contact.php", "<form ", 0,
                    "<form method=\"post\" action=\"contact.php\" accept-charset=\"UTF-8\">"},
        TJoinedCase{"blank kept unencoded", kSingle, "C:\\site\\my form.php", "<form ", 0,
                    "<form method=\"post\" action=\"my form.php\" accept-charset=\"UTF-8\">"},
        TJoinedCase{"this platform's path", kSingle, "/var/www/html/kontakt.php", "<form ", 0,
                    "<form method=\"post\" action=\"kontakt.php\" accept-charset=\"UTF-8\">"},
        TJoinedCase{"URL delimiters and markup in the file name", kSingle,
                    "/var/www/a#1?&\"x\".php", "<form ", 0,
                    "<form method=\"post\" action=\"a%231%3F&amp;&quot;x&quot;.php\" "
                    "accept-charset=\"UTF-8\">"},
        TJoinedCase{"first option is selected", kChoice, "c.php", "<option", 0,
                    "<option selected>Sales</option>"},
        TJoinedCase{"second option", kChoice, "c.php", "<option", 1, "<option>Service</option>"},
        TJoinedCase{"third option", kChoice, "c.php", "<option", 2, "<option>Press</option>"},
        TJoinedCase{"markup in a name is escaped",
                    ChoiceSettings({{"R&D <\"Lab\">", "rd@example.com"}}), "c.php", "<option", 0,
                    "<option selected>R&amp;D &lt;&quot;Lab&quot;&gt;</option>"},
        // The browser collapses the white space itself; the option keeps the name as typed.
        TJoinedCase{"white space in a name is kept",
                    ChoiceSettings({{"A", "a@b"}, {" Sales  Team ", "s@b"}}), "c.php", "<option", 1,
                    "<option> Sales  Team </option>"}));

// --- What the snippet does not depend on ----------------------------------------------------

struct TVariantCase {
    const char* Description;
    // Changes the settings it is given in place; the test hands it a copy, so the shared constants
    // stay as they are for the next case.
    std::function<void(TBuildSettings&)> Change;
};

void PrintTo(const TVariantCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

class SnippetIndependenceTest : public ::testing::TestWithParam<TVariantCase> {};

TEST_P(SnippetIndependenceTest, GivesTheSameSnippetInBothModes) {
    // Both modes are run because a setting might show in just one of them, such as entry
    // addresses, which could leak only where there is a list of options.
    for (const TBuildSettings& Base : {kSingle, kChoice}) {
        TBuildSettings Changed = Base;
        GetParam().Change(Changed);
        EXPECT_TRUE(SameLines(BuildFormSnippet(Base, "contact.php"),
                              BuildFormSnippet(Changed, "contact.php")));
    }
}

// A setting belongs here if the script uses it but the form does not show it. One that begins to
// alter the snippet has to leave this table and get a test of its own.
INSTANTIATE_TEST_SUITE_P(
    Changes, SnippetIndependenceTest,
    ::testing::Values(
        TVariantCase{"no flag but message", [](TBuildSettings& S) { SetFlags(S, kMessage); }},
        TVariantCase{"name and subject only",
                     [](TBuildSettings& S) { SetFlags(S, kName | kSubject); }},
        TVariantCase{"another single address",
                     [](TBuildSettings& S) { S.SingleAddress = "other@example.org"; }},
        TVariantCase{"another prefix", [](TBuildSettings& S) { S.SubjectPrefix = "[x] <b>"; }},
        TVariantCase{"other entry addresses", [](TBuildSettings& S) {
                         // By reference, or the new addresses would go into copies and the case
                         // would compare two equal settings.
                         for (TRecipient& R : S.Recipients) {
                             R.Address = "changed-" + R.Address;
                         }
                     }}));

TEST(FormSnippet, NeverHoldsAnAddress) {
    // Each address has "-box" before the @, a text that is in neither the names nor the markup, so
    // finding it means that an address got through.
    TBuildSettings S = ChoiceSettings(
        {{"Sales", "sales-box@example.com"}, {"Support", "support-box@example.com"}});
    S.SingleAddress = "single-box@example.com";
    for (const TRecipientMode Mode :
         {TRecipientMode::rmSingleAddress, TRecipientMode::rmChoiceOfAddresses}) {
        // The single address and the list are both filled in throughout, so each mode is also
        // checked for the addresses that belong to the other.
        S.RecipientMode = Mode;
        for (const std::string& Line : BuildFormSnippet(S, "contact.php")) {
            // Two checks, as an address could appear in part: this one finds the piece before the
            // @ on its own, the next one finds the @ whatever stands around it.
            EXPECT_EQ(Line.find("-box"), std::string::npos) << Line;
            EXPECT_EQ(Line.find('@'), std::string::npos) << Line;
        }
    }
}

} // namespace
} // namespace brelvanto::test
