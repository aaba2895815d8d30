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
};

// Runs brelvanto-build with these arguments and waits for it to end.
TCompanionRun RunCompanion(const std::vector<std::string>& Args,
                           const TCompanionOptions& Options = {});

// What the companion gives for these settings: the bytes of the script file, and the snippet
// as it prints it for a script named FileName.
std::string ScriptBytes(const TBuildSettings& Settings);
std::string SnippetText(const TBuildSettings& Settings, const std::string& FileName);

} // namespace brelvanto::test
