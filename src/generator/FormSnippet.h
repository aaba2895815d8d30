#pragma once

#include "BuildSettings.h"

namespace brelvanto {

// The file-name part of a chosen script path: the text after the last "/", "\" or ":", or
// the whole path when it holds none of them.
std::string ScriptFileName(const std::string& ScriptPath);

// The HTML form that posts to the script named FileName, one entry per line.
TTextLines BuildFormSnippet(const TBuildSettings& Settings, const std::string& FileName);

} // namespace brelvanto
