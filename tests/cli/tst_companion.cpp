#include "CompanionProcess.h"
#include "FormSnippet.h"
#include "MailScript.h"
#include "ReceivingCheckCases.h"
#include "SampleSettings.h"
#include "ScratchFolder.h"
#include "ScriptFile.h"
#include "TextDiff.h"
#include "UploadAdvice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace brelvanto::test {
namespace {

namespace fs = std::filesystem;

const std::string kNoFlagRefusal =
    "You must have at least one 'validation' ticked, preferbly there email address";

// Every name under a folder, hidden ones included, with the bytes of each regular file: a
// left-behind temporary file or a changed old file shows up as a difference.
std::map<std::string, std::string> Contents(const std::string& Folder) {
    std::map<std::string, std::string> Entries;
    for (const auto& Entry : fs::recursive_directory_iterator(Folder)) {
        const std::string Name = Entry.path().lexically_relative(Folder);
        Entries[Name] = Entry.is_symlink()        ? "(link)"
                        : Entry.is_regular_file() ? ReadBytes(Entry.path())
                                                  : "(not a file)";
    }
    return Entries;
}

mode_t PermissionBits(const std::string& Path) {
    struct stat Info {};
    EXPECT_EQ(stat(Path.c_str(), &Info), 0) << Path;
    return Info.st_mode & 07777;
}

std::string Octal(mode_t Mode) {
    char Text[8];
    std::snprintf(Text, sizeof Text, "%04o", static_cast<unsigned>(Mode));
    return Text;
}

// Set in the copy of a test that runs in a mount namespace of its own.
constexpr const char* kInMountNamespace = "BRELVANTO_TEST_IN_MOUNT_NAMESPACE";

// Who the companion runs as in the tests that need no right to write: the user nobody, when
// the tests run as root, who may write whatever the permissions say.
constexpr uid_t kOrdinaryUser = 65534;

class CompanionTest : public ::testing::Test {
public:
    void TearDown() override {
        for (auto Mounted = Mounts_.rbegin(); Mounted != Mounts_.rend(); ++Mounted) {
            EXPECT_EQ(umount2(Mounted->c_str(), MNT_DETACH), 0)
                << *Mounted << ": " << std::strerror(errno);
        }
    }

    // Mounting takes privileges that the tests must not need from whoever runs them. A test
    // that mounts calls this first. Outside, it runs this same test again in a user and mount
    // namespace of its own (unshare), where that copy is root and its mounts end with it,
    // reports that copy's result and gives false: the test ends there. Inside, it gives true
    // and the test goes on.
    static bool InOwnMountNamespace() {
        if (std::getenv(kInMountNamespace) != nullptr) {
            return true;
        }
        const ::testing::TestInfo* Info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string Name = std::string(Info->test_suite_name()) + "." + Info->name();
        std::vector<std::string> Argv{"unshare"};
        if (geteuid() != 0) {
            Argv.insert(Argv.end(), {"--user", "--map-root-user"});
        }
        Argv.insert(Argv.end(), {"--mount", fs::read_symlink("/proc/self/exe").string(),
                                 "--gtest_filter=" + Name});
        TCompanionOptions Options;
        Options.Environment = {std::string(kInMountNamespace) + "=1"};
        const TCompanionRun Run = RunProgram(Argv, Options);
        EXPECT_EQ(Run.ExitCode, 0) << Run.Out << Run.Err;
        EXPECT_NE(Run.Out.find("[  PASSED  ] 1 test."), std::string::npos)
            << "the test did not pass in its own mount namespace:\n"
            << Run.Out << Run.Err;
        return false;
    }

    // A small file system of its own at Folder/Name (only in the test's own mount namespace).
    std::string MountTmpfs(const std::string& Name, const std::string& Size) {
        const std::string Dir = Folder / Name;
        fs::create_directory(Dir);
        if (mount("tmpfs", Dir.c_str(), "tmpfs", 0, ("size=" + Size).c_str()) != 0) {
            ADD_FAILURE() << "mount -t tmpfs -o size=" << Size << " tmpfs " << Dir << ": "
                          << std::strerror(errno);
        } else {
            Mounts_.push_back(Dir);
        }
        return Dir;
    }

    void RemountReadOnly(const std::string& Dir) {
        ASSERT_EQ(mount("tmpfs", Dir.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0)
            << Dir << ": " << std::strerror(errno);
    }

    // What is at Target (a device, say) shows at Path too, which must exist.
    void BindMount(const std::string& Target, const std::string& Path) {
        if (mount(Target.c_str(), Path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            ADD_FAILURE() << "mount --bind " << Target << " " << Path << ": "
                          << std::strerror(errno);
        } else {
            Mounts_.push_back(Path);
        }
    }

    // Runs the companion as an ordinary user, whom the file permissions bind. As root, the
    // scratch folder is handed to the user nobody, who runs a copy of the companion (the build
    // folder may be closed to others); otherwise it runs as we do.
    TCompanionRun RunAsOrdinaryUser(const std::vector<std::string>& Args) {
        if (geteuid() != 0) {
            return RunCompanion(Args);
        }
        const std::string Copy = Programs / "brelvanto-build";
        fs::copy_file(CompanionPath(), Copy);
        for (const std::string& Owned : {Folder.Path(), Programs.Path(), Copy}) {
            EXPECT_EQ(lchown(Owned.c_str(), kOrdinaryUser, kOrdinaryUser), 0) << Owned;
        }
        for (const auto& Entry : fs::recursive_directory_iterator(Folder.Path())) {
            EXPECT_EQ(lchown(Entry.path().c_str(), kOrdinaryUser, kOrdinaryUser), 0)
                << Entry.path();
        }
        std::vector<std::string> Argv{Copy};
        Argv.insert(Argv.end(), Args.begin(), Args.end());
        TCompanionOptions Options;
        Options.User = kOrdinaryUser;
        return RunProgram(Argv, Options);
    }

    TScratchFolder Folder;

private:
    TScratchFolder Programs;
    std::vector<std::string> Mounts_;
};

// --- Successful builds ----------------------------------------------------------------------

TEST_F(CompanionTest, WritesTheScriptWithCrLfAndPrintsTheSnippet) {
    const std::string Script = Folder / "contact.php";
    const TCompanionRun Run = RunCompanion({"--to", "owner@example.com", Script});
    EXPECT_EQ(Run.ExitCode, 0);
    const TBuildSettings Expected = SingleAddressSettings("owner@example.com");
    EXPECT_EQ(Run.Err, JoinLines(DescribeUpload(Expected, Script), "\n"));
    EXPECT_TRUE(SameText(SnippetText(Expected, "contact.php"), Run.Out));

    const std::string Bytes = ReadBytes(Script);
    EXPECT_TRUE(SameText(ScriptBytes(Expected), Bytes));
    EXPECT_EQ(Bytes.substr(0, 7), "<?php\r\n") << "no byte-order mark";
    EXPECT_EQ(Bytes.substr(Bytes.size() - 4), "?>\r\n");
    size_t LineFeeds = 0;
    for (size_t I = 0; I < Bytes.size(); ++I) {
        if (Bytes[I] == '\n') {
            ++LineFeeds;
            ASSERT_TRUE(I > 0 && Bytes[I - 1] == '\r') << "bare line feed at byte " << I;
        }
    }
    EXPECT_EQ(LineFeeds, BuildMailScript(Expected).size());
}

TEST_F(CompanionTest, ChoicesKeepTheirOrderAndTheirPairs) {
    const std::string Script = Folder / "kontakt.php";
    const TCompanionRun Run = RunCompanion({"--choice", "Sales", "sales@example.com",          //
                                            "--choice", "Support  Team", "help@example.com",   //
                                            "--choice", "R&D \"Lab\" $x", "rd.lab@example.com", //
                                            "--prefix", "[site] $", Script});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
    const TBuildSettings Expected = ChoiceSettings({{"Sales", "sales@example.com"},
                                                    {"Support  Team", "help@example.com"},
                                                    {"R&D \"Lab\" $x", "rd.lab@example.com"}},
                                                   kAllFields, "[site] $");
    EXPECT_TRUE(SameText(SnippetText(Expected, "kontakt.php"), Run.Out));
    EXPECT_TRUE(SameText(ScriptBytes(Expected), ReadBytes(Script)));
}

TEST_F(CompanionTest, AnEmptyPrefixIsTakenAsItIs) {
    const std::string Script = Folder / "contact.php";
    const TCompanionRun Run = RunCompanion({"--to", "a@example.com", "--prefix", "", Script});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
    EXPECT_TRUE(SameText(ScriptBytes(SingleAddressSettings("a@example.com", kAllFields, "")),
                         ReadBytes(Script)));
}

TEST_F(CompanionTest, ProtectionAndDeliveryOptionsReachTheScriptAndTheSnippet) {
    const std::string Script = Folder / "contact.php";
    const TCompanionRun Run =
        RunCompanion({"--to", "owner@example.com", "--trap", "--per-hour", "4", "--same-site",
                      "--from", "forms@example.com", "--keep", "../private/messages.log", Script});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
    TBuildSettings Expected = SingleAddressSettings("owner@example.com");
    Expected.BotTrap = true;
    Expected.MessagesPerHour = 4;
    Expected.SameSiteOnly = true;
    Expected.SenderAddress = "forms@example.com";
    Expected.CopyFile = "../private/messages.log";
    EXPECT_EQ(Run.Err, JoinLines(DescribeUpload(Expected, Script), "\n"));
    EXPECT_TRUE(SameText(SnippetText(Expected, "contact.php"), Run.Out));
    EXPECT_TRUE(SameText(ScriptBytes(Expected), ReadBytes(Script)));
}

TEST_F(CompanionTest, SnippetOptionWritesTheSnippetThereAndNothingToStandardOutput) {
    const TCompanionRun Run = RunCompanion(
        {"--to", "a@example.com", "--snippet", Folder / "form.html", Folder / "contact.php"});
    EXPECT_EQ(Run.ExitCode, 0);
    EXPECT_EQ(Run.Out, "");
    TTextLines Said = DescribeUpload(SingleAddressSettings("a@example.com"), Folder / "contact.php");
    Said.insert(Said.begin() + 1, "Saved the form snippet as \"" + Folder / "form.html" + "\".");
    EXPECT_EQ(Run.Err, JoinLines(Said, "\n"));
    EXPECT_TRUE(SameText(SnippetText(SingleAddressSettings("a@example.com"), "contact.php"),
                         ReadBytes(Folder / "form.html")));
}

TEST_F(CompanionTest, HelpAndVersionAnswerOnStandardOutputAndWriteNothing) {
    const TCompanionRun Help = RunCompanion({"--help"});
    EXPECT_EQ(Help.ExitCode, 0);
    EXPECT_EQ(Help.Err, "");
    for (const char* Option :
         {"--to", "--choice", "--require", "--prefix", "--snippet", "--version", "--trap",
          "--per-hour N", "--same-site", "--site URL", "--from ADDRESS", "--keep PATH", "SCRIPT"}) {
        EXPECT_NE(Help.Out.find(Option), std::string::npos) << Option;
    }
    const TCompanionRun Version = RunCompanion({"--version"});
    EXPECT_EQ(Version.ExitCode, 0);
    EXPECT_EQ(Version.Out, "brelvanto-build " BRELVANTO_VERSION "\n");
    // Even with a build described, asking for help builds nothing.
    EXPECT_EQ(RunCompanion({"--to", "a@b", Folder / "c.php", "--help"}).ExitCode, 0);
    EXPECT_TRUE(fs::is_empty(Folder.Path()));
}

// --- --require ------------------------------------------------------------------------------

TEST_F(CompanionTest, RequireNothingIsRefusedByTheSecondCheck) {
    const TCompanionRun Run =
        RunCompanion({"--to", "a@example.com", "--require", "", Folder / "contact.php"});
    EXPECT_EQ(Run.ExitCode, 1);
    EXPECT_EQ(Run.Out, "");
    EXPECT_EQ(Run.Err, kNoFlagRefusal + "\n");
    EXPECT_TRUE(fs::is_empty(Folder.Path()));
}

// A --from or --keep value that the third check refuses: exit 1 with the check's message, as
// for the other checks, and nothing written.
struct TDeliveryRefusalCase {
    const char* Option;
    std::string Value;
    std::string Message;
};

void PrintTo(const TDeliveryRefusalCase& Case, std::ostream* Os) {
    *Os << Case.Option << " \"" << Case.Value << '"';
}

class DeliveryRefusalTest : public CompanionTest,
                            public ::testing::WithParamInterface<TDeliveryRefusalCase> {};

TEST_P(DeliveryRefusalTest, ExitsOneWithTheChecksMessage) {
    const TCompanionRun Run =
        RunCompanion({"--to", "a@example.com", GetParam().Option, GetParam().Value, "--snippet",
                      Folder / "form.html", Folder / "contact.php"});
    EXPECT_EQ(Run.ExitCode, 1);
    EXPECT_EQ(Run.Out, "");
    EXPECT_EQ(Run.Err, GetParam().Message + "\n");
    EXPECT_TRUE(fs::is_empty(Folder.Path()));
}

TDeliveryRefusalCase SenderRefusal(const std::string& Value) {
    return {"--from", Value, SenderAddressMessage(Value)};
}
TDeliveryRefusalCase CopyRefusal(const std::string& Value) {
    return {"--keep", Value, CopyFileAsPageMessage(Value)};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeliveryRefusalTest,
    ::testing::Values(SenderRefusal("Site <forms@example.com>"),
                      SenderRefusal("-oQ/tmp@example.com"),
                      SenderRefusal("a@b.example c@d.example"),
                      SenderRefusal("forms@example.com,x@example.com"),
                      SenderRefusal("forms$(id)@example.com"), CopyRefusal("messages.php"),
                      CopyRefusal("messages.phtml"), CopyRefusal("messages.phar"),
                      CopyRefusal("messages.html"), CopyRefusal("messages.htm"),
                      CopyRefusal("messages.shtml"), CopyRefusal("/srv/www/Messages.PHP. ")));

// --- Command lines that cannot be used ------------------------------------------------------

struct TUsageCase {
    const char* Description;
    std::vector<std::string> Args; // "{script}" and "{snippet}" stand for paths in the folder
    std::string Says;              // part of the one line on standard error
};

void PrintTo(const TUsageCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

class UsageErrorTest : public CompanionTest, public ::testing::WithParamInterface<TUsageCase> {};

TEST_P(UsageErrorTest, PrintsOneLineWithAHintAndExitsTwo) {
    std::vector<std::string> Args = GetParam().Args;
    for (std::string& Arg : Args) {
        if (Arg == "{script}") {
            Arg = Folder / "contact.php";
        } else if (Arg == "{snippet}") {
            Arg = Folder / "form.html";
        }
    }
    const TCompanionRun Run = RunCompanion(Args);
    EXPECT_EQ(Run.ExitCode, 2);
    EXPECT_EQ(Run.Out, "");
    EXPECT_EQ(std::count(Run.Err.begin(), Run.Err.end(), '\n'), 1) << Visible(Run.Err);
    EXPECT_EQ(Run.Err.rfind("brelvanto-build: ", 0), 0u) << Run.Err;
    const std::string Hint = " (see brelvanto-build --help)\n";
    EXPECT_TRUE(Run.Err.size() > Hint.size() &&
                Run.Err.compare(Run.Err.size() - Hint.size(), Hint.size(), Hint) == 0)
        << Run.Err;
    EXPECT_NE(Run.Err.find(GetParam().Says), std::string::npos)
        << "expected it to say " << GetParam().Says << ", got: " << Run.Err;
    EXPECT_TRUE(fs::is_empty(Folder.Path())) << "nothing may be written";
}

// What each command line is refused for is in tst_command_line; these are one of each kind
// of refusal, CLI11's own and the companion's, as the program reports them.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrorTest,
    ::testing::Values(TUsageCase{"no arguments", {}, "SCRIPT is required"},
                      TUsageCase{
                          "unknown option", {"--to", "a@b", "--phone", "x", "{script}"}, "--phone"},
                      TUsageCase{"both --to and --choice",
                                 {"--to", "a@b", "--choice", "Sales", "s@b", "{script}"},
                                 "either --to or --choice"},
                      TUsageCase{"LF in SCRIPT", {"--to", "a@b", "{script}\n.php"}, "SCRIPT"},
                      TUsageCase{"usage error with --snippet writes no snippet either",
                                 {"--snippet", "{snippet}", "{script}"},
                                 "--to"}));

// --- What a save does to the file system ----------------------------------------------------

class ReplacedModeTest : public CompanionTest, public ::testing::WithParamInterface<mode_t> {};

TEST_P(ReplacedModeTest, ReplacedFileKeepsItsPermissionBitsAndNothingOfItsContent) {
    const std::string Script = Folder / "contact.php";
    WriteBytes(Script, std::string(20000, 'x'));
    ASSERT_EQ(chmod(Script.c_str(), GetParam()), 0);
    const TCompanionRun Run = RunCompanion({"--to", "a@example.com", Script});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
    EXPECT_EQ(Octal(PermissionBits(Script)), Octal(GetParam()));
    EXPECT_TRUE(SameText(ScriptBytes(SingleAddressSettings("a@example.com")), ReadBytes(Script)));
    EXPECT_EQ(Contents(Folder.Path()).size(), 1u) << "no temporary file may be left";
}

INSTANTIATE_TEST_SUITE_P(Modes, ReplacedModeTest, ::testing::Values(0600, 0640, 0664, 0755));

struct TUmaskCase {
    mode_t Umask;
    mode_t Mode;
};

void PrintTo(const TUmaskCase& Case, std::ostream* Os) {
    *Os << "umask " << Octal(Case.Umask);
}

class NewFileModeTest : public CompanionTest, public ::testing::WithParamInterface<TUmaskCase> {};

TEST_P(NewFileModeTest, NewFilesGetWhatTheUmaskLeaves) {
    TCompanionOptions Options;
    Options.Umask = GetParam().Umask;
    const TCompanionRun Run = RunCompanion(
        {"--to", "a@example.com", "--snippet", Folder / "form.html", Folder / "contact.php"},
        Options);
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
    EXPECT_EQ(Octal(PermissionBits(Folder / "contact.php")), Octal(GetParam().Mode));
    EXPECT_EQ(Octal(PermissionBits(Folder / "form.html")), Octal(GetParam().Mode));
}

INSTANTIATE_TEST_SUITE_P(Umasks, NewFileModeTest,
                         ::testing::Values(TUmaskCase{022, 0644}, TUmaskCase{027, 0640},
                                           TUmaskCase{077, 0600}, TUmaskCase{002, 0664}));

struct TLinkCase {
    const char* Description;
    std::vector<std::pair<std::string, std::string>> Links; // link, then what it points to
    bool TargetExists;
};

void PrintTo(const TLinkCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

class SymbolicLinkTest : public CompanionTest, public ::testing::WithParamInterface<TLinkCase> {
protected:
    // "{folder}" at the start stands for the scratch folder, for absolute links.
    std::string Expand(const std::string& PointsTo) const {
        return PointsTo.rfind("{folder}", 0) == 0 ? Folder.Path() + PointsTo.substr(8) : PointsTo;
    }
};

// site/contact.php is the path given; real/contact.php is where the links lead.
TEST_P(SymbolicLinkTest, LinksStayAndTheirTargetGetsTheScript) {
    fs::create_directory(Folder / "site");
    fs::create_directory(Folder / "real");
    const std::string Target = Folder / "real/contact.php";
    if (GetParam().TargetExists) {
        WriteBytes(Target, "old");
        ASSERT_EQ(chmod(Target.c_str(), 0640), 0);
    }
    for (const auto& [Link, PointsTo] : GetParam().Links) {
        ASSERT_EQ(symlink(Expand(PointsTo).c_str(), (Folder / Link).c_str()), 0) << Link;
    }

    TCompanionOptions Options;
    Options.Umask = 022;
    const TCompanionRun Run =
        RunCompanion({"--to", "a@example.com", Folder / "site/contact.php"}, Options);
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err;

    for (const auto& [Link, PointsTo] : GetParam().Links) {
        const std::string Path = Folder / Link;
        ASSERT_TRUE(fs::is_symlink(Path)) << Link << " is no longer a link";
        EXPECT_EQ(fs::read_symlink(Path).string(), Expand(PointsTo)) << Link;
    }
    EXPECT_TRUE(SameText(ScriptBytes(SingleAddressSettings("a@example.com")), ReadBytes(Target)));
    EXPECT_EQ(Octal(PermissionBits(Target)), GetParam().TargetExists ? "0640" : "0644");
    EXPECT_EQ(Contents(Folder.Path()).size(), 3u + GetParam().Links.size())
        << "no temporary file may be left";
}

INSTANTIATE_TEST_SUITE_P(
    Links, SymbolicLinkTest,
    ::testing::Values(
        TLinkCase{"absolute link", {{"site/contact.php", "{folder}/real/contact.php"}}, true},
        TLinkCase{"relative link", {{"site/contact.php", "../real/contact.php"}}, true},
        TLinkCase{"link to a link",
                  {{"site/step.php", "../real/contact.php"}, {"site/contact.php", "step.php"}},
                  true},
        TLinkCase{"dangling link", {{"site/contact.php", "../real/contact.php"}}, false}));

// Renaming a new file over a device would replace the device node itself. The device is
// /dev/null, bound over a file in the scratch folder: making a device node takes privileges
// that a user namespace does not give.
TEST_F(CompanionTest, DevicesAtThePathAreWrittenIntoNotReplaced) {
    if (!InOwnMountNamespace()) {
        return;
    }
    const std::string Null = Folder / "null";
    WriteBytes(Null, "");
    BindMount("/dev/null", Null);
    ASSERT_FALSE(HasFailure());
    const TCompanionRun Run =
        RunCompanion({"--to", "a@example.com", "--snippet", "/dev/stdout", Null});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
    struct stat Info {};
    ASSERT_EQ(lstat(Null.c_str(), &Info), 0);
    EXPECT_TRUE(S_ISCHR(Info.st_mode)) << "the device node was replaced";
    EXPECT_EQ(Info.st_rdev, makedev(1, 3));
    EXPECT_TRUE(SameText(SnippetText(SingleAddressSettings("a@example.com"), "null"), Run.Out));
    EXPECT_EQ(Contents(Folder.Path()).size(), 1u);
}

// --- Files that cannot be created -----------------------------------------------------------

struct TCannotCreateCase {
    const char* Description;
    // Prepares the scratch folder and gives the script path.
    std::string (*Prepare)(CompanionTest& Test);
    std::string Reason; // empty: whatever the system gives for creating that file directly
    // How the companion is run: as we are, in a mount namespace of the test's own (for what
    // Prepare mounts), or as an ordinary user, whom the file permissions bind.
    enum { kAsWeAre, kInOwnMountNamespace, kAsOrdinaryUser } Runs = kAsWeAre;
};

// The reason the system itself gives when that file is created directly.
std::string ReasonForCreating(const std::string& Path) {
    const int Fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (Fd >= 0) {
        close(Fd);
        unlink(Path.c_str());
        return "(could be created)";
    }
    return std::strerror(errno);
}

void PrintTo(const TCannotCreateCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

class CannotCreateTest : public CompanionTest,
                         public ::testing::WithParamInterface<TCannotCreateCase> {};

TEST_P(CannotCreateTest, NamesThePathAndTheReasonAndLeavesEverythingAsItWas) {
    if (GetParam().Runs == TCannotCreateCase::kInOwnMountNamespace && !InOwnMountNamespace()) {
        return;
    }
    const std::string Script = GetParam().Prepare(*this);
    ASSERT_FALSE(HasFailure());
    const std::string Reason =
        GetParam().Reason.empty() ? ReasonForCreating(Script) : GetParam().Reason;
    const auto Before = Contents(Folder.Path());
    const std::vector<std::string> Args{"--to", "a@example.com", Script};
    const TCompanionRun Run = GetParam().Runs == TCannotCreateCase::kAsOrdinaryUser
                                  ? RunAsOrdinaryUser(Args)
                                  : RunCompanion(Args);
    EXPECT_EQ(Run.ExitCode, 1);
    EXPECT_EQ(Run.Out, "");
    EXPECT_EQ(Run.Err, "Cannot create file \"" + Script + "\". " + Reason + "\n");
    EXPECT_EQ(Contents(Folder.Path()), Before);
}

std::string InMissingFolder(CompanionTest& Test) {
    return Test.Folder / "missing/contact.php";
}

std::string UnderARegularFile(CompanionTest& Test) {
    WriteBytes(Test.Folder / "site", "a file, not a folder");
    return Test.Folder / "site/contact.php";
}

std::string AtAFolder(CompanionTest& Test) {
    fs::create_directory(Test.Folder / "contact.php");
    return Test.Folder / "contact.php";
}

// The kernel's own file systems refuse new files, each with a reason of its own that also
// depends on how they are mounted ("No such file or directory" and "Permission denied" here,
// "Read-only file system" in many containers).
std::string InProc(CompanionTest&) {
    return "/proc/contact.php";
}
std::string InSys(CompanionTest&) {
    return "/sys/contact.php";
}

// Without the right to write the old file, it may not be replaced, though the folder would let
// a new file be renamed over it.
std::string OverAFileWithoutWritePermission(CompanionTest& Test) {
    WriteBytes(Test.Folder / "contact.php", "old script\r\n");
    fs::permissions(Test.Folder / "contact.php", fs::perms(0444));
    return Test.Folder / "contact.php";
}

std::string InAFolderWithoutWritePermission(CompanionTest& Test) {
    fs::create_directory(Test.Folder / "site");
    fs::permissions(Test.Folder / "site", fs::perms(0555));
    return Test.Folder / "site/contact.php";
}

std::string OverAFileOnAReadOnlyFileSystem(CompanionTest& Test) {
    const std::string Dir = Test.MountTmpfs("ro", "64k");
    WriteBytes(Dir + "/contact.php", "old script\r\n");
    Test.RemountReadOnly(Dir);
    return Dir + "/contact.php";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CannotCreateTest,
    ::testing::Values(
        TCannotCreateCase{"missing folder", InMissingFolder, "No such file or directory"},
        TCannotCreateCase{"path under a regular file", UnderARegularFile, "Not a directory"},
        TCannotCreateCase{"folder at the path", AtAFolder, "Is a directory"},
        TCannotCreateCase{"in /proc", InProc, ""}, TCannotCreateCase{"in /sys", InSys, ""},
        TCannotCreateCase{"old file without write permission", OverAFileWithoutWritePermission,
                          "Permission denied", TCannotCreateCase::kAsOrdinaryUser},
        TCannotCreateCase{"folder without write permission", InAFolderWithoutWritePermission,
                          "Permission denied", TCannotCreateCase::kAsOrdinaryUser},
        TCannotCreateCase{"old file on a read-only file system", OverAFileOnAReadOnlyFileSystem,
                          "Read-only file system", TCannotCreateCase::kInOwnMountNamespace}));

TEST_F(CompanionTest, SnippetFileThatCannotBeCreatedIsReportedAfterTheScript) {
    const std::string Snippet = Folder / "missing/form.html";
    const TCompanionRun Run =
        RunCompanion({"--to", "a@example.com", "--snippet", Snippet, Folder / "contact.php"});
    EXPECT_EQ(Run.ExitCode, 1);
    EXPECT_EQ(Run.Out, "");
    EXPECT_EQ(Run.Err, "Cannot create file \"" + Snippet + "\". No such file or directory\n");
    // The snippet is only given out once the script is written, so the script is there.
    EXPECT_TRUE(SameText(ScriptBytes(SingleAddressSettings("a@example.com")),
                         ReadBytes(Folder / "contact.php")));
}

// --- Writes that fail -----------------------------------------------------------------------

class FullDiskTest : public CompanionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FullDiskTest, StreamWriteErrorLeavesWhatWasThere) {
    if (!InOwnMountNamespace()) {
        return;
    }
    const std::string Dir = MountTmpfs("full", "8k");
    ASSERT_FALSE(HasFailure());
    const std::string Script = Dir + "/contact.php";
    if (GetParam()) {
        WriteBytes(Script, "old script\r\n");
    }
    std::vector<std::string> Args;
    std::vector<TRecipient> Recipients;
    for (int I = 0; I < 400; ++I) {
        const std::string N = std::to_string(I);
        Args.insert(Args.end(), {"--choice", "Person " + N, "person" + N + "@example.com"});
        Recipients.push_back({"Person " + N, "person" + N + "@example.com"});
    }
    ASSERT_GT(ScriptBytes(ChoiceSettings(Recipients)).size(), 3u * 8192)
        << "the script must not fit on the disk";
    Args.push_back(Script);
    const auto Before = Contents(Dir);

    const TCompanionRun Run = RunCompanion(Args);
    EXPECT_EQ(Run.ExitCode, 1);
    EXPECT_EQ(Run.Out, "");
    EXPECT_EQ(Run.Err, "Stream write error\n");
    EXPECT_EQ(Contents(Dir), Before) << "the old file is kept and no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(OldFile, FullDiskTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& Info) {
                             return std::string(Info.param ? "OverAnOldFile" : "NewFile");
                         });

TEST_F(CompanionTest, FailedWriteOfTheSnippetToStandardOutputIsReported) {
    TCompanionOptions Options;
    Options.StdoutFile = "/dev/full";
    const TCompanionRun Run = RunCompanion({"--to", "a@example.com", Folder / "c.php"}, Options);
    EXPECT_EQ(Run.ExitCode, 1);
    EXPECT_EQ(Run.Err, "Stream write error\n");
}


// Where mail goes, over the table the window is tested with: a refusal is the check's message
// on standard error, exit 1 and nothing written.
class ReceivingCheckCompanionTest : public ::testing::TestWithParam<TReceivingCheckCase> {};

TEST_P(ReceivingCheckCompanionTest, RefusesWithTheChecksMessageOrBuilds) {
    const TReceivingCheckCase& Case = GetParam();
    const TScratchFolder Folder;
    std::vector<std::string> Args;
    if (Case.Settings.RecipientMode == TRecipientMode::rmSingleAddress) {
        Args = {"--to", Case.Settings.SingleAddress};
    }
    for (const TRecipient& Recipient : Case.Settings.Recipients) {
        Args.insert(Args.end(), {"--choice", Recipient.Name, Recipient.Address});
    }
    const std::string Script = Folder / "contact.php";
    Args.push_back(Script);
    const TCompanionRun Run = RunCompanion(Args);
    if (Case.Refusal) {
        EXPECT_EQ(Run.ExitCode, 1);
        EXPECT_EQ(Run.Err, *Case.Refusal + "\n");
        EXPECT_EQ(Run.Out, "");
        EXPECT_TRUE(std::filesystem::is_empty(Folder.Path()));
    } else {
        EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
        EXPECT_TRUE(SameText(ScriptBytes(Case.Settings), ReadBytes(Script)));
    }
}

INSTANTIATE_TEST_SUITE_P(Shared, ReceivingCheckCompanionTest,
                         ::testing::ValuesIn(ReceivingCheckCases()));


// --snippet naming the script's own file, however it is spelled: refused before anything is
// written, so the script that was there stays as it was.
struct TSameFileCase {
    const char* Description;
    const char* Script;  // below the scratch folder
    const char* Snippet; // below the scratch folder
    bool ScriptExists;
};

void PrintTo(const TSameFileCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

class SnippetOverScriptTest : public ::testing::TestWithParam<TSameFileCase> {};

TEST_P(SnippetOverScriptTest, IsRefusedBeforeAnythingIsWritten) {
    const TSameFileCase& Case = GetParam();
    const TScratchFolder Folder;
    fs::create_directory(Folder / "site");
    fs::create_symlink("site/contact.php", Folder / "link.php");
    fs::create_symlink(Folder / "site", Folder / "folder-link");
    if (Case.ScriptExists) {
        WriteBytes(Folder / "site/contact.php", "<?php // the old script\n");
        fs::create_hard_link(Folder / "site/contact.php", Folder / "hard.php");
    }
    const std::map<std::string, std::string> Before = Contents(Folder.Path());
    const std::string Script = Folder / Case.Script;
    const std::string Snippet = Folder / Case.Snippet;
    const TCompanionRun Run = RunCompanion({"--to", "a@example.com", "--snippet", Snippet, Script});
    EXPECT_EQ(Run.ExitCode, 1);
    EXPECT_EQ(Run.Err, "brelvanto-build: --snippet \"" + Snippet +
                           "\" names the same file as SCRIPT \"" + Script +
                           "\"; the snippet would overwrite the script\n");
    EXPECT_EQ(Run.Out, "");
    EXPECT_EQ(Contents(Folder.Path()), Before);
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, SnippetOverScriptTest,
    ::testing::Values(
        TSameFileCase{"the same name, new", "site/contact.php", "site/contact.php", false},
        TSameFileCase{"the same name, existing", "site/contact.php", "site/contact.php", true},
        TSameFileCase{"through ./", "site/contact.php", "site/./contact.php", true},
        TSameFileCase{"through ../, new", "site/contact.php", "site/../site/contact.php", false},
        TSameFileCase{"through a symbolic link, existing", "site/contact.php", "link.php", true},
        TSameFileCase{"through a link whose target is new", "link.php", "site/contact.php", false},
        TSameFileCase{"through a linked folder, new", "folder-link/contact.php",
                      "site/contact.php", false},
        TSameFileCase{"a hard link", "hard.php", "site/contact.php", true}));

TEST_F(CompanionTest, SnippetBesideTheScriptUnderALikeNameIsWritten) {
    fs::create_symlink("elsewhere.php", Folder / "link.php");
    const TCompanionRun Run = RunCompanion({"--to", "a@example.com", "--snippet",
                                            Folder / "contact.php.html", Folder / "link.php"});
    EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
    EXPECT_TRUE(fs::exists(Folder / "elsewhere.php"));
    EXPECT_TRUE(fs::exists(Folder / "contact.php.html"));
}

} // namespace
} // namespace brelvanto::test
