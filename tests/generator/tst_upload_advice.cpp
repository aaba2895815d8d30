/*
 * Checks the whole text DescribeUpload gives the owner against expected wording, once for each
 * kind of copy file path. TAdviceCase pairs a CopyFile value with the sentences it should add, and
 * the parameterized test puts those after kScriptLines, which is the same in every case. Only
 * CopyFile varies: the script path and the recipient settings stay fixed, so a failure points at
 * the copy file advice or at the shared opening.
 */
#include "SampleSettings.h"
#include "UploadAdvice.h"

#include <gtest/gtest.h>

#include <string>

namespace brelvanto::test {
namespace {

const std::string kScriptLines = "Saved the mail handler script as \"/home/ann/site/kontakt.php\".\n"
                                 "Upload \"kontakt.php\" to your web server, into the same folder "
                                 "as the page that is to hold the form (the form posts to "
                                 "\"kontakt.php\").\n"
                                 "Paste the form snippet into that page.\n";

// What the owner is told for each kind of copy file: which folder must exist and be writable,
// counted from the script's folder when the path is relative.
struct TAdviceCase {
    const char* Description;
    std::string CopyFile;
    std::string CopyLines;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TAdviceCase; a failing case is then shown by its description instead of as raw bytes.
void PrintTo(const TAdviceCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

class UploadAdviceTest : public ::testing::TestWithParam<TAdviceCase> {};

TEST_P(UploadAdviceTest, SaysWhatGoesWhere) {
    TBuildSettings S = SingleAddressSettings("owner@example.com");
    S.CopyFile = GetParam().CopyFile;
    // The comparison is of the whole text, so an extra, missing or reordered sentence fails too.
    EXPECT_EQ(JoinLines(DescribeUpload(S, "/home/ann/site/kontakt.php"), "\n"),
              kScriptLines + GetParam().CopyLines);
}

// The folder named is the path up to its last separator, and in the Windows case a backslash
// counts as one: "D:\data\messages.log" gives "D:\data". A bare file name has no folder part, so
// it gets the warning about visitors instead.
INSTANTIATE_TEST_SUITE_P(
    CopyFiles, UploadAdviceTest,
    ::testing::Values(
        TAdviceCase{"no copy file", "", ""},
        TAdviceCase{"beside the script's folder", "../private/messages.jsonl",
                    "Every message is kept in \"../private/messages.jsonl\": on the server, the "
                    "folder \"../private\", counted from the script's folder, must exist and the "
                    "web server must be able to write to it.\n"
                    "Keep that folder outside the web root, where no visitor can fetch it.\n"},
        TAdviceCase{"in the script's own folder", "messages.log",
                    "Every message is kept in \"messages.log\", in the script's own folder on the "
                    "server, which the web server must be able to write to.\n"
                    "A visitor could fetch it from there: better a folder outside the web root, "
                    "such as \"../private/messages.log\".\n"},
        TAdviceCase{"an absolute path", "/var/lib/site/messages.log",
                    "Every message is kept in \"/var/lib/site/messages.log\": on the server, the "
                    "folder \"/var/lib/site\" must exist and the web server must be able to write "
                    "to it.\n"
                    "Keep that folder outside the web root, where no visitor can fetch it.\n"},
        TAdviceCase{"a Windows server's drive", "D:\\data\\messages.log",
                    "Every message is kept in \"D:\\data\\messages.log\": on the server, the "
                    "folder \"D:\\data\" must exist and the web server must be able to write to "
                    "it.\n"
                    "Keep that folder outside the web root, where no visitor can fetch it.\n"}));

} // namespace
} // namespace brelvanto::test
