#pragma once

#include <stdexcept>
#include <string>

namespace brelvanto {

// A file that could not be written; what() is the exact text the operator sees.
class TFileError : public std::runtime_error {
public:
    explicit TFileError(const std::string& Message) : std::runtime_error(Message) {}
};

inline constexpr const char* kStreamWriteError = "Stream write error";

} // namespace brelvanto
