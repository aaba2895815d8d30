// brelvanto-build --recipients FILE: the file's format, standard input, files that cannot be
// read, and that a file gives exactly what the same --choice list gives.

#include "CompanionProcess.h"
#include "FormSnippet.h"
#include "MailScript.h"
#include "SampleSettings.h"
#include "ScratchFolder.h"
#include "ScriptFile.h"
#include "TextDiff.h"
#include "UploadAdvice.h"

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

// Every line of the format is in tst_recipients_format, parsed in process; here the program
// builds from a good file and refuses a bad line, as it reports them.
TEST_F(RecipientsFileTest, GoodFileIsBuiltAndABadLineIsAUsageError) {
    const std::string List = Folder / "staff.txt";
    WriteBytes(List, "Sales\tsales@example.com\n");
    const TCompanionRun Good = RunCompanion({"--recipients", List, Script});
    ASSERT_EQ(Good.ExitCode, 0) << Good.Err;
    const TBuildSettings Expected = ChoiceSettings({{"Sales", "sales@example.com"}});
    EXPECT_EQ(Good.Err, JoinLines(DescribeUpload(Expected, Script), "\n"));
    EXPECT_TRUE(SameText(JoinScriptLines(BuildMailScript(Expected)), ReadBytes(Script)));
    EXPECT_TRUE(SameText(SnippetText(Expected, "contact.php"), Good.Out));

    fs::remove(Script);
    WriteBytes(List, "# Staff\n\nSales s@example.com\n");
    const TCompanionRun Bad = RunCompanion({"--recipients", List, Script});
    EXPECT_EQ(Bad.ExitCode, 2);
    EXPECT_EQ(Bad.Out, "");
    EXPECT_EQ(Bad.Err, UsageLine(List + ":3: no tab between the name and the address"));
    EXPECT_FALSE(fs::exists(Script)) << "nothing may be written";
}

// --- A file and the same --choice list ------------------------------------------------------

TEST_F(RecipientsFileTest, FileAfterChoicesGivesTheBytesOfTheSameChoiceList) {
    std::vector<std::string> ChoiceArgs = {"--choice", "First",          "first@example.com",
                                           "--choice", "R&D \"Lab\" $x", "rd.lab@example.com"};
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

// --- Size ------------------------------------------------------------------------------------

constexpr size_t kLimit = size_t{16} << 20;

// A list of exactly 16 MiB is read; one byte more, or an input that never ends, is refused
// with the file's name before it fills memory.
struct TSizeCase {
    const char* Description;
    const char* List;    // the --recipients argument; "" for a file made here
    const char* Stdin;   // where standard input comes from, or nullptr
    size_t MadeSize;     // the size of the file made here: a recipient, then a long comment
    const char* Refused; // how the refusal names the input ("": the file made here); nullptr: taken
};

void PrintTo(const TSizeCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

class RecipientsSizeTest : public RecipientsFileTest,
                           public ::testing::WithParamInterface<TSizeCase> {};

TEST_P(RecipientsSizeTest, TakesUpToTheLimit) {
    const TSizeCase& Case = GetParam();
    std::string List = Case.List;
    TCompanionOptions Options;
    if (Case.Stdin) {
        Options.StdinFile = Case.Stdin;
    }
    if (List.empty()) {
        List = Folder / "staff.txt";
        const std::string First = "Sales\ts@example.com\n#";
        WriteBytes(List, First + std::string(Case.MadeSize - First.size() - 1, '-') + "\n");
        ASSERT_EQ(fs::file_size(List), Case.MadeSize);
    }
    const TCompanionRun Run = RunCompanion({"--recipients", List, Script}, Options);
    if (!Case.Refused) {
        ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
        EXPECT_TRUE(
            SameText(JoinScriptLines(BuildMailScript(ChoiceSettings({{"Sales", "s@example.com"}}))),
                     ReadBytes(Script)));
        return;
    }
    const std::string Named = *Case.Refused ? Case.Refused : "\"" + List + "\"";
    EXPECT_EQ(Run.ExitCode, 2);
    EXPECT_EQ(Run.Out, "");
    EXPECT_EQ(Run.Err, UsageLine("--recipients: " + Named +
                                 " is larger than 16 MiB, far more than a list of recipients"));
    EXPECT_FALSE(fs::exists(Script));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RecipientsSizeTest,
    ::testing::Values(TSizeCase{"a file of the limit", "", nullptr, kLimit, nullptr},
                      TSizeCase{"a file one byte over", "", nullptr, kLimit + 1, ""},
                      TSizeCase{"an endless device", "/dev/zero", nullptr, 0, "\"/dev/zero\""},
                      TSizeCase{"endless standard input", "-", "/dev/zero", 0,
                                "(standard input)"}));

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
