#pragma once

#include "TextLines.h"

// How the script delivers a message: the sender it names, the copy it keeps, and the send.
namespace brelvanto {

struct TBuildSettings;

// The PHP functions delivery calls: keep_copy() when a copy file is set.
void AppendDeliveryFunctions(TTextLines& L, const TBuildSettings& S);

// From the mail's headers being complete to the send's result: the sender's From, the copy,
// the send with its log line, and the copy's result line.
void AppendSend(TTextLines& L, const TBuildSettings& S);

} // namespace brelvanto
