#pragma once

#include "CommandLine.h"

#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace brelvanto::test {

// Parses Args as they follow the program's name; an answer to --help or --version goes to Out.
inline std::optional<TCommandLine> Parse(const std::vector<std::string>& Args, std::ostream& Out) {
    std::vector<const char*> Argv{"brelvanto-build"};
    for (const std::string& Arg : Args) {
        Argv.push_back(Arg.c_str());
    }
    Argv.push_back(nullptr);
    return ParseCommandLine(static_cast<int>(Argv.size() - 1), Argv.data(), Out);
}

inline std::optional<TCommandLine> Parse(const std::vector<std::string>& Args) {
    std::ostringstream Out;
    return Parse(Args, Out);
}

} // namespace brelvanto::test
