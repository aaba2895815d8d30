#pragma once

#include "BuildSettings.h"

#include <string_view>

namespace brelvanto {

// The lines as one text, each followed by LineEnd, the last one included.
std::string JoinLines(const TTextLines& Lines, std::string_view LineEnd);

} // namespace brelvanto
