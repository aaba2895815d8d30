#pragma once

#include "BuildSettings.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace brelvanto::test {

struct TCompanionRun {
    int ExitCode = -1; // 128 + the signal's number when the process was killed
    std::string Out;
    std::string Err;
};

struct TCompanionOptions {
    std::optional<mode_t> Umask;           // the child's umask, when it must differ from ours
    std::optional<std::string> StdoutFile; // standard output goes to this file, not to Out
    std::optional<std::string> StdinFile;  // standard input comes from this file
    // The child runs as this user, with the group of the same number and no others (only
    // root may ask for that).
    std::optional<uid_t> User;
    std::vector<std::string> Environment; // NAME=VALUE, set in the child
};

// The companion the tests run: $BRELVANTO_COMPANION, or the one this build made.
std::string CompanionPath();

// Runs brelvanto-build with these arguments and waits for it to end.
TCompanionRun RunCompanion(const std::vector<std::string>& Args,
                           const TCompanionOptions& Options = {});

// Runs Argv[0] (looked up on PATH when it holds no "/") with the arguments that follow.
TCompanionRun RunProgram(std::vector<std::string> Argv, const TCompanionOptions& Options = {});

// What the companion gives for these settings: the bytes of the script file, and the snippet
// as it prints it for a script named FileName.
std::string ScriptBytes(const TBuildSettings& Settings);
std::string SnippetText(const TBuildSettings& Settings, const std::string& FileName);

} // namespace brelvanto::test
