#include "CommandLine.h"
#include "FormSnippet.h"
#include "MailScript.h"
#include "ScratchFolder.h"
#include "ScriptFile.h"
#include "TextDiff.h"
#include "TextLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// Whole outputs compared byte for byte with files kept in golden/. Each case is one file
// golden/<Name>.args holding the companion's arguments, one a line, the script path last; its
// outputs are golden/<Name>.php, the script with its CR LF line ends, and golden/<Name>.html,
// the snippet as the companion prints it (each line ended by "\n").
//
// A new case is a new .args file (listed as a test at the next build). After a change to the
// generator, renew the outputs with
//     cmake --build build -t renew_golden
// which builds this program first, and review the diff of golden/: it is the review of the
// change. BRELVANTO_RENEW_GOLDEN=1 ctest -R golden renews too, but only from a program built
// after every source it is made of changed; from an older one it renews nothing and fails.
namespace brelvanto::test {
namespace {

namespace fs = std::filesystem;

const fs::path kGoldenDir = BRELVANTO_GOLDEN_DIR;

bool Renewing() {
    const char* Value = std::getenv("BRELVANTO_RENEW_GOLDEN");
    return Value != nullptr && *Value != '\0' && std::string(Value) != "0";
}

std::vector<std::string> FilesEndingIn(const std::string& Extension) {
    std::vector<std::string> Names;
    std::error_code Error;
    for (const fs::directory_entry& Entry : fs::directory_iterator(kGoldenDir, Error)) {
        if (Entry.path().extension() == Extension) {
            Names.push_back(Entry.path().stem().string());
        }
    }
    std::sort(Names.begin(), Names.end());
    return Names;
}

// The settings and the script path of one case, read as the companion reads its command line.
TCommandLine ReadCase(const std::string& Name) {
    const std::string Path = (kGoldenDir / (Name + ".args")).string();
    const std::string Text = ReadBytes(Path);
    std::vector<std::string> Args{"brelvanto-build"};
    std::string::size_type Start = 0;
    for (std::string::size_type End; (End = Text.find('\n', Start)) != std::string::npos;
         Start = End + 1) {
        Args.push_back(Text.substr(Start, End - Start));
    }
    EXPECT_EQ(Start, Text.size()) << Path << ": the last argument must end with a line feed";
    std::vector<const char*> Argv;
    for (const std::string& Arg : Args) {
        Argv.push_back(Arg.c_str());
    }
    std::ostringstream Ignored;
    const std::optional<TCommandLine> Command =
        ParseCommandLine(static_cast<int>(Argv.size()), Argv.data(), Ignored);
    if (!Command) {
        ADD_FAILURE() << Path << " asks for help or the version, not for a build";
        return {};
    }
    EXPECT_EQ(CheckBuildSettings(Command->Settings), std::nullopt) << Path;
    return *Command;
}

// The first source of this program changed since it was built, or nothing. A program older
// than its sources would renew the golden files with the output of the code before the change.
std::optional<fs::path> NewerSource() {
    const fs::path Source = BRELVANTO_SOURCE_DIR;
    std::error_code Error;
    const fs::file_time_type Built = fs::last_write_time("/proc/self/exe", Error);
    if (Error) {
        return fs::path("/proc/self/exe");
    }
    std::vector<fs::path> Sources{Source / "tests/generator/tst_golden_files.cpp"};
    for (const char* Folder : {"src/generator", "src/cli", "tests/lib/cpp"}) {
        for (const fs::directory_entry& Entry :
             fs::recursive_directory_iterator(Source / Folder, Error)) {
            Sources.push_back(Entry.path());
        }
        if (Error) {
            return Source / Folder;
        }
    }
    for (const std::string& Name : FilesEndingIn(".args")) {
        Sources.push_back(kGoldenDir / (Name + ".args"));
    }
    for (const fs::path& Path : Sources) {
        if (fs::is_regular_file(Path, Error) && fs::last_write_time(Path, Error) > Built) {
            return Path;
        }
    }
    return std::nullopt;
}

// The golden file's bytes, after writing Actual there first when renewing.
std::string Golden(const std::string& File, const std::string& Actual) {
    const std::string Path = (kGoldenDir / File).string();
    if (Renewing()) {
        static const std::optional<fs::path> Newer = NewerSource();
        if (Newer) {
            ADD_FAILURE() << "not renewing " << Path << ": " << *Newer
                          << " changed after this program was built; renew with"
                             " cmake --build BUILD -t renew_golden, which builds it first";
            return ReadBytes(Path);
        }
        WriteBytes(Path, Actual);
    }
    const std::string Bytes = ReadBytes(Path);
    EXPECT_FALSE(Bytes.empty()) << "missing golden file " << Path
                                << "; BRELVANTO_RENEW_GOLDEN=1 writes it";
    return Bytes;
}

class GoldenFileTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenFileTest, ScriptMatchesByteForByte) {
    const TCommandLine Case = ReadCase(GetParam());
    const std::string Actual = JoinScriptLines(BuildMailScript(Case.Settings));
    EXPECT_TRUE(SameText(Golden(GetParam() + ".php", Actual), Actual));
}

TEST_P(GoldenFileTest, SnippetMatchesByteForByte) {
    const TCommandLine Case = ReadCase(GetParam());
    const std::string Actual =
        JoinLines(BuildFormSnippet(Case.Settings, ScriptFileName(Case.ScriptPath)), "\n");
    EXPECT_TRUE(SameText(Golden(GetParam() + ".html", Actual), Actual));
}

// Equal settings give equal bytes, wherever the file is saved.
TEST_P(GoldenFileTest, SavedFilesAreIdenticalWhateverTheirPath) {
    const TCommandLine Case = ReadCase(GetParam());
    TScratchFolder Folder;
    TTextLines First = BuildMailScript(Case.Settings);
    TTextLines Second = BuildMailScript(Case.Settings);
    SaveScriptFile(First, Folder / "first.php");
    SaveScriptFile(Second, Folder / "other name.php");
    const std::string Bytes = ReadBytes(Folder / "first.php");
    EXPECT_TRUE(SameText(ReadBytes((kGoldenDir / (GetParam() + ".php")).string()), Bytes));
    EXPECT_EQ(Bytes, ReadBytes(Folder / "other name.php"));
}

INSTANTIATE_TEST_SUITE_P(Files, GoldenFileTest, ::testing::ValuesIn(FilesEndingIn(".args")),
                         [](const ::testing::TestParamInfo<std::string>& Info) {
                             return Info.param;
                         });

// An output whose case was removed would otherwise lie there unchecked.
TEST(GoldenFolder, EveryOutputHasItsCase) {
    const std::vector<std::string> Cases = FilesEndingIn(".args");
    EXPECT_GE(Cases.size(), 4u) << "cases missing from " << kGoldenDir;
    for (const char* Extension : {".php", ".html"}) {
        for (const std::string& Name : FilesEndingIn(Extension)) {
            EXPECT_TRUE(std::binary_search(Cases.begin(), Cases.end(), Name))
                << (kGoldenDir / (Name + Extension)) << " has no " << Name << ".args";
        }
    }
}

} // namespace
} // namespace brelvanto::test
