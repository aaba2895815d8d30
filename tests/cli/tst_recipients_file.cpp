// brelvanto-build --recipients FILE: the file's format, standard input, files that cannot be
// read, and that a file gives exactly what the same --choice list gives.

#include "CompanionProcess.h"
#include "FormSnippet.h"
#include "MailScript.h"
#include "SampleSettings.h"
#include "ScratchFolder.h"
#include "ScriptFile.h"
#include "TextDiff.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace brelvanto::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string UsageLine(const std::string& Message) {
    return "brelvanto-build: " + Message + " (see brelvanto-build --help)\n";
}

class RecipientsFileTest : public ::testing::Test {
protected:
    TScratchFolder Folder;
    const std::string Script = Folder / "contact.php";
};

// --- The format -----------------------------------------------------------------------------

struct TFormatCase {
    const char* Description;
    std::string Text;
    std::vector<TRecipient> Recipients; // what the file holds, when it is good
    std::string Refusal;                // otherwise ":LINE: what is wrong", after the file name
};

TFormatCase Good(const char* Description, std::string Text, std::vector<TRecipient> Recipients) {
    return {Description, std::move(Text), std::move(Recipients), ""};
}

TFormatCase Bad(const char* Description, std::string Text, std::string Refusal) {
    return {Description, std::move(Text), {}, std::move(Refusal)};
}

void PrintTo(const TFormatCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

class RecipientsFormatTest : public RecipientsFileTest,
                             public ::testing::WithParamInterface<TFormatCase> {};

TEST_P(RecipientsFormatTest, GivesTheRecipientsOrNamesTheFirstBadLine) {
    const TFormatCase& Case = GetParam();
    const std::string List = Folder / "staff.txt";
    WriteBytes(List, Case.Text);
    const TCompanionRun Run = RunCompanion({"--recipients", List, Script});
    if (Case.Refusal.empty()) {
        ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
        EXPECT_EQ(Run.Err, "");
        const TBuildSettings Expected = ChoiceSettings(Case.Recipients);
        EXPECT_TRUE(SameText(JoinScriptLines(BuildMailScript(Expected)), ReadBytes(Script)));
        EXPECT_TRUE(SameText(SnippetText(Expected, "contact.php"), Run.Out));
    } else {
        EXPECT_EQ(Run.ExitCode, 2);
        EXPECT_EQ(Run.Out, "");
        EXPECT_EQ(Run.Err, UsageLine(List + Case.Refusal));
        EXPECT_FALSE(fs::exists(Script)) << "nothing may be written";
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

// --- A file and the same --choice list ------------------------------------------------------

TEST_F(RecipientsFileTest, FileAfterChoicesGivesTheBytesOfTheSameChoiceList) {
    std::vector<std::string> ChoiceArgs = {"--choice", "First",          "first@example.com",
                                           "--choice", "R&D \"Lab\" $x", "rd\\$@example.com"};
    std::string Text = "# exported from the staff database\r\n";
    for (int I = 0; I < 300; ++I) {
        const std::string Name = "Person " + std::to_string(I) + " <M\xC3\xBCller> & 'Co' $";
        const std::string Address = "person" + std::to_string(I) + "@example.com";
        ChoiceArgs.insert(ChoiceArgs.end(), {"--choice", Name, Address});
        Text += Name + "\t" + Address + (I % 2 ? "\r\n" : "\n");
        if (I % 50 == 0) {
            Text += "\n# next group\n";
        }
    }
    const std::string List = Folder / "staff.txt";
    WriteBytes(List, Text);
    const std::string FromChoices = Folder / "choices.php";
    std::vector<std::string> Args(ChoiceArgs.begin(), ChoiceArgs.begin() + 6);
    Args.insert(Args.end(), {"--recipients", List, "--prefix", "[staff]", Script});
    ChoiceArgs.insert(ChoiceArgs.end(), {"--prefix", "[staff]", FromChoices});

    const TCompanionRun FileRun = RunCompanion(Args);
    const TCompanionRun ChoiceRun = RunCompanion(ChoiceArgs);
    ASSERT_EQ(FileRun.ExitCode, 0) << FileRun.Err;
    ASSERT_EQ(ChoiceRun.ExitCode, 0) << ChoiceRun.Err;
    const std::string Bytes = ReadBytes(Script);
    EXPECT_NE(Bytes.find("Person 299"), std::string::npos);
    EXPECT_TRUE(SameText(ReadBytes(FromChoices), Bytes));
    // The snippets differ only in the form's action, the script's file name.
    std::string Snippet = ChoiceRun.Out;
    Snippet.replace(Snippet.find("choices.php"), 11, "contact.php");
    EXPECT_TRUE(SameText(Snippet, FileRun.Out));
}

// --- Standard input -------------------------------------------------------------------------

struct TStdinCase {
    const char* Description;
    std::string Text;
    std::string Refusal; // empty: a good list of Sales and Support
};

void PrintTo(const TStdinCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

class RecipientsStdinTest : public RecipientsFileTest,
                            public ::testing::WithParamInterface<TStdinCase> {};

TEST_P(RecipientsStdinTest, DashReadsStandardInput) {
    const std::string Input = Folder / "input.txt";
    WriteBytes(Input, GetParam().Text);
    TCompanionOptions Options;
    Options.StdinFile = Input;
    const TCompanionRun Run = RunCompanion({"--recipients", "-", Script}, Options);
    if (GetParam().Refusal.empty()) {
        ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
        EXPECT_TRUE(SameText(JoinScriptLines(BuildMailScript(ChoiceSettings(
                                 {{"Sales", "s@example.com"}, {"Support", "h@example.com"}}))),
                             ReadBytes(Script)));
    } else {
        EXPECT_EQ(Run.ExitCode, 2);
        EXPECT_EQ(Run.Err, UsageLine(GetParam().Refusal));
        EXPECT_FALSE(fs::exists(Script));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Input, RecipientsStdinTest,
    ::testing::Values(TStdinCase{"good list", "Sales\ts@example.com\nSupport\th@example.com\n", ""},
                      TStdinCase{"bad line", "Sales\ts@example.com\nSupport\n",
                                 "(standard input):2: no tab between the name and the address"},
                      TStdinCase{"nothing", "", "--recipients: no recipients in standard input"}));

// --- Files that cannot be used --------------------------------------------------------------

// The reason the system itself gives for opening and reading Path.
std::string ReasonForReading(const std::string& Path) {
    const int Fd = open(Path.c_str(), O_RDONLY);
    if (Fd < 0) {
        return std::strerror(errno);
    }
    char Byte;
    const ssize_t Got = read(Fd, &Byte, 1);
    const int Error = errno;
    close(Fd);
    return Got < 0 ? std::strerror(Error) : "(could be read)";
}

class UnreadableTest : public RecipientsFileTest,
                       public ::testing::WithParamInterface<const char*> {};

TEST_P(UnreadableTest, GivesTheSystemsReasonAndWritesNothing) {
    WriteBytes(Folder / "a-file", "Sales\ts@example.com\n");
    fs::create_directory(Folder / "a-folder");
    const std::string List = Folder / GetParam();
    const std::string Reason = ReasonForReading(List);
    ASSERT_NE(Reason, "(could be read)");
    const TCompanionRun Run = RunCompanion({"--recipients", List, Script});
    EXPECT_EQ(Run.ExitCode, 2);
    EXPECT_EQ(Run.Out, "");
    EXPECT_EQ(Run.Err, UsageLine("--recipients: cannot read \"" + List + "\": " + Reason));
    EXPECT_FALSE(fs::exists(Script));
}

// Missing, a folder, and a path under a regular file: each fails for root as well.
INSTANTIATE_TEST_SUITE_P(Paths, UnreadableTest,
                         ::testing::Values("missing.txt", "a-folder", "a-file/staff.txt"));

TEST_F(RecipientsFileTest, FileWithoutRecipientsOrBesideToIsRefused) {
    const std::string List = Folder / "staff.txt";
    WriteBytes(List, "# nobody yet\n\n");
    const TCompanionRun Empty = RunCompanion({"--recipients", List, Script});
    EXPECT_EQ(Empty.ExitCode, 2);
    EXPECT_EQ(Empty.Err, UsageLine("--recipients: no recipients in \"" + List + "\""));

    // A file of comments beside a --choice is fine: the list is the --choice.
    const TCompanionRun WithChoice =
        RunCompanion({"--choice", "Sales", "s@example.com", "--recipients", List, Script});
    ASSERT_EQ(WithChoice.ExitCode, 0) << WithChoice.Err;
    EXPECT_TRUE(
        SameText(JoinScriptLines(BuildMailScript(ChoiceSettings({{"Sales", "s@example.com"}}))),
                 ReadBytes(Script)));

    const TCompanionRun WithTo =
        RunCompanion({"--to", "a@example.com", "--recipients", List, Folder / "other.php"});
    EXPECT_EQ(WithTo.ExitCode, 2);
    EXPECT_EQ(WithTo.Err, UsageLine("give either --to or --recipients, not both"));
    EXPECT_FALSE(fs::exists(Folder / "other.php"));
}

} // namespace
} // namespace brelvanto::test
