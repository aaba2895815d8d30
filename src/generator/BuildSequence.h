#pragma once

#include "BuildSettings.h"

namespace brelvanto {

class TBuildHost;

// One whole build, as the Build button runs it. A TFileError from saving the script passes
// out to the caller, after the new snippet has been shown.
void RunBuild(const TBuildSettings& Settings, TBuildHost& Host);

} // namespace brelvanto
