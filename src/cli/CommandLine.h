#pragma once

#include "BuildSettings.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace brelvanto {

// What brelvanto-build was asked to do.
struct TCommandLine {
    TBuildSettings Settings;
    std::string ScriptPath;
    std::optional<std::string> SnippetPath;
    // --try: build into a trial folder and serve the form on this computer until stopped;
    // ScriptPath then gives only the script's file name.
    bool Try = false;
    std::optional<std::string> FormPath; // the form file the settings started from
    bool Quiet = false;                  // nothing on standard error after a good build
};

// A command line that cannot be carried out; what() says what is wrong in one line.
class TUsageError : public std::runtime_error {
public:
    explicit TUsageError(const std::string& Message) : std::runtime_error(Message) {}
};

// Parses the arguments. Returns nothing when --help or --version was given and has been
// answered on Out; throws TUsageError for anything it cannot use, a form file (--form) that
// cannot be read included.
std::optional<TCommandLine> ParseCommandLine(int Argc, const char* const* Argv, std::ostream& Out);

} // namespace brelvanto
