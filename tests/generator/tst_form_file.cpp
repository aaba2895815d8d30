/*
 * Checks that form settings survive being written as JSON and read back, and that a text which is
 * no valid form is refused with an exact message. FormFileText turns settings into text and
 * ParseFormFile turns text into settings; WriteFormFile and ReadFormFile do the same through the
 * disk, here inside a scratch folder. Two settings objects are compared through the text
 * SettingsText gives for them. The refusals are a table of damaged texts run by one parameterized
 * test, which compares the whole message, so a change of wording or of a reported column fails
 * here too.
 */
#include "FileError.h"
#include "FormFile.h"
#include "SettingsText.h"
#include "SampleSettings.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace brelvanto::test {
namespace {

// Settings with every field away from its default, and texts that JSON must escape.
TBuildSettings EverySetting() {
    // The four names hold quotes and a backslash, two-byte and four-byte UTF-8, a tab with a
    // control character, and nothing but blanks. The literal is split after \x9c because a hex
    // escape takes in all the hex digits that follow: without the split, the "be" of "ber" would
    // become part of the escape.
    TBuildSettings S = ChoiceSettings({{"Sales \"EU\" \\ R&D", "sales@example.com"},
                                       {"\xc3\x9c" "ber B\xc3\xbcro \xf0\x9f\x8e\x89", "b@example.com"},
                                       {"Tab\there\x01", "t@example.com"},
                                       {"  ", ""}},
                                      kEmail | kMessage, "[web] $x {$y} </script>");
    S.SingleAddress = "owner@example.com";
    S.BotTrap = true;
    S.MessagesPerHour = 10000;
    S.SameSiteOnly = true;
    S.SiteAddress = "https://www.example.com:8443";
    S.SenderAddress = "forms@example.com";
    S.CopyFile = "../private/messages \"1\".jsonl";
    S.AccessibleForm = true;
    S.SmtpHost = "smtp.example.com";
    S.SmtpPort = 465;
    S.SmtpPlainText = true;
    S.SmtpLogin = "forms@example.com";
    S.SmtpCredentialsPath = "../private/smtp.php";
    S.SmtpCaFile = "/etc/ssl/relay.pem";
    S.SmtpPasswordFile = "~/.config/smtp-password";
    return S;
}

TEST(FormFile, NamesThePasswordFileAndNeverHoldsThePassword) {
    // EverySetting leaves SmtpPassword alone, so the test sets it on the next line; without that,
    // the search for the password in the text would prove nothing.
    TBuildSettings S = EverySetting();
    S.SmtpPassword = "app-password-1";
    const std::string Text = FormFileText(S, "f.json");
    // The search covers the whole text, so the password may not turn up under any key, not just
    // under one of its own.
    EXPECT_EQ(Text.find("app-password-1"), std::string::npos) << Text;
    EXPECT_NE(Text.find(R"("smtp-password-file": "~/.config/smtp-password")"), std::string::npos)
        << Text;
    // Reading back gives an empty password but keeps the path of its file, so whoever needs the
    // password after loading a form has to get it from that path.
    const TBuildSettings Read = ParseFormFile(Text, "f.json");
    EXPECT_EQ(Read.SmtpPassword, "");
    EXPECT_EQ(Read.SmtpPasswordFile, "~/.config/smtp-password");
}

TEST(FormFile, EverySettingComesBackAsItWas) {
    // Three starting points: settings with nearly all fields changed, the plain defaults, and
    // single-address mode with an empty address. The last two show that empty texts come back as
    // empty and are not refused.
    for (const TBuildSettings& S : {EverySetting(), TBuildSettings(), SingleAddressSettings("")}) {
        const std::string Text = FormFileText(S, "f.json");
        EXPECT_EQ(SettingsText(ParseFormFile(Text, "f.json")), SettingsText(S)) << Text;
    }
}

TEST(FormFile, IsTheDocumentItsReadersExpect) {
    // One recipient and only the e-mail flag, so the expected text shows a list entry, a true
    // among the false flags, and the defaults, such as port 587, written out in full.
    TBuildSettings S = ChoiceSettings({{"Sales \"EU\"", "sales@example.com"}}, kEmail, "[web]");
    S.MessagesPerHour = 5;
    // The comparison is exact: key order, two-blank indentation and the line feed after the last
    // brace all count. In the raw string \" is a backslash and a quote, just as it stands in the
    // file. A new setting has to be added here at the place where it is written.
    EXPECT_EQ(FormFileText(S, "f.json"), R"json({
  "brelvanto-form": 1,
  "recipient-mode": "choice-of-addresses",
  "single-address": "",
  "recipients": [
    {
      "name": "Sales \"EU\"",
      "address": "sales@example.com"
    }
  ],
  "require-name": false,
  "require-email": true,
  "require-subject": false,
  "require-message": false,
  "subject-prefix": "[web]",
  "bot-trap": false,
  "messages-per-hour": 5,
  "same-site-only": false,
  "site-address": "",
  "sender-address": "",
  "copy-file": "",
  "accessible-form": false,
  "smtp-host": "",
  "smtp-port": 587,
  "smtp-plain-text": false,
  "smtp-login": "",
  "smtp-password-file": "",
  "smtp-credentials-path": "",
  "smtp-ca-file": ""
}
)json");
}

TEST(FormFile, LeftOutMembersKeepTheirDefaultsAndEscapesAreRead) {
    // The text starts with a UTF-8 byte order mark and a blank, ends in CR LF, and has the version
    // after another member, so none of these may stop the reader. Each doubled backslash in the
    // C++ literal is a single one in the JSON.
    const TBuildSettings S = ParseFormFile(
        "\xef\xbb\xbf {\"subject-prefix\": \"\\u00dc\\ud83c\\udf89\\/\\\\\\\"\\t\", "
        "\"brelvanto-form\": 1}\r\n",
        "f.json");
    TBuildSettings Expected;
    Expected.SubjectPrefix = "\xc3\x9c\xf0\x9f\x8e\x89/\\\"\t";
    EXPECT_EQ(SettingsText(S), SettingsText(Expected));
}

// A file that is not a form of this version: the message names the file and, where there is
// one, the member.
struct TDamagedCase {
    const char* Description;
    std::string Text;
    // The text starts with its own punctuation: " is damaged" for text that breaks the JSON rules,
    // with line and column; ", " and the member for a value that is well-formed but not allowed;
    // ": " when the document as a whole is no form.
    std::string Message; // after "Form file "f.json""
};

// GoogleTest finds this overload by the type's namespace and uses it to show the parameter, so a
// failing case appears under its description and not as a dump of its bytes.
void PrintTo(const TDamagedCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

class DamagedFormFileTest : public ::testing::TestWithParam<TDamagedCase> {};

TEST_P(DamagedFormFileTest, IsRefusedNamingTheFileAndTheMember) {
    try {
        ParseFormFile(GetParam().Text, "f.json");
        // Reached only when the text was accepted. An exception of another type is not caught
        // below, and GoogleTest then reports the test as failed.
        ADD_FAILURE() << "taken";
    } catch (const TFormFileError& Error) {
        // The right-hand side is a std::string, so the characters are compared and not two
        // pointers.
        EXPECT_EQ(Error.what(), "Form file \"f.json\"" + GetParam().Message);
    }
}

// A form whose one member is Member: Value.
std::string With(const std::string& Member, const std::string& Value) {
    // Value is pasted in as it is, so a text must bring its own quotes and escapes. The part
    // before the member's key is 22 bytes long, which fixes the columns in the cases: with
    // "subject-prefix" the value starts at column 41, so the bad byte in "Caf\xe9" is at column
    // 45.
    return "{\"brelvanto-form\": 1, \"" + Member + "\": " + Value + "}";
}

// Columns start at 1 and point at the offending byte, or one past the last byte when the text ends
// too early: the cut-off case has 28 bytes on its second line and reports column 29. In the
// nesting case the 65th bracket is refused, after one "entry 1" for each of the 64 lists already
// open. A raw line break in a string fails as JSON, with a column, while an escaped \n is valid
// JSON and is refused later by the rule for the member, without one.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFormFileTest,
    ::testing::Values(
        TDamagedCase{"empty", "",
                     " is damaged, line 1, column 1: expected a value, found the end of the text"},
        TDamagedCase{"a script, not a form", "<?php\n",
                     " is damaged, line 1, column 1: expected a value, found \"<\""},
        TDamagedCase{"cut off inside the recipients",
                     "{\"brelvanto-form\": 1,\n \"recipients\": [{\"name\": \"A\"",
                     " is damaged in \"recipients\" entry 1, line 2, column 29: expected "
                     "\",\" or \"}\", found the end of the text"},
        TDamagedCase{"trailing comma", "{\"brelvanto-form\": 1,}",
                     " is damaged, line 1, column 22: expected a key in double quotes, found \"}\""},
        TDamagedCase{"comment", "{\"brelvanto-form\": 1 // mine\n}",
                     " is damaged, line 1, column 22: expected \",\" or \"}\", found \"/\""},
        TDamagedCase{"single quotes", "{'brelvanto-form': 1}",
                     " is damaged, line 1, column 2: expected a key in double quotes, found \"'\""},
        TDamagedCase{"a key twice", "{\"brelvanto-form\": 1, \"bot-trap\": true, \"bot-trap\": false}",
                     " is damaged, line 1, column 41: the key \"bot-trap\" comes twice"},
        TDamagedCase{"bytes that are not UTF-8", With("subject-prefix", "\"Caf\xe9\""),
                     " is damaged in \"subject-prefix\", line 1, column 45: bytes that are not UTF-8"},
        TDamagedCase{"a lone surrogate", With("subject-prefix", "\"\\ud800x\""),
                     " is damaged in \"subject-prefix\", line 1, column 42: a \\u escape of a high "
                     "surrogate without its low surrogate"},
        TDamagedCase{"an unknown escape", With("copy-file", "\"C:\\data\""),
                     " is damaged in \"copy-file\", line 1, column 39: an unknown escape in a string"},
        TDamagedCase{"a raw line break in a string", With("subject-prefix", "\"a\nb\""),
                     " is damaged in \"subject-prefix\", line 1, column 43: a control character "
                     "inside a string must be written as an escape"},
        TDamagedCase{"a number with a leading zero", With("messages-per-hour", "05"),
                     " is damaged in \"messages-per-hour\", line 1, column 45: a number must not "
                     "start with 0"},
        TDamagedCase{"more after the end", "{\"brelvanto-form\": 1} {}",
                     " is damaged, line 1, column 23: more text after the end of the document"},
        TDamagedCase{"nested too deep", std::string(100, '[') + std::string(100, ']'),
                     " is damaged in entry 1 entry 1 entry 1 entry 1 entry 1 entry 1 entry 1 entry "
                     "1 entry 1 entry 1 entry 1 entry 1 entry 1 entry 1 entry 1 entry 1 entry 1 "
                     "entry 1 entry 1 entry 1 entry 1 entry 1 entry 1 entry 1 entry 1 entry 1 entry "
                     "1 entry 1 entry 1 entry 1 entry 1 entry 1 entry 1 entry 1 entry 1 entry 1 "
                     "entry 1 entry 1 entry 1 entry 1 entry 1 entry 1 entry 1 entry 1 entry 1 entry "
                     "1 entry 1 entry 1 entry 1 entry 1 entry 1 entry 1 entry 1 entry 1 entry 1 "
                     "entry 1 entry 1 entry 1 entry 1 entry 1 entry 1 entry 1 entry 1 entry 1, line "
                     "1, column 65: nested more than 64 levels deep"},
        TDamagedCase{"a list, not a form", "[1]", ": is not a form file: it holds no { } object"},
        TDamagedCase{"no version", "{\"bot-trap\": true}",
                     ": is not a form file: it has no \"brelvanto-form\""},
        TDamagedCase{"a newer version", "{\"brelvanto-form\": 2}",
                     ", \"brelvanto-form\": is 2: this Brelvanto reads version 1 only; the form "
                     "was written by another version"},
        TDamagedCase{"the version as text", "{\"brelvanto-form\": \"1\"}",
                     ", \"brelvanto-form\": must be the whole number 1"},
        TDamagedCase{"an unknown member", With("colour", "\"navy\""),
                     ", \"colour\": is no setting of a form (a misspelt key, or a newer "
                     "Brelvanto's)"},
        TDamagedCase{"a password", With("smtp-password", "\"secret\""),
                     ", \"smtp-password\": a form file never holds a password; keep it in a file "
                     "of its own"},
        TDamagedCase{"a flag as text", With("bot-trap", "\"yes\""),
                     ", \"bot-trap\": must be true or false"},
        TDamagedCase{"a flag as a number", With("require-email", "1"),
                     ", \"require-email\": must be true or false"},
        TDamagedCase{"a fraction per hour", With("messages-per-hour", "1.5"),
                     ", \"messages-per-hour\": must be a whole number from 0 to 10000"},
        TDamagedCase{"a negative count", With("messages-per-hour", "-1"),
                     ", \"messages-per-hour\": must be a whole number from 0 to 10000"},
        TDamagedCase{"over the limit", With("messages-per-hour", "10001"),
                     ", \"messages-per-hour\": must be a whole number from 0 to 10000"},
        TDamagedCase{"a huge count", With("messages-per-hour", "99999999999999999999"),
                     ", \"messages-per-hour\": must be a whole number from 0 to 10000"},
        TDamagedCase{"a count as text", With("messages-per-hour", "\"5\""),
                     ", \"messages-per-hour\": must be a whole number from 0 to 10000"},
        TDamagedCase{"an unknown mode", With("recipient-mode", "\"both\""),
                     ", \"recipient-mode\": must be \"single-address\" or \"choice-of-addresses\""},
        TDamagedCase{"a text as a number", With("subject-prefix", "5"),
                     ", \"subject-prefix\": must be a text in double quotes"},
        TDamagedCase{"a text as null", With("single-address", "null"),
                     ", \"single-address\": must be a text in double quotes"},
        TDamagedCase{"a line break in a text", With("subject-prefix", "\"a\\nBcc: x\""),
                     ", \"subject-prefix\": must not hold a line break or NUL"},
        TDamagedCase{"a NUL in a text", With("copy-file", "\"m.log\\u0000.php\""),
                     ", \"copy-file\": must not hold a line break or NUL"},
        TDamagedCase{"recipients as an object", With("recipients", "{}"),
                     ", \"recipients\": must be a list in [ ] of recipients"},
        TDamagedCase{"a recipient as text", With("recipients", "[\"Sales\"]"),
                     ", \"recipients\" entry 1: must be a recipient: {\"name\": ..., \"address\": "
                     "...}"},
        TDamagedCase{"a recipient without an address",
                     With("recipients", "[{\"name\": \"A\", \"address\": \"a@example.com\"}, "
                                        "{\"name\": \"B\"}]"),
                     ", \"recipients\" entry 2: has no \"address\""},
        TDamagedCase{"a recipient without a name", With("recipients", "[{\"address\": \"a@b\"}]"),
                     ", \"recipients\" entry 1: has no \"name\""},
        TDamagedCase{"a recipient with another member",
                     With("recipients", "[{\"name\": \"A\", \"mail\": \"a@b\"}]"),
                     ", \"recipients\" entry 1, \"mail\": is no member of a recipient (only "
                     "\"name\" and \"address\")"},
        TDamagedCase{"a recipient's name as a number",
                     With("recipients", "[{\"name\": 1, \"address\": \"a@b\"}]"),
                     ", \"recipients\" entry 1, \"name\": must be a text in double quotes"}));

TEST(FormFile, ReadAndWriteGoThroughTheFile) {
    const TScratchFolder Folder;
    const std::string Path = Folder / "contact-form.json";
    WriteFormFile(Path, EverySetting());
    // The bytes on disk must be exactly what FormFileText gives, so writing may neither convert
    // line ends nor add anything.
    EXPECT_EQ(ReadBytes(Path), FormFileText(EverySetting(), Path));
    EXPECT_EQ(SettingsText(ReadFormFile(Path)), SettingsText(EverySetting()));
}

TEST(FormFile, AFileThatCannotBeReadIsNamedWithTheReason) {
    const TScratchFolder Folder;
    // Gives the message of the refusal, or "taken" when the file was read. As no expected message
    // is "taken", a file wrongly accepted fails the comparison without a separate check.
    const auto MessageFor = [](const std::string& Path) -> std::string {
        try {
            ReadFormFile(Path);
        } catch (const TFormFileError& Error) {
            return Error.what();
        }
        return "taken";
    };
    // The / of the scratch folder binds tighter than +, so the path is joined first and then set
    // between the quotes. The reason at the end is the system's own text for the error.
    EXPECT_EQ(MessageFor(Folder / "missing.json"),
              "Cannot read form file \"" + Folder / "missing.json" + "\". No such file or directory");
    // A folder can exist and still not be readable as a file; the message must give that reason
    // and not treat it as an empty form.
    EXPECT_EQ(MessageFor(Folder.Path()),
              "Cannot read form file \"" + Folder.Path() + "\". Is a directory");
    const std::string Big = Folder / "big.json";
    // Well-formed JSON with an allowed key, so size is the one thing wrong with it: 41 bytes
    // before the x's and 2 after them put it 43 bytes over kFormFileLimit.
    WriteBytes(Big, "{\"brelvanto-form\": 1, \"subject-prefix\": \"" +
                        std::string(kFormFileLimit, 'x') + "\"}");
    EXPECT_EQ(MessageFor(Big), "Form file \"" + Big + "\" is larger than 16 MiB, more than any form holds");
}

TEST(FormFile, ATextJsonCannotHoldIsRefusedBeforeAnythingIsWritten) {
    const TScratchFolder Folder;
    const std::string Path = Folder / "f.json";
    // An earlier file with known content, to show below that a refused write leaves it as it was.
    WriteBytes(Path, "old");
    // The byte e9 opens a three-byte sequence in UTF-8 but nothing follows it, so the second name
    // is not valid UTF-8. The first recipient is fine, which makes the message prove that entries
    // are counted from 1 and that the right one is named.
    TBuildSettings S = ChoiceSettings({{"Sales", "s@example.com"}, {"Caf\xe9", "c@example.com"}});
    try {
        WriteFormFile(Path, S);
        ADD_FAILURE() << "written";
    } catch (const TFormFileError& Error) {
        EXPECT_EQ(std::string(Error.what()), "Form file \"" + Path +
                                                 "\", \"recipients\" entry 2, \"name\": is not "
                                                 "UTF-8 text, which a form file cannot hold");
    }
    // Still the old content: the text has to be built and checked in full before the file is
    // opened for writing, or a refusal would cost the user the earlier form.
    EXPECT_EQ(ReadBytes(Path), "old");
    // Default settings can be written, so the failure comes from the path: the folder "missing"
    // does not exist and is not created. This is expected as TFileError, whereas the refused text
    // above is caught as TFormFileError.
    EXPECT_THROW(WriteFormFile(Folder / "missing/f.json", TBuildSettings()), TFileError);
}

} // namespace
} // namespace brelvanto::test
