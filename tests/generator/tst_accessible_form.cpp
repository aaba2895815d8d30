/*
 * Builds the accessible form's HTML from sample settings and compares its lines with the expected
 * markup. Most tests switch the accessible form on with Accessible, call BuildFormSnippet and pick
 * out the line they need by a part of its text; the style is also built alone, to look at each
 * rule. The expected lines are exact, so a changed attribute, blank or order of attributes in the
 * markup has to be changed here as well.
 */
#include "AccessibleForm.h"
#include "FieldCaps.h"
#include "FormSnippet.h"
#include "SampleSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace brelvanto::test {
namespace {

// Takes its argument by value, so the caller's settings stay as they were.
TBuildSettings Accessible(TBuildSettings S) {
    S.AccessibleForm = true;
    return S;
}

// The one line that holds Part; fails the test unless there is exactly one.
std::string OnlyLineWith(const TTextLines& Lines, const std::string& Part) {
    const auto Count = std::count_if(Lines.begin(), Lines.end(), [&](const std::string& L) {
        return L.find(Part) != std::string::npos;
    });
    // Does not stop the test: with several matches the first is returned, with none an empty
    // string, and the caller's comparison then fails as well.
    EXPECT_EQ(Count, 1) << Part;
    const auto Found = std::find_if(Lines.begin(), Lines.end(), [&](const std::string& L) {
        return L.find(Part) != std::string::npos;
    });
    return Found == Lines.end() ? std::string() : *Found;
}

// Each field's control: its label points at it, it tells the browser what it holds, and its
// maxlength is the script's own cap for it, so that nothing the browser lets through is refused
// for its length.
struct TControlCase {
    const char* Field;
    // The field's bit in the set of required fields; the test clears it to make this field alone
    // optional.
    unsigned Flag;
    std::string Control; // the control's line, with its required attribute
    std::string Label;   // the label's line, when required
};

void PrintTo(const TControlCase& Case, std::ostream* Os) {
    *Os << Case.Field;
}

class AccessibleControlTest : public ::testing::TestWithParam<TControlCase> {};

// Builds the form twice, with the field required and then optional. The optional lines are derived
// from the required ones, so nothing else on them may differ.
TEST_P(AccessibleControlTest, IsLabelledTypedAndCapped) {
    const TControlCase& C = GetParam();
    const std::string Name = std::string("name=\"") + C.Field + "\"";
    const TTextLines Required =
        BuildFormSnippet(Accessible(SingleAddressSettings("a@example.com")), "contact.php");
    EXPECT_EQ(OnlyLineWith(Required, Name), C.Control);
    EXPECT_EQ(OnlyLineWith(Required, std::string("for=\"contact-") + C.Field + "\""), C.Label);

    // Optional: the label says so and the browser does not insist.
    const TTextLines Optional = BuildFormSnippet(
        Accessible(SingleAddressSettings("a@example.com", kAllFields & ~C.Flag)), "contact.php");
    std::string Control = C.Control;
    // " required" is 9 characters with its blank. Every Control in the table must contain it, as
    // erase throws std::out_of_range when find gives npos.
    Control.erase(Control.find(" required"), 9);
    std::string Label = C.Label;
    Label.replace(Label.find("(required)"), 10, "(optional)");
    EXPECT_EQ(OnlyLineWith(Optional, Name), Control);
    EXPECT_EQ(OnlyLineWith(Optional, std::string("for=\"contact-") + C.Field + "\""), Label);
}

// The maxlength values are put together from the cap constants, so the rows follow when a cap
// changes. The subject and the message carry no autocomplete attribute.
INSTANTIATE_TEST_SUITE_P(
    Fields, AccessibleControlTest,
    ::testing::Values(
        TControlCase{"name", kName,
                     R"html(<input type="text" id="contact-name" name="name" autocomplete="name" maxlength=")html" +
                         std::to_string(kNameCap) + R"html(" required>)html",
                     R"html(<label for="contact-name">Your name <span>(required)</span></label>)html"},
        TControlCase{"email", kEmail,
                     R"html(<input type="email" id="contact-email" name="email" autocomplete="email" maxlength=")html" +
                         std::to_string(kEmailCap) + R"html(" required>)html",
                     R"html(<label for="contact-email">Your email address <span>(required)</span></label>)html"},
        TControlCase{"subject", kSubject,
                     R"html(<input type="text" id="contact-subject" name="subject" maxlength=")html" +
                         std::to_string(kSubjectCap) + R"html(" required>)html",
                     R"html(<label for="contact-subject">Subject <span>(required)</span></label>)html"},
        TControlCase{"message", kMessage,
                     R"html(<textarea id="contact-message" name="message" rows="8" maxlength=")html" +
                         std::to_string(kMessageCap) + R"html(" required></textarea>)html",
                     R"html(<label for="contact-message">Message <span>(required)</span></label>)html"}));

TEST(AccessibleForm, TheRecipientChoiceIsLabelledAndEscaped) {
    const TTextLines Lines = BuildFormSnippet(
        Accessible(ChoiceSettings({{"Sales & <Marketing>", "sales@example.com"},
                                   {"  Help \"desk\"  ", "help@example.com"}})),
        "contact.php");
    const auto Label =
        std::find(Lines.begin(), Lines.end(), R"html(<label for="contact-sendto">Send to</label>)html");
    ASSERT_NE(Label, Lines.end());
    // The four lines after the label: the opening select, one option for each of the two
    // recipients, and the closing tag.
    const TTextLines Choice(Label + 1, Label + 5);
    // The first recipient is preselected. Markup characters are escaped, but the blanks around the
    // second name are kept as given.
    EXPECT_EQ(Choice, (TTextLines{R"html(<select id="contact-sendto" name="sendto">)html",
                                  "<option selected>Sales &amp; &lt;Marketing&gt;</option>",
                                  "<option>  Help &quot;desk&quot;  </option>", "</select>"}));
    // The visitor chooses by name; no line of the page may give away a recipient's address.
    for (const std::string& Line : Lines) {
        EXPECT_EQ(Line.find("example.com"), std::string::npos) << "an address in: " << Line;
    }
}

// In the action "#" becomes %23 and "?" becomes %3F. Left as they are, a browser would take them
// as the start of a fragment or a query and post to the wrong address. The blank stays.
TEST(AccessibleForm, PostsToTheScriptAndEndsWithARealButton) {
    const TTextLines Lines = BuildFormSnippet(
        Accessible(SingleAddressSettings("a@example.com")), "kontakt #1?.php");
    ASSERT_GE(Lines.size(), 3u);
    EXPECT_EQ(Lines.front(), "<style>");
    EXPECT_EQ(OnlyLineWith(Lines, "<form "),
              R"html(<form class="contact-form" method="post" action="kontakt %231%3F.php" accept-charset="UTF-8">)html");
    EXPECT_EQ(Lines[Lines.size() - 2], R"html(<button type="submit">Send message</button>)html");
    EXPECT_EQ(Lines.back(), "</form>");
}

// Every rule of the style is scoped by the form's class, so the owner's page keeps its looks.
TEST(AccessibleForm, EveryStyleRuleIsScopedByTheFormsClass) {
    TTextLines Style;
    AppendAccessibleStyle(Style);
    ASSERT_GE(Style.size(), 3u);
    EXPECT_EQ(Style.front(), "<style>");
    EXPECT_EQ(Style.back(), "</style>");
    const std::string Scope = std::string(".") + kAccessibleFormClass;
    // Skips the first and last line, which are the style tags. Each line between is taken as one
    // rule, with its selectors before the brace.
    for (size_t I = 1; I + 1 < Style.size(); ++I) {
        const std::string Selectors = Style[I].substr(0, Style[I].find('{'));
        size_t Start = 0;
        // Takes the selectors between commas one by one. For ".x p,.x a " the first comma is at 4,
        // so ".x p" is checked and Start becomes 5; no comma follows, so Comma becomes the size,
        // 10, and the loop ends after ".x a ".
        for (size_t Comma; Start <= Selectors.size(); Start = Comma + 1) {
            Comma = std::min(Selectors.find(',', Start), Selectors.size());
            std::string Selector = Selectors.substr(Start, Comma - Start);
            Selector.erase(0, Selector.find_first_not_of(' '));
            // rfind with position 0 matches only at the very start, so a selector that has the
            // class further along still fails.
            EXPECT_EQ(Selector.rfind(Scope, 0), 0u) << "unscoped: " << Style[I];
            if (Comma == Selectors.size()) {
                break;
            }
        }
    }
}

TEST(AccessibleForm, TheTrapComesRightAfterTheFormLineWhenOn) {
    TBuildSettings S = Accessible(SingleAddressSettings("a@example.com"));
    S.BotTrap = true;
    const TTextLines With = BuildFormSnippet(S, "contact.php");
    S.BotTrap = false;
    const TTextLines Without = BuildFormSnippet(S, "contact.php");
    ASSERT_EQ(With.size(), Without.size() + 1);
    const auto Form = std::find_if(With.begin(), With.end(),
                                   [](const std::string& L) { return L.rfind("<form ", 0) == 0; });
    ASSERT_NE(Form, With.end());
    ASSERT_NE(Form + 1, With.end());
    // The trap is hidden from screen readers and left out of the tab order, so that people do not
    // fill it in by mistake.
    EXPECT_NE(Form[1].find("aria-hidden=\"true\""), std::string::npos);
    EXPECT_NE(Form[1].find("tabindex=\"-1\""), std::string::npos);
    TTextLines Rest(With);
    // Removes the line after the form line. What remains must equal the form without the trap, so
    // switching it on changes nothing else.
    Rest.erase(Rest.begin() + (Form - With.begin()) + 1);
    EXPECT_EQ(Rest, Without);
}

} // namespace
} // namespace brelvanto::test
