#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brelvanto {

// Text is UTF-8, byte for byte; a list of lines carries no line ends of its own. Both outputs,
// the script and the snippet, are such lists until they are written or shown.
using TTextLines = std::vector<std::string>;

// The lines as one text, each followed by LineEnd, the last one included.
std::string JoinLines(const TTextLines& Lines, std::string_view LineEnd);

} // namespace brelvanto
