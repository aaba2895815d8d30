/*
 * Runs RunBuild with a recording host and checks which calls it makes, in which order, and what
 * ends up on disk. The host logs the calls and hands back a prepared path inside a scratch folder,
 * so a test can compare the whole log, the shown snippet and the written files with what the
 * settings should give. The table covers saves, refusals and a cancel; the separate tests cover
 * failed writes and the extra file for the mail server login.
 */
#include "BuildHost.h"
#include "BuildSequence.h"
#include "FileError.h"
#include "FormSnippet.h"
#include "MailScript.h"
#include "SampleSettings.h"
#include "ScratchFolder.h"
#include "ScriptFile.h"
#include "SmtpCredentials.h"
#include "TextDiff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brelvanto::test {
namespace {

// Writes down every call a build makes, in order, and answers the path question as told.
class TRecordingHost : public TBuildHost {
public:
    explicit TRecordingHost(std::optional<std::string> Answer) : Answer_(std::move(Answer)) {}

    void ClearSnippetView() override { Calls.push_back("ClearSnippetView"); }
    // The text joins the log entry, so comparing the log checks the wording of an error as well as
    // its place in the order.
    void ShowError(const std::string& Message) override {
        Calls.push_back("ShowError: " + Message);
    }
    // An empty Answer_ plays a user who cancels the dialog.
    std::optional<std::string> ChooseScriptPath() override {
        Calls.push_back("ChooseScriptPath");
        return Answer_;
    }
    void ShowSnippet(const TTextLines& Lines) override {
        Calls.push_back("ShowSnippet");
        Snippet = Lines;
    }
    void ShowResultTab() override { Calls.push_back("ShowResultTab"); }

    std::vector<std::string> Calls;
    TTextLines Snippet;

private:
    std::optional<std::string> Answer_;
};

// Compared letter by letter with what reaches ShowError, so a change of wording in the check has
// to be made here too.
const std::string kListRefusal =
    "ShowError: You have chossen to use a list of emails, but havn't put any emails in the list";
const std::string kFlagRefusal =
    "ShowError: You must have at least one 'validation' ticked, preferbly there email address";

struct TSequenceCase {
    const char* Description;
    TBuildSettings Settings;
    std::optional<std::string> Answer; // a name inside the scratch folder, or a cancel
    std::vector<std::string> Calls;
};

void PrintTo(const TSequenceCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

class BuildSequenceTest : public ::testing::TestWithParam<TSequenceCase> {};

TEST_P(BuildSequenceTest, CallsTheHostInOrder) {
    const TSequenceCase& Case = GetParam();
    TScratchFolder Folder;
    std::optional<std::string> Answer;
    if (Case.Answer) {
        Answer = Folder / *Case.Answer;
    }
    TRecordingHost Host(Answer);
    RunBuild(Case.Settings, Host);
    EXPECT_EQ(Host.Calls, Case.Calls);

    // Taken from the expected calls, not the recorded ones, so a build that wrongly saves or
    // wrongly refuses still meets the right file check. A row that expects ShowSnippet must have
    // an Answer, since the checks below dereference it.
    const bool Saved =
        std::find(Case.Calls.begin(), Case.Calls.end(), "ShowSnippet") != Case.Calls.end();
    if (Saved) {
        EXPECT_TRUE(SameLines(BuildFormSnippet(Case.Settings, *Case.Answer), Host.Snippet));
        EXPECT_TRUE(SameText(JoinScriptLines(BuildMailScript(Case.Settings)), ReadBytes(*Answer)));
    } else {
        EXPECT_TRUE(std::filesystem::is_empty(Folder.Path())) << "nothing may be written";
    }
}

const TBuildSettings kSingle = SingleAddressSettings("owner@example.com");
const TBuildSettings kChoice = ChoiceSettings({{"Sales", "sales@example.com"}});

// The refused rows still carry a usable file name, so a build that went on to the dialog and saved
// would fail the folder check as well as the log. With an empty list and flags of 0 both checks
// fail, yet kListRefusal is the one error expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildSequenceTest,
    ::testing::Values(
        TSequenceCase{"single address passes",
                      kSingle,
                      "contact.php",
                      {"ClearSnippetView", "ChooseScriptPath", "ShowSnippet", "ShowResultTab"}},
        TSequenceCase{"choice of addresses passes",
                      kChoice,
                      "kontakt.php",
                      {"ClearSnippetView", "ChooseScriptPath", "ShowSnippet", "ShowResultTab"}},
        TSequenceCase{"empty single address refused before the dialog",
                      SingleAddressSettings(""),
                      "contact.php",
                      {"ClearSnippetView", "ShowError: " + SingleAddressMessage("")}},
        TSequenceCase{"empty list refused before the dialog",
                      ChoiceSettings({}),
                      "contact.php",
                      {"ClearSnippetView", kListRefusal}},
        TSequenceCase{"no flag refused before the dialog",
                      SingleAddressSettings("owner@example.com", 0),
                      "contact.php",
                      {"ClearSnippetView", kFlagRefusal}},
        TSequenceCase{"both checks failing show only the first",
                      ChoiceSettings({}, 0),
                      "contact.php",
                      {"ClearSnippetView", kListRefusal}},
        TSequenceCase{"a cancel ends on the result tab with nothing shown",
                      kSingle,
                      std::nullopt,
                      {"ClearSnippetView", "ChooseScriptPath", "ShowResultTab"}}));

TEST(BuildSequence, FailedSaveShowsTheSnippetAndPassesTheErrorOut) {
    TScratchFolder Folder;
    const std::string Path = Folder / "missing/contact.php";
    TRecordingHost Host(Path);
    try {
        RunBuild(kChoice, Host);
        // Reached when RunBuild returns normally. FAIL records the failure and leaves the test, so
        // the checks below are skipped.
        FAIL() << "the save into a missing folder did not fail";
    } catch (const TFileError& Error) {
        EXPECT_EQ(std::string(Error.what()),
                  "Cannot create file \"" + Path + "\". No such file or directory");
    }
    // No ShowResultTab: the exception leaves RunBuild after the snippet was handed over and before
    // the tab changes.
    EXPECT_EQ(Host.Calls,
              (std::vector<std::string>{"ClearSnippetView", "ChooseScriptPath", "ShowSnippet"}));
    EXPECT_TRUE(SameLines(BuildFormSnippet(kChoice, "contact.php"), Host.Snippet));
    EXPECT_TRUE(std::filesystem::is_empty(Folder.Path()));
}

TBuildSettings WithMailServerLogin() {
    TBuildSettings S = SingleAddressSettings("owner@example.com");
    S.SenderAddress = "webform@site.example.com";
    S.SmtpHost = "smtp.example.com";
    S.SmtpLogin = "webform";
    S.SmtpPassword = "app password 1";
    return S;
}

// The credentials file takes its name from the script, contact.php giving contact-smtp.php, and is
// written into the same folder. The script refers to it one folder up, so the reference holds once
// the credentials are moved there. The password may appear in the credentials file but not in the
// script.
TEST(BuildSequence, MailServerLoginWritesTheCredentialsBesideTheScriptAndSaysWhereTheyGo) {
    TScratchFolder Folder;
    TRecordingHost Host(Folder / "contact.php");
    const TBuildSettings S = WithMailServerLogin();
    RunBuild(S, Host);
    EXPECT_EQ(Host.Calls, (std::vector<std::string>{"ClearSnippetView", "ChooseScriptPath",
                                                    "ShowSnippet",
                                                    "ShowResultTab"}));
    const std::string Credentials = ReadBytes(Folder / "contact-smtp.php");
    EXPECT_NE(Credentials.find("app password 1"), std::string::npos);
    const std::string Script = ReadBytes(Folder / "contact.php");
    EXPECT_EQ(Script.find("app password 1"), std::string::npos);
    EXPECT_NE(Script.find(R"php("credentials" => "../contact-smtp.php")php"), std::string::npos);
}

// The two folders differ, but the credentials are written beside the script, where both files
// would be called contact.php. The refusal comes after ChooseScriptPath, because the script's name
// is not known until then.
TEST(BuildSequence, CredentialsNamedLikeTheScriptAreRefusedBeforeAnythingIsWritten) {
    TScratchFolder Folder;
    TRecordingHost Host(Folder / "contact.php");
    TBuildSettings S = WithMailServerLogin();
    S.SmtpCredentialsPath = "../private/contact.php";
    RunBuild(S, Host);
    EXPECT_EQ(Host.Calls,
              (std::vector<std::string>{"ClearSnippetView", "ChooseScriptPath",
                                        std::string("ShowError: ") + kCredentialsOverScriptMessage,
                                        "ShowResultTab"}));
    EXPECT_TRUE(std::filesystem::is_empty(Folder.Path()));
}

TEST(BuildSequence, CredentialsThatCannotBeWrittenLeaveNoScript) {
    TScratchFolder Folder;
    TRecordingHost Host(Folder / "contact.php");
    TBuildSettings S = WithMailServerLogin();
    // A folder that already has the credentials' name makes the write fail without depending on
    // file permissions. No script may remain that points at credentials which were not written.
    std::filesystem::create_directory(Folder / "contact-smtp.php");
    EXPECT_THROW(RunBuild(S, Host), TFileError);
    EXPECT_FALSE(std::filesystem::exists(Folder / "contact.php"));
}

} // namespace
} // namespace brelvanto::test
