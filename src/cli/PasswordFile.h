#pragma once

#include <string>

namespace brelvanto {

// The longest password the companion reads; a longer first line is a wrong file.
inline constexpr size_t kPasswordLineLimit = 1024;

// The first line of the file at Path ("-": standard input), without its line end (LF or
// CR LF): a password given as a file, since command-line arguments are visible to every local
// user. Throws TUsageError naming the file when it cannot be read or its first line is longer
// than kPasswordLineLimit; the message never holds what was read.
std::string ReadPasswordFile(const std::string& Path);

} // namespace brelvanto
