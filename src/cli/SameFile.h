#pragma once

#include <string>

namespace brelvanto {

// Whether two paths name one file: the same file when both exist (a hard link, a symbolic
// link, "./" or ".." included), otherwise the same place once links, "." and ".." are
// resolved, a link whose target does not exist yet counting as that target.
bool NameTheSameFile(const std::string& First, const std::string& Second);

} // namespace brelvanto
