#include "FormSnippet.h"
#include "MailScript.h"
#include "SampleSettings.h"
#include "ScratchFolder.h"
#include "ScriptFile.h"
#include "TextDiff.h"

#include <gtest/gtest.h>

#include <string>

// Whole outputs compared byte for byte with files kept in golden/: the script with its CR LF
// line ends, and the snippet as the companion prints it (each line ended by "\n").
namespace brelvanto::test {
namespace {

struct TGoldenCase {
    const char* Name; // golden/<Name>.php and golden/<Name>.html
    TBuildSettings Settings;
    std::string ScriptPath;
};

void PrintTo(const TGoldenCase& Case, std::ostream* Os) {
    *Os << Case.Name;
}

std::string Golden(const std::string& File) {
    const std::string Path = std::string(BRELVANTO_GOLDEN_DIR) + "/" + File;
    const std::string Bytes = ReadBytes(Path);
    EXPECT_FALSE(Bytes.empty()) << "missing golden file " << Path;
    return Bytes;
}

std::string SnippetText(const TTextLines& Lines) {
    std::string Text;
    for (const std::string& Line : Lines) {
        Text += Line + "\n";
    }
    return Text;
}

class GoldenFileTest : public ::testing::TestWithParam<TGoldenCase> {};

TEST_P(GoldenFileTest, ScriptMatchesByteForByte) {
    EXPECT_TRUE(SameText(Golden(GetParam().Name + std::string(".php")),
                         JoinScriptLines(BuildMailScript(GetParam().Settings))));
}

TEST_P(GoldenFileTest, SnippetMatchesByteForByte) {
    const TGoldenCase& Case = GetParam();
    EXPECT_TRUE(
        SameText(Golden(Case.Name + std::string(".html")),
                 SnippetText(BuildFormSnippet(Case.Settings, ScriptFileName(Case.ScriptPath)))));
}

// Equal settings give equal bytes, wherever the file is saved.
TEST_P(GoldenFileTest, SavedFilesAreIdenticalWhateverTheirPath) {
    TScratchFolder Folder;
    TTextLines First = BuildMailScript(GetParam().Settings);
    TTextLines Second = BuildMailScript(GetParam().Settings);
    SaveScriptFile(First, Folder / "first.php");
    SaveScriptFile(Second, Folder / "other name.php");
    const std::string Bytes = ReadBytes(Folder / "first.php");
    EXPECT_TRUE(SameText(Golden(GetParam().Name + std::string(".php")), Bytes));
    EXPECT_EQ(Bytes, ReadBytes(Folder / "other name.php"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, GoldenFileTest,
    ::testing::Values(TGoldenCase{"single_defaults", SingleAddressSettings("owner@example.com"),
                                  "C:\\site\\forms\\contact.php"},
                      TGoldenCase{"single_message_only",
                                  SingleAddressSettings("a\"b$c\\d@example.com", kMessage, ""),
                                  "/var/www/my form.php"},
                      TGoldenCase{"choice_one_entry",
                                  ChoiceSettings({{"Sales", "sales@example.com"}}), "contact.php"},
                      TGoldenCase{"choice_three_entries",
                                  ChoiceSettings({{"Sales", "sales@example.com"},
                                                  {"  R&D \"Lab\"  $x\\y  ", "rd@example.com"},
                                                  {"Über  Büro", "b\"$@example.com"}},
                                                 kEmail | kMessage, "$[web]"),
                                  "/srv/www/forms/mail#1.php"}));

} // namespace
} // namespace brelvanto::test
