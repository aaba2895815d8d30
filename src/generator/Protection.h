#pragma once

#include "BuildSettings.h"

// The script's and the snippet's parts of the protections against bots and floods. Each one
// adds nothing when its setting is off, so a build with every protection off is unchanged.
namespace brelvanto {

// The name of the snippet's hidden trap field. Browsers and password managers leave a field of
// this name alone; a bot that fills every field fills it too.
inline constexpr const char* kTrapFieldName = "extra_notes";

// The snippet's trap field, for the line after the form line; nothing when BotTrap is off.
void AppendTrapField(TTextLines& L, const TBuildSettings& S);

// The first checks of the script, before the posted fields are read: the trap sets $trapped,
// and a post from another site gets the 403 page and ends there.
void AppendEarlyChecks(TTextLines& L, const TBuildSettings& S);

// What opens the sending branch: the condition of the required fields as given, or, with the
// trap on, a trapped post let through to the confirmation page whatever it holds.
std::string SendingCondition(const TBuildSettings& S, const std::string& Pieces);

// The flood limit, first in the sending branch: a visitor over the hourly limit gets the 429
// page and the script ends there. Nothing when MessagesPerHour is 0.
void AppendFloodLimit(TTextLines& L, const TBuildSettings& S);

// The call that sends: with the trap on, a trapped post sends nothing and counts as sent.
std::string SendCall(const TBuildSettings& S, const std::string& MailCall);

} // namespace brelvanto
