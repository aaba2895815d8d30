// The format of a --recipients file, parsed in process: the recipients each text gives, or
// the first line that is not one. tst_recipients_file runs the program with such files.

#include "CommandLine.h"
#include "RecipientsFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brelvanto::test {
namespace {

using namespace std::string_literals;

// One row of the table below. An empty Refusal marks a text that must parse, and Recipients is
// compared in that case alone.
struct TFormatCase {
    const char* Description;
    std::string Text;
    std::vector<TRecipient> Recipients; // what the file holds, when it is good
    std::string Refusal;                // otherwise ":LINE: what is wrong", after the file name
};

// Leaves Refusal empty, which the test takes to mean that the parse must succeed.
TFormatCase Good(const char* Description, std::string Text, std::vector<TRecipient> Recipients) {
    return {Description, std::move(Text), std::move(Recipients), ""};
}

// Refusal starts at the colon because the test puts the file name in front: ":2: empty name" is
// compared as "staff.txt:2: empty name".
TFormatCase Bad(const char* Description, std::string Text, std::string Refusal) {
    return {Description, std::move(Text), {}, std::move(Refusal)};
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TFormatCase. A failing row is then shown by its description.
void PrintTo(const TFormatCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

class RecipientsFormatTest : public ::testing::TestWithParam<TFormatCase> {};

TEST_P(RecipientsFormatTest, GivesTheRecipientsOrNamesTheFirstBadLine) {
    const TFormatCase& Case = GetParam();
    try {
        // The text is passed directly and no file is made; "staff.txt" is the name that the
        // refusals are expected to begin with.
        const std::vector<TRecipient> Recipients = ParseRecipients(Case.Text, "staff.txt");
        // A bad text that was parsed after all ends here: its Refusal is not empty, so the ASSERT
        // fails and leaves the test.
        ASSERT_EQ(Case.Refusal, "") << "taken";
        // This has to stop the test on a mismatch, as the loop uses the index of one list to read
        // the other.
        ASSERT_EQ(Recipients.size(), Case.Recipients.size());
        for (size_t I = 0; I < Recipients.size(); ++I) {
            EXPECT_EQ(Recipients[I].Name, Case.Recipients[I].Name) << "entry " << I;
            EXPECT_EQ(Recipients[I].Address, Case.Recipients[I].Address) << "entry " << I;
        }
    } catch (const TUsageError& Error) {
        // A good text that is refused fails here too, since the expected string is then
        // "staff.txt" alone.
        EXPECT_EQ(std::string(Error.what()), "staff.txt" + Case.Refusal);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RecipientsFormatTest,
    ::testing::Values(
        Good("one line", "Sales\tsales@example.com\n", {{"Sales", "sales@example.com"}}),
        Good("last line without a line end", "Sales\ts@example.com\nSupport\th@example.com",
             {{"Sales", "s@example.com"}, {"Support", "h@example.com"}}),
        Good("comments and blank lines are skipped",
             "# Staff\n\nSales\ts@example.com\n   \n\t\n#Old\to@example.com\n"
             " # not a comment\tc@example.com\n",
             {{"Sales", "s@example.com"}, {" # not a comment", "c@example.com"}}),
        Good("CR LF line ends", "# Staff\r\nSales\ts@example.com\r\n\r\nSupport\th@example.com\r\n",
             {{"Sales", "s@example.com"}, {"Support", "h@example.com"}}),
        Good("byte-order mark before the first line", "\xEF\xBB\xBFSales\ts@example.com\n",
             {{"Sales", "s@example.com"}}),
        Good("values as written: blanks, UTF-8, quotes, markup, dollars, #",
             " Gr\xC3\xBC\xC3\x9F & \"Co\" <b> $x #1 \t rd\\$@example.com \n",
             {{" Gr\xC3\xBC\xC3\x9F & \"Co\" <b> $x #1 ", " rd\\$@example.com "}}),
        Bad("no tab, counted after a comment and a blank line", "# Staff\n\nSales s@example.com\n",
            ":3: no tab between the name and the address"),
        Bad("empty name", "Sales\ts@example.com\n\th@example.com\n", ":2: empty name"),
        Bad("empty address", "Sales\t\n", ":1: empty address"),
        Bad("empty address before CR LF", "Sales\ts@x\r\nHelp\t\r\n", ":2: empty address"),
        Bad("more than one tab", "Sales\ts@example.com\tSales department\n",
            ":1: more than one tab (give the name, one tab, the address)"),
        Bad("NUL byte in a name", "Sales\ts@example.com\nSup\0port\th@example.com\n"s,
            ":2: holds a NUL byte"),
        Bad("carriage return inside a line", "Sales\ts@example.com\rBcc: all@example.com\n",
            ":1: holds a carriage return"),
        Bad("only the first bad line is named", "ok\ta@example.com\nbad one\nbad\t\n",
            ":2: no tab between the name and the address"),
        Bad("lines counted past a byte-order mark and CR LF",
            "\xEF\xBB\xBF# Staff\r\n\r\nSales\r\n",
            ":3: no tab between the name and the address")));

} // namespace
} // namespace brelvanto::test
