#pragma once

#include <istream>
#include <string>

namespace brelvanto {

// The sendmail a tried form hands its mail to: `PROGRAM --catch-mail FOLDER [sendmail's own
// arguments]`. The message on standard input is stored whole as one file in FOLDER, named so
// that the names sort in the order the messages came; a half-written message never shows
// under such a name. Returns the exit code: 0 once the message is stored, 1 (with the reason
// on Err) when it cannot be.
inline constexpr const char* kCatchMailOption = "--catch-mail";
int CatchMail(const std::string& Folder, std::istream& In, std::ostream& Err);

// The suffix of a stored message's file name.
inline constexpr const char* kCaughtMailSuffix = ".eml";

} // namespace brelvanto
