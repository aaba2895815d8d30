#pragma once

#include "BuildSettings.h"

namespace brelvanto {

// The script's error page, in two halves around the lines that say what went wrong: the
// missing fields' page and the protections' refusals look alike to the visitor.

// From <html> to the paragraph that holds the reasons.
void AppendErrorPageTop(TTextLines& L);

// From the line that says no mail was sent to </html>.
void AppendErrorPageBottom(TTextLines& L);

} // namespace brelvanto
