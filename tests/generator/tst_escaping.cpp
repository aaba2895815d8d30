/*
 * Checks the functions that turn a user's text into PHP, HTML, a posted option, a form action and
 * a file name, each against a table of inputs and exact outputs. The tables share one row type,
 * and each test class binds a table to its test body. The escaping functions take their input as
 * plain text, so text that already looks escaped is escaped once more.
 */
#include "Escaping.h"
#include "FormSnippet.h"
#include "TextDiff.h"

#include <gtest/gtest.h>

#include <string>

namespace brelvanto::test {
namespace {

using namespace std::string_literals;

struct TConversion {
    // A std::string, not a char pointer, so that a row can carry a NUL and the text after it.
    std::string Input;
    std::string Expected;
};

void PrintTo(const TConversion& Row, std::ostream* Os) {
    *Os << '"' << Visible(Row.Input) << '"';
}

// --- PHP double-quoted literal --------------------------------------------------------------

class PhpDoubleQuotedTest : public ::testing::TestWithParam<TConversion> {};

TEST_P(PhpDoubleQuotedTest, GivesTheInsideOfALiteralThatReadsBackAsTheValue) {
    EXPECT_EQ(Visible(PhpDoubleQuoted(GetParam().Input)), Visible(GetParam().Expected));
    // The appending form must keep the text already there and add the same result after it.
    std::string Appended = "x=";
    AppendPhpDoubleQuoted(Appended, GetParam().Input);
    EXPECT_EQ(Visible(Appended), Visible("x=" + GetParam().Expected));
}

// Backslash, double quote and dollar get a backslash in front. A backslash followed by a dollar
// therefore becomes four characters, and PHP reads neither an escape nor a variable. In {$x}
// escaping the dollar is enough, so the brace stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Values, PhpDoubleQuotedTest,
    ::testing::Values(TConversion{"", ""}, TConversion{"sales@example.com", "sales@example.com"},
                      TConversion{"[webform]", "[webform]"}, TConversion{"\\", "\\\\"},
                      TConversion{"\"", "\\\""}, TConversion{"$", "\\$"},
                      TConversion{"$name", "\\$name"}, TConversion{"{$x}", "{\\$x}"},
                      TConversion{"\\$", "\\\\\\$"}, TConversion{"\\n", "\\\\n"},
                      TConversion{"a\"b$c\\d", "a\\\"b\\$c\\\\d"},
                      TConversion{"Joe \"JJ\" O'Neil", "Joe \\\"JJ\\\" O'Neil"},
                      TConversion{"R&D <lab>", "R&D <lab>"}, TConversion{"Müller €", "Müller €"},
                      // A NUL byte neither ends the value nor loses what follows it.
                      TConversion{"a\0$b"s, "a\0\\$b"s}));

// --- HTML text and attribute values ---------------------------------------------------------

class HtmlEscapedTest : public ::testing::TestWithParam<TConversion> {};

TEST_P(HtmlEscapedTest, ReplacesTheFourMarkupCharacters) {
    EXPECT_EQ(Visible(HtmlEscaped(GetParam().Input)), Visible(GetParam().Expected));
    // The prefix holds markup itself, so escaping the whole string instead of the added part would
    // show.
    std::string Appended = "<b>";
    AppendHtmlEscaped(Appended, GetParam().Input);
    EXPECT_EQ(Visible(Appended), Visible("<b>" + GetParam().Expected));
}

// An ampersand in the input is replaced even where it already begins an entity, but the one that a
// replacement brings in is not. The single quote stays, so the result suits attributes in double
// quotes.
INSTANTIATE_TEST_SUITE_P(
    Values, HtmlEscapedTest,
    ::testing::Values(TConversion{"", ""}, TConversion{"Sales", "Sales"}, TConversion{"&", "&amp;"},
                      TConversion{"<", "&lt;"}, TConversion{">", "&gt;"},
                      TConversion{"\"", "&quot;"}, TConversion{"&amp;", "&amp;amp;"},
                      TConversion{"R&D <\"Lab\">", "R&amp;D &lt;&quot;Lab&quot;&gt;"},
                      TConversion{"O'Neil $x \\y", "O'Neil $x \\y"},
                      TConversion{"Büro  Süd", "Büro  Süd"}, TConversion{"a\0<b"s, "a\0&lt;b"s}));

// --- The text a browser posts for an option -------------------------------------------------

class PostedOptionTextTest : public ::testing::TestWithParam<TConversion> {};

TEST_P(PostedOptionTextTest, StripsAndCollapsesHtmlWhitespace) {
    EXPECT_EQ(Visible(PostedOptionText(GetParam().Input)), Visible(GetParam().Expected));
}

// A run of whitespace becomes one blank and the ends are stripped, so CR LF between A and B leaves
// a single blank. Text made of blanks alone becomes empty.
INSTANTIATE_TEST_SUITE_P(
    Values, PostedOptionTextTest,
    ::testing::Values(TConversion{"Sales", "Sales"}, TConversion{"", ""}, TConversion{"   ", ""},
                      TConversion{"  Sales  ", "Sales"}, TConversion{"Sales  Team", "Sales Team"},
                      TConversion{"\tA\r\nB\fC \n", "A B C"}, TConversion{"A \t\r\n\f B", "A B"},
                      TConversion{"R&D \"Lab\"", "R&D \"Lab\""},
                      // Only ASCII whitespace counts: a no-break space and a vertical tab stay.
                      TConversion{"A\xC2\xA0"
                                  "B",
                                  "A\xC2\xA0"
                                  "B"},
                      TConversion{"A\vB", "A\vB"}));

// --- The form action ------------------------------------------------------------------------

class FormActionAttributeTest : public ::testing::TestWithParam<TConversion> {};

TEST_P(FormActionAttributeTest, PercentEncodesUrlDelimitersThenEscapesForTheAttribute) {
    EXPECT_EQ(FormActionAttribute(GetParam().Input), GetParam().Expected);
}

// A hash or question mark would otherwise start the fragment or the query of the URL. The percent
// sign is encoded too, so a file really named %23.php becomes %2523.php and is not taken for one
// named with a hash.
INSTANTIATE_TEST_SUITE_P(
    Values, FormActionAttributeTest,
    ::testing::Values(TConversion{"contact.php", "contact.php"},
                      TConversion{"my form.php", "my form.php"},
                      TConversion{"a#b.php", "a%23b.php"}, TConversion{"a?b.php", "a%3Fb.php"},
                      TConversion{"100%.php", "100%25.php"}, TConversion{"%23.php", "%2523.php"},
                      TConversion{"a&b.php", "a&amp;b.php"},
                      TConversion{"\"x\"<y>.php", "&quot;x&quot;&lt;y&gt;.php"},
                      TConversion{"kontakt-ü.php", "kontakt-ü.php"}));

// --- The file name of the script path -------------------------------------------------------

class ScriptFileNameTest : public ::testing::TestWithParam<TConversion> {};

TEST_P(ScriptFileNameTest, IsTheTextAfterTheLastSlashBackslashOrColon) {
    EXPECT_EQ(ScriptFileName(GetParam().Input), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ScriptFileNameTest,
    ::testing::Values(TConversion{"C:\\site\\forms\\contact.php", "contact.php"},
                      TConversion{"D:feedback.php", "feedback.php"},
                      TConversion{"contact.php", "contact.php"},
                      TConversion{"C:\\site\\my form.php", "my form.php"},
                      TConversion{"/var/www/contact.php", "contact.php"},
                      TConversion{"site/forms\\x.php", "x.php"}, TConversion{"a\\b/c.php", "c.php"},
                      TConversion{"/srv/www/a:b.php", "b.php"}, TConversion{"/srv/www/", ""},
                      TConversion{"", ""}));

} // namespace
} // namespace brelvanto::test
