// --form FILE: the companion starts from a form file, and the options given change it.

#include "CompanionProcess.h"
#include "FormFile.h"
#include "FormSnippet.h"
#include "SampleSettings.h"
#include "ScratchFolder.h"
#include "TextDiff.h"
#include "UploadAdvice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace brelvanto::test {
namespace {

namespace fs = std::filesystem;

// Serves as both input and yardstick: SetUp turns these settings into the form file, and the tests
// build the expected script and snippet from the same settings in process. A change here moves
// both sides together. The quotes and ampersand in the second name take characters with a special
// meaning in JSON or HTML through the whole path.
TBuildSettings SavedForm() {
    TBuildSettings S = ChoiceSettings({{"Sales", "sales@example.com"},
                                       {"R&D \"Lab\"", "rd@example.com"},
                                       {"Support", "help@example.com"}},
                                      kEmail | kMessage, "[shop]");
    // Set although the recipients come from the list, so the --to row has to replace an address
    // the form already holds.
    S.SingleAddress = "owner@example.com";
    S.BotTrap = true;
    S.MessagesPerHour = 12;
    S.SenderAddress = "forms@example.com";
    S.CopyFile = "../private/messages.jsonl";
    return S;
}

class FormOptionTest : public ::testing::Test {
public:
    // Runs before each test on a new fixture object, so a test may overwrite Form without
    // affecting the next one.
    void SetUp() override { WriteBytes(Form, FormFileText(SavedForm(), Form)); }

    // Must stay declared before Form and Script: members are initialised in declaration order, and
    // both paths are built from it.
    TScratchFolder Folder;
    const std::string Form = Folder / "contact-form.json";
    const std::string Script = Folder / "contact.php";
};

TEST_F(FormOptionTest, BuildsWhatTheFormHolds) {
    const TCompanionRun Run = RunCompanion({"--form", Form, Script});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
    EXPECT_TRUE(SameText(ScriptBytes(SavedForm()), ReadBytes(Script)));
    EXPECT_TRUE(SameText(SnippetText(SavedForm(), "contact.php"), Run.Out));
    // Standard error isn't empty on success: it carries the upload advice, while the snippet alone
    // goes to standard output.
    EXPECT_EQ(Run.Err, JoinLines(DescribeUpload(SavedForm(), Script), "\n"));
}

// Each row: the options given with the form, before or after it, and what they change.
struct TOverrideCase {
    const char* Description;
    std::vector<std::string> Before;
    std::vector<std::string> After;
    // A plain function pointer, so a row's lambda must capture nothing.
    void (*Change)(TBuildSettings&);
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TOverrideCase; it makes a failing row show its description.
void PrintTo(const TOverrideCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

// Takes the saved form and paths from FormOptionTest, and GetParam from the interface, which adds
// no second Test base.
class FormOverrideTest : public FormOptionTest,
                         public ::testing::WithParamInterface<TOverrideCase> {};

TEST_P(FormOverrideTest, ChangesOnlyWhatTheOptionsSay) {
    // A copy, since the parameter is const and shared. The last row, for example, becomes --prefix
    // [early] --form FILE SCRIPT.
    std::vector<std::string> Args = GetParam().Before;
    Args.insert(Args.end(), {"--form", Form});
    Args.insert(Args.end(), GetParam().After.begin(), GetParam().After.end());
    Args.push_back(Script);
    const TCompanionRun Run = RunCompanion(Args);
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
    // Starts from the whole saved form, so an option that also resets some other setting shows up
    // as a difference in the output.
    TBuildSettings Expected = SavedForm();
    GetParam().Change(Expected);
    EXPECT_TRUE(SameText(ScriptBytes(Expected), ReadBytes(Script)));
    EXPECT_TRUE(SameText(SnippetText(Expected, "contact.php"), Run.Out));
}

INSTANTIATE_TEST_SUITE_P(
    Options, FormOverrideTest,
    ::testing::Values(
        TOverrideCase{"--to: one address instead of the list",
                      {},
                      {"--to", "shop@example.com"},
                      [](TBuildSettings& S) {
                          // The mode has to change along with the address, because the saved form
                          // sends to a list.
                          S.RecipientMode = TRecipientMode::rmSingleAddress;
                          S.SingleAddress = "shop@example.com";
                      }},
        TOverrideCase{"--choice: a new list, not added to the form's",
                      {},
                      {"--choice", "Press", "press@example.com"},
                      [](TBuildSettings& S) { S.Recipients = {{"Press", "press@example.com"}}; }},
        TOverrideCase{"--require: all four flags",
                      {},
                      {"--require", "name"},
                      [](TBuildSettings& S) { SetFlags(S, kName); }},
        TOverrideCase{"--prefix, --per-hour, --from, --keep",
                      {},
                      {"--prefix", "", "--per-hour", "0", "--from", "web@example.com", "--keep",
                       "/var/lib/site/m.log"},
                      [](TBuildSettings& S) {
                          // An empty prefix and a zero limit count as given values: they replace
                          // "[shop]" and 12 instead of leaving the form's settings in place.
                          S.SubjectPrefix = "";
                          S.MessagesPerHour = 0;
                          S.SenderAddress = "web@example.com";
                          S.CopyFile = "/var/lib/site/m.log";
                      }},
        TOverrideCase{"--same-site added to the form's protections",
                      {},
                      {"--same-site"},
                      [](TBuildSettings& S) { S.SameSiteOnly = true; }},
        TOverrideCase{"--accessible", {}, {"--accessible"},
                      [](TBuildSettings& S) { S.AccessibleForm = true; }},
        TOverrideCase{"an option before --form changes it too",
                      {"--prefix", "[early]"},
                      {},
                      [](TBuildSettings& S) { S.SubjectPrefix = "[early]"; }}));

TEST_F(FormOptionTest, AFormThatCannotBeUsedChangesNothing) {
    WriteBytes(Form, "{\"brelvanto-form\": 1, \"bot-trap\": \"yes\"}");
    // Gives the failed runs something to destroy; the same bytes are checked after each of them.
    WriteBytes(Script, "old script");
    const TCompanionRun Run = RunCompanion({"--form", Form, Script});
    EXPECT_EQ(Run.ExitCode, 2);
    EXPECT_EQ(Run.Err, "brelvanto-build: Form file \"" + Form +
                           "\", \"bot-trap\": must be true or false (see brelvanto-build --help)\n");
    EXPECT_EQ(Run.Out, "");
    EXPECT_EQ(ReadBytes(Script), "old script");

    const TCompanionRun Missing = RunCompanion({"--form", Folder / "none.json", Script});
    EXPECT_EQ(Missing.ExitCode, 2);
    // The / binds tighter than +, so the path is joined first and then placed in the message.
    EXPECT_EQ(Missing.Err, "brelvanto-build: Cannot read form file \"" + Folder / "none.json" +
                               "\". No such file or directory (see brelvanto-build --help)\n");
    EXPECT_EQ(ReadBytes(Script), "old script");
}

TEST_F(FormOptionTest, TheScriptOrSnippetOverTheFormIsRefused) {
    const std::string Before = ReadBytes(Form);
    // The link gives the form a second name, so comparing the path texts alone would not reveal
    // the clash.
    fs::create_symlink(Form, Folder / "link.json");
    const TCompanionRun OverForm = RunCompanion({"--form", Form, Folder / "link.json"});
    EXPECT_EQ(OverForm.ExitCode, 1);
    EXPECT_EQ(OverForm.Err, "brelvanto-build: SCRIPT \"" + Folder / "link.json" +
                                "\" names the same file as --form \"" + Form +
                                "\"; the script would overwrite the form\n");
    const TCompanionRun SnippetOverForm =
        RunCompanion({"--form", Form, "--snippet", Form, Script});
    EXPECT_EQ(SnippetOverForm.ExitCode, 1);
    EXPECT_EQ(SnippetOverForm.Err, "brelvanto-build: --snippet \"" + Form +
                                       "\" names the same file as --form \"" + Form +
                                       "\"; the snippet would overwrite the form\n");
    EXPECT_EQ(ReadBytes(Form), Before);
    // The second run had a usable SCRIPT path, so its absence shows that the refusal comes before
    // anything is written.
    EXPECT_FALSE(fs::exists(Script));
}

TEST_F(FormOptionTest, QuietSaysNothingOnStandardError) {
    // Without --quiet, the same arguments put the upload advice on standard error; the script must
    // come out the same either way.
    const TCompanionRun Run = RunCompanion({"--quiet", "--form", Form, Script});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
    EXPECT_EQ(Run.Err, "");
    EXPECT_TRUE(SameText(ScriptBytes(SavedForm()), ReadBytes(Script)));
}

} // namespace
} // namespace brelvanto::test
