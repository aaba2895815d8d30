/*
 * Tests how script lines become a file: joining puts CRLF after each line, and saving writes the
 * joined bytes and then empties the caller's buffer. A failed save throws and leaves the buffer as
 * it was, so the script is not lost.
 */
#include "FileError.h"
#include "MailScript.h"
#include "SampleSettings.h"
#include "ScratchFolder.h"
#include "ScriptFile.h"
#include "TextDiff.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace brelvanto::test {
namespace {

TEST(ScriptFile, EveryLineEndsInCrLfTheLastOneIncluded) {
    EXPECT_EQ(JoinScriptLines({"<?php", "", "\t", "?>"}), "<?php\r\n\r\n\t\r\n?>\r\n");
    EXPECT_EQ(JoinScriptLines({}), "");
}

TEST(ScriptFile, SuccessfulSaveWritesTheBytesAndEmptiesTheBuffer) {
    TScratchFolder Folder;
    const TTextLines Script = BuildMailScript(SingleAddressSettings("owner@example.com"));
    TTextLines Buffer = Script;
    SaveScriptFile(Buffer, Folder / "contact.php");
    EXPECT_TRUE(Buffer.empty());

    const std::string Bytes = ReadBytes(Folder / "contact.php");
    size_t Length = 0;
    for (const std::string& Line : Script) {
        // The 2 stands for the CRLF, so the total shows that no byte was added or translated.
        Length += Line.size() + 2;
    }
    EXPECT_EQ(Bytes.size(), Length);
    EXPECT_EQ(Bytes.substr(0, 7), "<?php\r\n") << "no byte-order mark or anything else first";
    EXPECT_EQ(Bytes.substr(Bytes.size() - 4), "?>\r\n");
}

TEST(ScriptFile, SavingOverALongerFileLeavesNothingOfIt) {
    TScratchFolder Folder;
    // The new content is 11 bytes long, so without truncation 49989 old bytes would remain behind
    // it.
    WriteBytes(Folder / "contact.php", std::string(50000, 'x'));
    TTextLines Buffer{"<?php", "?>"};
    SaveScriptFile(Buffer, Folder / "contact.php");
    EXPECT_EQ(ReadBytes(Folder / "contact.php"), "<?php\r\n?>\r\n");
}

TEST(ScriptFile, FailedSaveThrowsTheExactMessageAndKeepsTheBuffer) {
    TScratchFolder Folder;
    const std::string Path = Folder / "no such folder/contact.php";
    const TTextLines Script{"<?php", "echo 1;", "?>"};
    TTextLines Buffer = Script;
    try {
        SaveScriptFile(Buffer, Path);
        FAIL() << "saving into a missing folder did not fail";
    } catch (const TFileError& Error) {
        EXPECT_EQ(std::string(Error.what()),
                  "Cannot create file \"" + Path + "\". No such file or directory");
    }
    EXPECT_EQ(Buffer, Script);
    // The save must not create the missing folder, nor leave a partial file behind.
    EXPECT_TRUE(std::filesystem::is_empty(Folder.Path()));
}

} // namespace
} // namespace brelvanto::test
