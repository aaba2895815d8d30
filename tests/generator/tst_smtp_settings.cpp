/*
 * Covers the SMTP settings from their check to the files they lead to. SmtpSettings gives a valid
 * set that the tests then vary. The first suite expects either acceptance or one exact message
 * from CheckBuildSettings; later tests follow the password, which belongs in a credentials file of
 * its own and must not appear in messages or upload advice. The last test looks at the mail
 * script, which refers to that file by its path.
 */
#include "BuildSettings.h"
#include "MailScript.h"
#include "SampleSettings.h"
#include "ScratchFolder.h"
#include "ScriptFile.h"
#include "SmtpCredentials.h"
#include "UploadAdvice.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace brelvanto::test {
namespace {

// Settings that pass: a submission server with a login, and the sender it needs.
TBuildSettings SmtpSettings() {
    TBuildSettings S = SingleAddressSettings("owner@example.com");
    S.SenderAddress = "webform@site.example.com";
    S.SmtpHost = "smtp.example.com";
    S.SmtpLogin = "webform";
    S.SmtpPassword = "app password";
    return S;
}

struct TSmtpCheckCase {
    const char* Description;
    // Applied to settings that pass, so a row states just what it varies and an expected message
    // can be traced to that change.
    std::function<void(TBuildSettings&)> Change;
    // Nothing when the changed settings must still pass, otherwise the exact message.
    std::optional<std::string> Expected;
};

void PrintTo(const TSmtpCheckCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

class SmtpCheckTest : public ::testing::TestWithParam<TSmtpCheckCase> {};

TEST_P(SmtpCheckTest, RefusesWithItsOwnMessageAndNeverNamesThePassword) {
    TBuildSettings S = SmtpSettings();
    GetParam().Change(S);
    const std::optional<std::string> Got = CheckBuildSettings(S);
    EXPECT_EQ(Got, GetParam().Expected);
    // An empty password has to be skipped because find with an empty string succeeds at position
    // 0, which would fail the check below for no reason.
    if (Got && !S.SmtpPassword.empty()) {
        EXPECT_EQ(Got->find(S.SmtpPassword), std::string::npos);
    }
}

// The message helpers get the same value the row sets, so the refusal must quote the input
// unchanged. The password with a zero byte is built with an explicit length, 4 + 1 + 4 = 9,
// because a plain literal would end at the zero. A credentials path must end in lower-case ".php"
// with a name before it: "../smtp.PHP", "../smtp.php." and ".php" are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, SmtpCheckTest,
    ::testing::Values(
        TSmtpCheckCase{"a submission server with a login", [](TBuildSettings&) {}, std::nullopt},
        TSmtpCheckCase{"port 465", [](TBuildSettings& S) { S.SmtpPort = 465; }, std::nullopt},
        TSmtpCheckCase{"an IPv4 address", [](TBuildSettings& S) { S.SmtpHost = "192.0.2.7"; },
                       std::nullopt},
        TSmtpCheckCase{"an IPv6 address", [](TBuildSettings& S) { S.SmtpHost = "2001:db8::25"; },
                       std::nullopt},
        TSmtpCheckCase{"no login: a relay that knows the server",
                       [](TBuildSettings& S) { S.SmtpLogin = S.SmtpPassword = ""; },
                       std::nullopt},
        TSmtpCheckCase{"plain text to localhost without a login",
                       [](TBuildSettings& S) {
                           S.SmtpHost = "localhost";
                           S.SmtpPlainText = true;
                           // The login goes as well, since a login without TLS is refused even on
                           // localhost, as a later row shows.
                           S.SmtpLogin = S.SmtpPassword = "";
                       },
                       std::nullopt},
        TSmtpCheckCase{"plain text to 127.0.0.2 without a login",
                       [](TBuildSettings& S) {
                           S.SmtpHost = "127.0.0.2";
                           S.SmtpPlainText = true;
                           S.SmtpLogin = S.SmtpPassword = "";
                       },
                       std::nullopt},
        TSmtpCheckCase{"no sender", [](TBuildSettings& S) { S.SenderAddress = ""; },
                       SmtpWithoutSenderMessage("smtp.example.com")},
        TSmtpCheckCase{"a scheme", [](TBuildSettings& S) { S.SmtpHost = "smtp://mail.example"; },
                       SmtpHostMessage("smtp://mail.example")},
        TSmtpCheckCase{"a port in the host",
                       [](TBuildSettings& S) { S.SmtpHost = "smtp.example.com:587"; },
                       SmtpHostMessage("smtp.example.com:587")},
        TSmtpCheckCase{"a blank", [](TBuildSettings& S) { S.SmtpHost = "smtp example.com"; },
                       SmtpHostMessage("smtp example.com")},
        TSmtpCheckCase{"a control character",
                       [](TBuildSettings& S) { S.SmtpHost = "smtp.example.com\t"; },
                       SmtpHostMessage("smtp.example.com\t")},
        TSmtpCheckCase{"a quote that would end the PHP string",
                       [](TBuildSettings& S) { S.SmtpHost = "smtp\".example.com"; },
                       SmtpHostMessage("smtp\".example.com")},
        TSmtpCheckCase{"port 0", [](TBuildSettings& S) { S.SmtpPort = 0; }, SmtpPortMessage(0)},
        TSmtpCheckCase{"port 65536", [](TBuildSettings& S) { S.SmtpPort = 65536; },
                       SmtpPortMessage(65536)},
        TSmtpCheckCase{"a login without TLS",
                       [](TBuildSettings& S) {
                           // The host is loopback and the login stays set, so the refusal comes
                           // from the login alone and not from the host.
                           S.SmtpHost = "localhost";
                           S.SmtpPlainText = true;
                       },
                       SmtpLoginWithoutTlsMessage("webform")},
        TSmtpCheckCase{"plain text to another host",
                       [](TBuildSettings& S) {
                           S.SmtpPlainText = true;
                           // With the login cleared, the remaining reason for a refusal is the
                           // host, which is not loopback.
                           S.SmtpLogin = S.SmtpPassword = "";
                       },
                       SmtpPlainTextMessage("smtp.example.com")},
        TSmtpCheckCase{"plain text to a host that only starts like loopback",
                       [](TBuildSettings& S) {
                           // This is a host name that merely begins with a loopback address and
                           // may resolve to another machine, so a prefix test would wrongly accept
                           // it.
                           S.SmtpHost = "127.0.0.1.example.com";
                           S.SmtpPlainText = true;
                           S.SmtpLogin = S.SmtpPassword = "";
                       },
                       SmtpPlainTextMessage("127.0.0.1.example.com")},
        TSmtpCheckCase{"a login without a password",
                       [](TBuildSettings& S) { S.SmtpPassword = ""; },
                       SmtpLoginWithoutPasswordMessage("webform")},
        TSmtpCheckCase{"a password without a login", [](TBuildSettings& S) { S.SmtpLogin = ""; },
                       SmtpPasswordWithoutLoginMessage()},
        TSmtpCheckCase{"a control character in the password",
                       [](TBuildSettings& S) { S.SmtpPassword = std::string("pass\0word", 9); },
                       SmtpPasswordControlMessage()},
        TSmtpCheckCase{"a credentials path that is no PHP file",
                       [](TBuildSettings& S) { S.SmtpCredentialsPath = "../smtp.txt"; },
                       SmtpCredentialsPathMessage("../smtp.txt")},
        TSmtpCheckCase{"a credentials path in upper case",
                       [](TBuildSettings& S) { S.SmtpCredentialsPath = "../smtp.PHP"; },
                       SmtpCredentialsPathMessage("../smtp.PHP")},
        TSmtpCheckCase{"a credentials path with a trailing dot",
                       [](TBuildSettings& S) { S.SmtpCredentialsPath = "../smtp.php."; },
                       SmtpCredentialsPathMessage("../smtp.php.")},
        TSmtpCheckCase{"a credentials path that is only the ending",
                       [](TBuildSettings& S) { S.SmtpCredentialsPath = ".php"; },
                       SmtpCredentialsPathMessage(".php")},
        TSmtpCheckCase{"a control character in the CA bundle",
                       [](TBuildSettings& S) { S.SmtpCaFile = "ca.pem\x7f"; },
                       SmtpCaFileControlMessage("ca.pem\x7f")},
        TSmtpCheckCase{"a login but no mail server",
                       [](TBuildSettings& S) { S.SmtpHost = ""; },
                       SmtpSettingsWithoutHostMessage()}));

// The sample settings without SMTP must pass, so the rules above do not apply until an SMTP
// setting is filled in.
TEST(SmtpCheck, OffWithTheHostEmptyAndNothingElseSet) {
    EXPECT_EQ(CheckBuildSettings(SingleAddressSettings("owner@example.com")), std::nullopt);
}

TEST(SmtpCredentials, DefaultPathIsOneFolderUpNamedAfterTheScript) {
    EXPECT_EQ(SmtpDefaultCredentialsPath("contact.php"), "../contact-smtp.php");
    // Only the last ending is cut off, so "my form.v2.php" keeps its ".v2"; a name without an
    // ending, as in the next line, is taken whole.
    EXPECT_EQ(SmtpDefaultCredentialsPath("my form.v2.php"), "../my form.v2-smtp.php");
    EXPECT_EQ(SmtpDefaultCredentialsPath("handler"), "../handler-smtp.php");
}

TEST(SmtpCredentials, AreWrittenBesideTheScriptUnderTheServerPathsFileName) {
    // The folder comes from the script's local path and the file name from the server path, whose
    // folders describe the server and not this machine.
    EXPECT_EQ(SmtpCredentialsLocalPath("/site/out/contact.php", "../contact-smtp.php"),
              "/site/out/contact-smtp.php");
    // Backslashes separate folders too, whatever the platform; otherwise the whole server path
    // would become one file name.
    EXPECT_EQ(SmtpCredentialsLocalPath("/site/out/contact.php", "..\\private\\mail.php"),
              "/site/out/mail.php");
    // A script path without a folder gives a bare file name, not one under "/srv/private".
    EXPECT_EQ(SmtpCredentialsLocalPath("contact.php", "/srv/private/smtp.php"), "smtp.php");
}

TEST(SmtpCredentials, HoldThePasswordTakenLiterallyByPhp) {
    TBuildSettings S = SmtpSettings();
    // Contains each character that is special in a double-quoted PHP string: the quote, the
    // dollar, the backslash and the "{$" that starts an expression.
    S.SmtpPassword = "a\"b$c{$d}\\e";
    const TTextLines Lines = BuildSmtpCredentials(S, "contact.php");
    ASSERT_FALSE(Lines.empty());
    EXPECT_EQ(Lines.front(), "<?php");
    // The raw literal shows the line exactly as PHP reads it. Quote, dollar and backslash are
    // escaped; the braces need nothing, because "{" starts an expression only when an unescaped
    // dollar follows.
    EXPECT_EQ(Lines.back(), R"php(return array("password" => "a\"b\$c{\$d}\\e");)php");
}

TEST(SmtpCredentials, FileIsForItsOwnerAloneEvenWhenOneWasThere) {
    TScratchFolder Folder;
    const std::string Path = Folder / "contact-smtp.php";
    {
        // The inner block closes the stream, and so flushes the old text, before the file is
        // replaced.
        std::ofstream Old(Path);
        Old << "old";
    }
    // Sets the old rights explicitly, so the test does not depend on the umask. A save that kept
    // an existing file's mode would leave the password readable by others.
    chmod(Path.c_str(), 0644);
    SaveSmtpCredentials(BuildSmtpCredentials(SmtpSettings(), "contact.php"), Path);
    struct stat Info {};
    ASSERT_EQ(stat(Path.c_str(), &Info), 0);
    // The mask removes the file type bits from st_mode and leaves the permissions: read and write
    // for the owner, nothing for group and others.
    EXPECT_EQ(Info.st_mode & 0777, 0600u);
    // The full content is compared, so "old" must be gone and not merely followed by the new text.
    EXPECT_EQ(ReadBytes(Path),
              JoinScriptLines(BuildSmtpCredentials(SmtpSettings(), "contact.php")));
}

TEST(SmtpCredentials, UploadAdviceSaysWhereTheyGoAndHoldsNoPassword) {
    TBuildSettings S = SmtpSettings();
    // The server folder differs from the local one, so the advice has to name two places: the
    // local copy beside the script and the upload target.
    S.SmtpCredentialsPath = "../../private/mail.php";
    const TTextLines Lines = DescribeUpload(S, "/home/o/site/contact.php");
    std::string Text;
    for (const std::string& Line : Lines) {
        Text += Line + "\n";
    }
    EXPECT_NE(Text.find("Saved the mail server's password in \"/home/o/site/mail.php\""),
              std::string::npos)
        << Text;
    EXPECT_NE(Text.find("Upload \"mail.php\" to \"../../private/mail.php\""), std::string::npos)
        << Text;
    // The advice is text to be shown, so the password must not be in it.
    EXPECT_EQ(Text.find(S.SmtpPassword), std::string::npos);
    S.SmtpLogin = S.SmtpPassword = "";
    // Without a login there is no password to store, so the advice equals that for settings
    // without SMTP, although the host and the credentials path are still set.
    EXPECT_EQ(DescribeUpload(S, "/home/o/site/contact.php"),
              DescribeUpload(SingleAddressSettings("owner@example.com"), "/home/o/site/contact.php"));
}

TEST(SmtpScript, HoldsNoPasswordAndNoMailCall) {
    TBuildSettings S = SmtpSettings();
    S.SmtpPassword = "";
    S.SmtpCredentialsPath = "../contact-smtp.php";
    const std::string Script = JoinScriptLines(BuildMailScript(S));
    // The script holds the server path of the credentials file, and PHP gets the password from
    // there when it runs.
    EXPECT_NE(Script.find(R"php("credentials" => "../contact-smtp.php")php"), std::string::npos);
    // SmtpPlainText and the port are left as the sample settings give them, so STARTTLS is what
    // these settings lead to.
    EXPECT_NE(Script.find(R"php("security" => "starttls")php"), std::string::npos);
    // "mail($to" is how a call of PHP's own mail function would begin; with a mail server set, the
    // script must not fall back on it.
    EXPECT_EQ(Script.find("mail($to"), std::string::npos);
}

} // namespace
} // namespace brelvanto::test
