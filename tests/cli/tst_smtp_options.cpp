// The companion's mail server options: parsed in process over a table, and the program run
// with a password from a file and from standard input, and a refused value for each check.

#include "BuildSettings.h"
#include "CommandLine.h"
#include "CompanionProcess.h"
#include "FormFile.h"
#include "ParseArguments.h"
#include "ScratchFolder.h"
#include "SmtpCredentials.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace brelvanto::test {
namespace {

// One row: the options to parse, then the value expected in each setting, including those the
// options leave alone, such as port 587.
struct TSmtpOptionsCase {
    const char* Description;
    std::vector<std::string> Args; // after "--to a@example.com", before the script
    std::string Host;
    int Port;
    std::string Login;
    std::string CredentialsPath;
    std::string CaFile;
    bool PlainText;
};

void PrintTo(const TSmtpOptionsCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

class SmtpOptionsTest : public ::testing::TestWithParam<TSmtpOptionsCase> {};

// Compares every setting of the row, not just the one its option names, so an option that also
// changes another of these settings is caught.
TEST_P(SmtpOptionsTest, SetExactlyTheirSettings) {
    const TSmtpOptionsCase& Case = GetParam();
    std::vector<std::string> Args{"--to", "a@example.com"};
    Args.insert(Args.end(), Case.Args.begin(), Case.Args.end());
    Args.push_back("contact.php");
    const std::optional<TCommandLine> Command = Parse(Args);
    // Has to be an ASSERT: the next line dereferences the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(Command.has_value());
    const TBuildSettings& S = Command->Settings;
    EXPECT_EQ(S.SmtpHost, Case.Host);
    EXPECT_EQ(S.SmtpPort, Case.Port);
    EXPECT_EQ(S.SmtpLogin, Case.Login);
    // No row gives a password option, so the password is empty throughout and needs no column in
    // the table.
    EXPECT_EQ(S.SmtpPassword, "");
    EXPECT_EQ(S.SmtpCredentialsPath, Case.CredentialsPath);
    EXPECT_EQ(S.SmtpCaFile, Case.CaFile);
    EXPECT_EQ(S.SmtpPlainText, Case.PlainText);
    EXPECT_EQ(Command->ScriptPath, "contact.php");
}

// A port is split off only where that is unambiguous. "[2001:db8::1]:2525" gives host
// "2001:db8::1" and port 2525, while the bare "2001:db8::1" is all host and keeps 587. Digits
// after the colon become the port even out of range, as 70000 does, but letters stay in the host.
// The last row mixes the order of the options to show that it does not matter.
INSTANTIATE_TEST_SUITE_P(
    Cases, SmtpOptionsTest,
    ::testing::Values(
        TSmtpOptionsCase{"none: off", {}, "", 587, "", "", "", false},
        TSmtpOptionsCase{"a host: port 587", {"--smtp", "smtp.example.com"},
                         "smtp.example.com", 587, "", "", "", false},
        TSmtpOptionsCase{"host:465", {"--smtp", "smtp.example.com:465"},
                         "smtp.example.com", 465, "", "", "", false},
        TSmtpOptionsCase{"[IPv6]:2525", {"--smtp", "[2001:db8::1]:2525"},
                         "2001:db8::1", 2525, "", "", "", false},
        TSmtpOptionsCase{"[IPv6] without a port", {"--smtp", "[::1]"}, "::1", 587, "", "", "",
                         false},
        TSmtpOptionsCase{"a bare IPv6 address", {"--smtp", "2001:db8::1"}, "2001:db8::1", 587,
                         "", "", "", false},
        // The checks judge these; the value reaches them as given.
        TSmtpOptionsCase{"a port of letters stays in the host", {"--smtp", "mail.example:smtp"},
                         "mail.example:smtp", 587, "", "", "", false},
        TSmtpOptionsCase{"a port out of range", {"--smtp", "mail.example:70000"},
                         "mail.example", 70000, "", "", "", false},
        TSmtpOptionsCase{"a scheme stays", {"--smtp", "smtp://mail.example"},
                         "smtp://mail.example", 587, "", "", "", false},
        TSmtpOptionsCase{"every option",
                         {"--smtp-ca", "/etc/ssl/relay.pem", "--smtp", "localhost:25",
                          "--smtp-plain", "--smtp-credentials", "../private/smtp.php",
                          "--smtp-user", "forms@example.com"},
                         "localhost", 25, "forms@example.com", "../private/smtp.php",
                         "/etc/ssl/relay.pem", true}));

// Runs the real program in a scratch folder that each test gets anew, so that a file found or
// missing there is the work of that test alone.
class SmtpCompanionTest : public ::testing::Test {
protected:
    TScratchFolder Folder;

    // The stream is a temporary that is destroyed at the end of its statement, so the bytes are
    // flushed and the file is closed before the path is returned and the program reads it.
    std::string Write(const std::string& Name, const std::string& Bytes) {
        std::ofstream(Folder / Name, std::ios::binary) << Bytes;
        return Folder / Name;
    }

    // A complete command line with a sender, a server and a login, so the password's source is the
    // only thing that varies. PasswordFile is a path, or "-" for standard input.
    std::vector<std::string> Args(const std::string& PasswordFile) {
        return {"--to",        "owner@example.com",  "--from", "webform@site.example.com",
                "--smtp",      "smtp.example.com",   "--smtp-user", "webform",
                "--smtp-password-file", PasswordFile, Folder / "contact.php"};
    }
};

// The line ends at CR LF and neither character belongs to the password. What is left, p4ss line
// \"$x, is written as a PHP string in double quotes, where the backslash, the quote and the dollar
// sign each get a backslash in front.
TEST_F(SmtpCompanionTest, PasswordFromAFileTakesItsFirstLineAlone) {
    const TCompanionRun Run = RunCompanion(Args(Write("pw", "p4ss line \\\"$x\r\nsecond\n")));
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
    const std::string Credentials = ReadBytes(Folder / "contact-smtp.php");
    EXPECT_NE(Credentials.find(R"php("password" => "p4ss line \\\"\$x")php"), std::string::npos)
        << Credentials;
    EXPECT_EQ(Credentials.find("second"), std::string::npos);
    // The password belongs in the credentials file alone; the script must not hold a copy.
    EXPECT_EQ(ReadBytes(Folder / "contact.php").find("p4ss"), std::string::npos);
    struct stat Info {};
    ASSERT_EQ(stat((Folder / "contact-smtp.php").c_str(), &Info), 0);
    // The mask drops the file type bits from st_mode. 0600 lets the owner alone read and write the
    // file that holds the password.
    EXPECT_EQ(Info.st_mode & 0777, 0600u);
    // Standard output is the snippet alone; what to upload where goes to standard error.
    EXPECT_EQ(Run.Out.find("contact-smtp"), std::string::npos);
    // No --smtp-credentials is given, so this is the default: the file is written beside the
    // script under the script's name plus "-smtp", but is to be uploaded one folder above it.
    EXPECT_NE(Run.Err.find("Upload \"contact-smtp.php\" to \"../contact-smtp.php\""),
              std::string::npos)
        << Run.Err;
}

// The input has no line end, so this also shows that a last line without one is taken whole.
TEST_F(SmtpCompanionTest, PasswordFromStandardInput) {
    TCompanionOptions Options;
    Options.StdinFile = Write("stdin", "from stdin");
    const TCompanionRun Run = RunCompanion(Args("-"), Options);
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
    EXPECT_NE(ReadBytes(Folder / "contact-smtp.php").find(R"("password" => "from stdin")"),
              std::string::npos);
}

// A password file that cannot be read counts as a usage error with exit code 2, unlike the refused
// settings in SmtpRefusedTest, which exit with 1.
TEST_F(SmtpCompanionTest, PasswordFileThatCannotBeReadIsAUsageErrorAndWritesNothing) {
    const TCompanionRun Run = RunCompanion(Args(Folder / "missing"));
    EXPECT_EQ(Run.ExitCode, 2);
    EXPECT_NE(Run.Err.find("--smtp-password-file: cannot read \"" + (Folder / "missing") +
                           "\": No such file or directory"),
              std::string::npos)
        << Run.Err;
    EXPECT_FALSE(std::filesystem::exists(Folder / "contact.php"));
}

TEST_F(SmtpCompanionTest, OverlongFirstLineIsNoPasswordAndIsNotShown) {
    // 5000 characters without a line end, well over the limit of 1024, so the whole file is one
    // overlong line.
    const TCompanionRun Run = RunCompanion(Args(Write("big", std::string(5000, 'p'))));
    EXPECT_EQ(Run.ExitCode, 2);
    EXPECT_NE(Run.Err.find("is longer than 1024 characters"), std::string::npos) << Run.Err;
    // The message may give the limit but not quote the line, which might be a real password; a run
    // of four p's would give away a quoted piece.
    EXPECT_EQ(Run.Err.find("pppp"), std::string::npos);
}

// A form names the password's file, relative to the form's folder; the password comes from
// there, and an option given replaces what the form says.
TEST_F(SmtpCompanionTest, FormNamingThePasswordFileBuildsWithItsPassword) {
    std::filesystem::create_directory(Folder / "forms");
    // The only file named pw in this test lies in forms, so the build below can succeed only if
    // the name is resolved against the form's folder.
    std::ofstream(Folder / "forms/pw") << "from-the-form-file\n";
    TBuildSettings S;
    S.SingleAddress = "owner@example.com";
    S.SenderAddress = "webform@site.example.com";
    S.SmtpHost = "smtp.example.com";
    S.SmtpLogin = "webform";
    S.SmtpPasswordFile = "pw";
    WriteFormFile(Folder / "forms/contact.json", S);
    // The form file keeps the name of the password file, never the password in it, so a form can
    // be passed on without the secret.
    EXPECT_EQ(ReadBytes(Folder / "forms/contact.json").find("from-the-form-file"),
              std::string::npos);
    // The user given here replaces "webform" from the form, while the server, the addresses and
    // the password file still come from the form.
    TCompanionRun Run = RunCompanion({"--form", Folder / "forms/contact.json", "--smtp-user",
                                      "other", Folder / "contact.php"});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
    EXPECT_NE(ReadBytes(Folder / "contact-smtp.php").find("from-the-form-file"),
              std::string::npos);
    EXPECT_NE(ReadBytes(Folder / "contact.php").find(R"php("login" => "other")php"),
              std::string::npos);
    // A --smtp-password-file given replaces the form's.
    Run = RunCompanion({"--form", Folder / "forms/contact.json", "--smtp-password-file",
                        Write("given", "given-on-the-line\n"), Folder / "contact.php"});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
    // Both runs write the same contact-smtp.php, so finding this password also shows that the
    // second run replaced the file left by the first.
    EXPECT_NE(ReadBytes(Folder / "contact-smtp.php").find("given-on-the-line"),
              std::string::npos);
}

// An argument that is exactly "PW" stands for the path of the password file. The rows are built
// before a test has its scratch folder, so they cannot hold the path itself.
struct TRefusedCase {
    const char* Description;
    std::vector<std::string> Args; // after the script's --to and --smtp-password-file
    std::string Message;
};

void PrintTo(const TRefusedCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

class SmtpRefusedTest : public ::testing::TestWithParam<TRefusedCase> {};

// Compares the whole of standard error with the message and one line end, so a second complaint or
// a stray warning fails the row too.
TEST_P(SmtpRefusedTest, ExitsOneWithTheChecksMessageAndWritesNothing) {
    TScratchFolder Folder;
    std::ofstream(Folder / "pw") << "secret-password\n";
    std::vector<std::string> Args{"--to", "owner@example.com"};
    Args.insert(Args.end(), GetParam().Args.begin(), GetParam().Args.end());
    Args.push_back(Folder / "contact.php");
    // Only a whole argument equal to "PW" is replaced, so the other values reach the program as
    // the table has them.
    for (std::string& Arg : Args) {
        if (Arg == "PW") {
            Arg = Folder / "pw";
        }
    }
    const TCompanionRun Run = RunCompanion(Args);
    EXPECT_EQ(Run.ExitCode, 1);
    EXPECT_EQ(Run.Err, GetParam().Message + "\n");
    // The password file is there in every row, and no refusal may quote what it holds.
    EXPECT_EQ(Run.Err.find("secret-password"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(Folder.Path()) ||
                !std::filesystem::exists(Folder / "contact.php"));
    EXPECT_FALSE(std::filesystem::exists(Folder / "contact-smtp.php"));
}

// The expected texts come from the program's own message functions and constant, so a change of
// wording needs no change here. Every row but the first gives --from, so that the missing sender
// is not what gets refused. In the last row "../contact.php" is refused although it names another
// folder, because its file name is the script's.
INSTANTIATE_TEST_SUITE_P(
    Checks, SmtpRefusedTest,
    ::testing::Values(
        TRefusedCase{"no sender", {"--smtp", "smtp.example.com"},
                     SmtpWithoutSenderMessage("smtp.example.com")},
        TRefusedCase{"a scheme", {"--from", "f@site.example", "--smtp", "smtps://mail.example"},
                     SmtpHostMessage("smtps://mail.example")},
        TRefusedCase{"a blank", {"--from", "f@site.example", "--smtp", "mail example"},
                     SmtpHostMessage("mail example")},
        TRefusedCase{"port 0", {"--from", "f@site.example", "--smtp", "mail.example:0"},
                     SmtpPortMessage(0)},
        TRefusedCase{"port 65536", {"--from", "f@site.example", "--smtp", "mail.example:65536"},
                     SmtpPortMessage(65536)},
        TRefusedCase{"a login without TLS",
                     {"--from", "f@site.example", "--smtp", "localhost:25", "--smtp-plain",
                      "--smtp-user", "u", "--smtp-password-file", "PW"},
                     SmtpLoginWithoutTlsMessage("u")},
        TRefusedCase{"plain text to another host",
                     {"--from", "f@site.example", "--smtp", "mail.example:25", "--smtp-plain"},
                     SmtpPlainTextMessage("mail.example")},
        TRefusedCase{"a credentials path that is no PHP file",
                     {"--from", "f@site.example", "--smtp", "mail.example", "--smtp-user", "u",
                      "--smtp-password-file", "PW", "--smtp-credentials", "../smtp.txt"},
                     SmtpCredentialsPathMessage("../smtp.txt")},
        TRefusedCase{"a login without a password",
                     {"--from", "f@site.example", "--smtp", "mail.example", "--smtp-user", "u"},
                     SmtpLoginWithoutPasswordMessage("u")},
        TRefusedCase{"a login without a mail server",
                     {"--from", "f@site.example", "--smtp-user", "u", "--smtp-password-file",
                      "PW"},
                     SmtpSettingsWithoutHostMessage()},
        TRefusedCase{"credentials named like the script",
                     {"--from", "f@site.example", "--smtp", "mail.example", "--smtp-user", "u",
                      "--smtp-password-file", "PW", "--smtp-credentials", "../contact.php"},
                     kCredentialsOverScriptMessage}));

} // namespace
} // namespace brelvanto::test
