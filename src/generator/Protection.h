#pragma once

#include "TextLines.h"

// The script's and the snippet's parts of the protections against bots and floods. Each one
// adds nothing when its setting is off, so a build with every protection off is unchanged.
namespace brelvanto {

struct TBuildSettings;

// The name of the snippet's hidden trap field. Browsers and password managers leave a field of
// this name alone; a bot that fills every field fills it too.
inline constexpr const char* kTrapFieldName = "extra_notes";

// The snippet's trap field, for the line after the form line; nothing when BotTrap is off.
void AppendTrapField(TTextLines& L, const TBuildSettings& S);

// The PHP functions the checks below call: other_site() and over_hourly_limit(), with theirs.
void AppendProtectionFunctions(TTextLines& L, const TBuildSettings& S);

// Before the posted fields are read: the trap sets $trapped, which only the send looks at, and
// a post from another site gets the 403 page and ends there.
void AppendTrapCheck(TTextLines& L, const TBuildSettings& S);
void AppendSameSiteCheck(TTextLines& L, const TBuildSettings& S);

// First in the sending branch: a visitor over the hourly limit gets the 429 page and the script
// ends there. Nothing when MessagesPerHour is 0.
void AppendFloodLimit(TTextLines& L, const TBuildSettings& S);

} // namespace brelvanto
