// The companion's command line, parsed in this process: the settings, paths and answers each
// argument list gives, or the one-line message it is refused with. tst_companion runs the
// program itself for its exit codes, streams and files.

#include "CommandLine.h"
#include "ParseArguments.h"
#include "SampleSettings.h"
#include "SettingsText.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace brelvanto::test {
namespace {

// Everything a parse gives, one field a line, so that a failed comparison names the field.
std::string Describe(const TCommandLine& Command) {
    // The brackets make stray spaces visible and tell an empty path, "[]", from an absent one,
    // "none". A new field of TCommandLine has to be added here, or the build cases will not notice
    // when it is parsed wrongly.
    return SettingsText(Command.Settings) + "ScriptPath [" + Command.ScriptPath + "]\n" +
           "SnippetPath " + (Command.SnippetPath ? "[" + *Command.SnippetPath + "]" : "none") +
           "\n" + "FormPath " + (Command.FormPath ? "[" + *Command.FormPath + "]" : "none") +
           "\n" + "Quiet " + (Command.Quiet ? "true" : "false") + "\n";
}

// Works on its own copy, so it can wrap another settings helper inside a table entry.
TBuildSettings Accessible(TBuildSettings Settings) {
    Settings.AccessibleForm = true;
    return Settings;
}

// Builds the expected result of a parse. FormPath and Quiet keep the defaults of TCommandLine, so
// a build case also fails when the parser sets either of them unasked.
TCommandLine Command(TBuildSettings Settings, std::string ScriptPath = "contact.php",
                     std::optional<std::string> SnippetPath = std::nullopt) {
    TCommandLine Result;
    Result.Settings = std::move(Settings);
    Result.ScriptPath = std::move(ScriptPath);
    Result.SnippetPath = std::move(SnippetPath);
    return Result;
}

// --- Command lines that describe a build ----------------------------------------------------

struct TParseCase {
    const char* Description;
    // Without the program's name, which Parse puts in front.
    std::vector<std::string> Args;
    TCommandLine Expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TParseCase. Failures then show the description instead of the raw bytes of the parameter.
void PrintTo(const TParseCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

class ParseBuildTest : public ::testing::TestWithParam<TParseCase> {};

// A parse has three outcomes: a command line, an empty optional when a question was answered, or a
// thrown TUsageError. Only the first passes here; an exception that escapes is reported by
// GoogleTest as a failure.
TEST_P(ParseBuildTest, GivesTheSettingsAndPaths) {
    std::ostringstream Out;
    const std::optional<TCommandLine> Parsed = Parse(GetParam().Args, Out);
    // This has to be an ASSERT, because the comparison below dereferences Parsed.
    ASSERT_TRUE(Parsed.has_value()) << "answered instead: " << Out.str();
    EXPECT_EQ(Describe(*Parsed), Describe(GetParam().Expected));
    EXPECT_EQ(Out.str(), "") << "a build prints nothing while its command line is read";
}

// The values must arrive untouched: the two spaces in "Support  Team", the quotes, the dollar sign
// and the single backslash that "rd\\$@example.com" stands for. --require gives a set of flags, so
// order and repeats do not matter: "message,email" gives kEmail | kMessage, and "subject,subject"
// gives just kSubject. An empty list gives 0 and is still parsed as a build.
INSTANTIATE_TEST_SUITE_P(
    Builds, ParseBuildTest,
    ::testing::Values(
        TParseCase{"one address, everything else by default",
                   {"--to", "owner@example.com", "contact.php"},
                   Command(SingleAddressSettings("owner@example.com"))},
        TParseCase{"choices keep their order and their pairs",
                   {"--choice", "Sales", "sales@example.com",          //
                    "--choice", "Support  Team", "help@example.com",   //
                    "--choice", "R&D \"Lab\" $x", "rd\\$@example.com", //
                    "--prefix", "[site] $", "kontakt.php"},
                   Command(ChoiceSettings({{"Sales", "sales@example.com"},
                                           {"Support  Team", "help@example.com"},
                                           {"R&D \"Lab\" $x", "rd\\$@example.com"}},
                                          kAllFields, "[site] $"),
                           "kontakt.php")},
        TParseCase{"empty values are taken as they are",
                   {"--to", "", "--prefix", "", "contact.php"},
                   Command(SingleAddressSettings("", kAllFields, ""))},
        TParseCase{
            "options after SCRIPT",
            {"site/contact.php", "--prefix", "[x]", "--to", "a@example.com"},
            Command(SingleAddressSettings("a@example.com", kAllFields, "[x]"), "site/contact.php")},
        TParseCase{"--snippet names the snippet's file",
                   {"--to", "a@example.com", "--snippet", "form.html", "contact.php"},
                   Command(SingleAddressSettings("a@example.com"), "contact.php", "form.html")},
        TParseCase{"--require name",
                   {"--to", "a@example.com", "--require", "name", "contact.php"},
                   Command(SingleAddressSettings("a@example.com", kName))},
        TParseCase{"--require email",
                   {"--to", "a@example.com", "--require", "email", "contact.php"},
                   Command(SingleAddressSettings("a@example.com", kEmail))},
        TParseCase{"--require subject,message",
                   {"--to", "a@example.com", "--require", "subject,message", "contact.php"},
                   Command(SingleAddressSettings("a@example.com", kSubject | kMessage))},
        TParseCase{"--require message,email",
                   {"--to", "a@example.com", "--require", "message,email", "contact.php"},
                   Command(SingleAddressSettings("a@example.com", kEmail | kMessage))},
        TParseCase{
            "--require all four in another order",
            {"--to", "a@example.com", "--require", "message,subject,email,name", "contact.php"},
            Command(SingleAddressSettings("a@example.com", kAllFields))},
        TParseCase{"--require a field twice",
                   {"--to", "a@example.com", "--require", "subject,subject", "contact.php"},
                   Command(SingleAddressSettings("a@example.com", kSubject))},
        TParseCase{"--accessible",
                   {"--accessible", "--to", "a@example.com", "contact.php"},
                   Command(Accessible(SingleAddressSettings("a@example.com")))},
        // Refused afterwards by the build's own check, as the windows would refuse it.
        TParseCase{"--require nothing",
                   {"--to", "a@example.com", "--require", "", "contact.php"},
                   Command(SingleAddressSettings("a@example.com", 0))}));

// Both the parsed prefix and the default quoted in the help are compared with a fresh
// TBuildSettings, not with a literal. The default can therefore change in one place, while a help
// text that keeps the old value fails.
TEST(ParseCommandLine, TheDefaultPrefixIsTheSettingsOwn) {
    std::ostringstream Out;
    const std::optional<TCommandLine> Parsed = Parse({"--to", "a@example.com", "c.php"}, Out);
    ASSERT_TRUE(Parsed.has_value());
    EXPECT_EQ(Parsed->Settings.SubjectPrefix, TBuildSettings{}.SubjectPrefix);
    // A stream of its own, so that the search sees only the help text.
    std::ostringstream Help;
    EXPECT_FALSE(Parse({"--help"}, Help).has_value());
    EXPECT_NE(Help.str().find("(default: " + TBuildSettings{}.SubjectPrefix + ")"),
              std::string::npos)
        << Help.str();
}

// --- Questions answered instead of a build --------------------------------------------------

TEST(ParseCommandLine, HelpNamesEveryOptionAndDescribesNoBuild) {
    // The third list describes a complete build before it asks for help; the question must still
    // win and give no command line.
    for (const std::vector<std::string>& Args : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {"--to", "a@b", "c.php", "--help"}}) {
        std::ostringstream Out;
        EXPECT_FALSE(Parse(Args, Out).has_value()) << Args.front();
        // These are substring searches. Entries such as "--per-hour N" also pin the name the help
        // shows for the value.
        for (const char* Option :
             {"--to", "--choice", "--recipients", "--require", "--prefix", "--snippet", "--version",
              "--trap", "--per-hour N", "--same-site", "--site URL", "--from ADDRESS",
              "--keep PATH", "SCRIPT"}) {
            EXPECT_NE(Out.str().find(Option), std::string::npos) << Option;
        }
    }
}

// BRELVANTO_VERSION has to be a string literal, since it is joined to its neighbours at compile
// time. Comparing the whole output also catches a missing line end or any extra text.
TEST(ParseCommandLine, VersionIsOneLine) {
    std::ostringstream Out;
    EXPECT_FALSE(Parse({"--version"}, Out).has_value());
    EXPECT_EQ(Out.str(), "brelvanto-build " BRELVANTO_VERSION "\n");
}

// --- Command lines that cannot be used ------------------------------------------------------

struct TUsageCase {
    // The unnamed namespace keeps this type apart from the TUsageCase that tst_companion.cpp
    // defines for itself.
    const char* Description;
    std::vector<std::string> Args;
    std::string Says; // part of the message
};

void PrintTo(const TUsageCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

class ParseRefusalTest : public ::testing::TestWithParam<TUsageCase> {};

// Refusal means a thrown TUsageError. An exception of another type is not caught here, so
// GoogleTest fails the test for it.
TEST_P(ParseRefusalTest, IsRefusedWithOneLineThatSaysWhy) {
    std::ostringstream Out;
    try {
        const std::optional<TCommandLine> Parsed = Parse(GetParam().Args, Out);
        // Getting this far means nothing was thrown. The text tells a command line that was
        // accepted from one that was answered like a question.
        ADD_FAILURE() << "taken: " << (Parsed ? Describe(*Parsed) : "answered: " + Out.str());
    } catch (const TUsageError& Error) {
        const std::string Message = Error.what();
        EXPECT_NE(Message.find(GetParam().Says), std::string::npos)
            << "expected it to say " << GetParam().Says << ", got: " << Message;
        // Some cases carry CR or LF in their values, so a message that echoed such a value raw
        // would break the one-line rule.
        EXPECT_EQ(Message.find_first_of("\r\n"), std::string::npos) << Message;
    }
    // Stands after the try block so that it is checked on both paths: the reason travels in the
    // exception, and the output stream stays empty.
    EXPECT_EQ(Out.str(), "");
}

// Where Says is only an option's name, the rest of the wording is left open. In the "Support"
// case, "--" ends the options, so contact.php must not be taken as the missing address. Empty
// pieces, as in "name,,email" or "email,", are refused, although a wholly empty --require value is
// accepted above. Field names are case-sensitive, and 10001 is the first number over the hourly
// limit. A line break is refused in each kind of text tried here: address, choice name, prefix and
// script path.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseRefusalTest,
    ::testing::Values(
        TUsageCase{"no arguments", {}, "SCRIPT is required"},
        TUsageCase{"no recipient", {"contact.php"}, "give --to ADDRESS or at least one --choice"},
        TUsageCase{"both --to and --choice",
                   {"--to", "a@b", "--choice", "Sales", "s@b", "contact.php"},
                   "either --to or --choice"},
        TUsageCase{"unknown option", {"--to", "a@b", "--phone", "x", "contact.php"}, "--phone"},
        TUsageCase{"--to without its address", {"--to"}, "--to"},
        TUsageCase{"--choice without its address at the end", {"--choice", "Sales"}, "--choice"},
        TUsageCase{"--choice name left without address before --",
                   {"--choice", "Sales", "s@b", "Support", "--", "contact.php"},
                   "--choice \"Support\": ADDRESS missing"},
        TUsageCase{
            "--prefix without its text", {"--to", "a@b", "contact.php", "--prefix"}, "--prefix"},
        TUsageCase{"two scripts", {"--to", "a@b", "contact.php", "other.php"}, "other.php"},
        TUsageCase{"unknown field",
                   {"--to", "a@b", "--require", "name,phone", "contact.php"},
                   "unknown field \"phone\""},
        TUsageCase{"empty field between commas",
                   {"--to", "a@b", "--require", "name,,email", "contact.php"},
                   "--require"},
        TUsageCase{
            "trailing comma", {"--to", "a@b", "--require", "email,", "contact.php"}, "--require"},
        TUsageCase{"field in capitals",
                   {"--to", "a@b", "--require", "Email", "contact.php"},
                   "unknown field \"Email\""},
        TUsageCase{"CR in --to", {"--to", "a@b\rBcc: x@y", "contact.php"}, "--to"},
        TUsageCase{
            "LF in a --choice name", {"--choice", "Sa\nles", "s@b", "contact.php"}, "--choice"},
        TUsageCase{"CR LF in a --choice address",
                   {"--choice", "Sales", "s@b\r\nX", "contact.php"},
                   "--choice"},
        TUsageCase{
            "LF in --prefix", {"--to", "a@b", "--prefix", "[web]\n", "contact.php"}, "--prefix"},
        TUsageCase{"LF in SCRIPT", {"--to", "a@b", "contact\n.php"}, "SCRIPT"},
        TUsageCase{"--per-hour over 10000",
                   {"--to", "a@b", "--per-hour", "10001", "contact.php"},
                   "--per-hour: \"10001\" is not a whole number from 0 to 10000"},
        TUsageCase{"--per-hour not a whole number",
                   {"--to", "a@b", "--per-hour", "2.5", "contact.php"},
                   "--per-hour: \"2.5\""},
        TUsageCase{"--per-hour negative",
                   {"--to", "a@b", "--per-hour", "-3", "contact.php"},
                   "--per-hour"},
        TUsageCase{"--per-hour without its number",
                   {"--to", "a@b", "contact.php", "--per-hour"},
                   "--per-hour"},
        TUsageCase{
            "--trap takes no value", {"--to", "a@b", "--trap=maybe", "contact.php"}, "--trap"},
        TUsageCase{
            "--from without its address", {"--to", "a@b", "contact.php", "--from"}, "--from"},
        TUsageCase{"--keep without its path", {"--to", "a@b", "contact.php", "--keep"}, "--keep"},
        TUsageCase{
            "--snippet without a recipient", {"--snippet", "form.html", "contact.php"}, "--to"}));

} // namespace
} // namespace brelvanto::test
