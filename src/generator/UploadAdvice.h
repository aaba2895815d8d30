#pragma once

#include "BuildSettings.h"
#include "TextLines.h"

#include <string>

namespace brelvanto {

// What an owner who has never put PHP on a server needs to know once a build is saved: what
// was saved where, and what goes where on the web server. One sentence a line, for the window
// and the companion alike.
TTextLines DescribeUpload(const TBuildSettings& Settings, const std::string& ScriptPath);

} // namespace brelvanto
