#pragma once

#include "BuildSettings.h"

namespace brelvanto {

// The PHP mail handler for settings that passed CheckBuildSettings, one entry per line.
// The lines hold no line ends; SaveScriptFile adds CR LF after each.
TTextLines BuildMailScript(const TBuildSettings& Settings);

} // namespace brelvanto
