#pragma once

#include "BuildSettings.h"

#include <string>
#include <string_view>
#include <vector>

namespace brelvanto {

// A list of recipients kept in a file, for sites whose staff list is too long to type:
// one recipient per line, the name, one tab, the address, UTF-8. Blank lines and lines that
// start with "#" are skipped; a line may end in CR LF.

// The most a recipients file may hold. 5,000 recipients take some 200 KiB; more than this is
// not a list of recipients but a wrong file or an endless input, refused before it fills memory.
inline constexpr size_t kRecipientsFileLimit = size_t{16} << 20;

// Reads the recipients of the file at Path ("-": standard input). Throws TUsageError naming
// the file and the line of the first line that is not a recipient, the system's reason when
// the file cannot be read, or the limit when the file is larger.
std::vector<TRecipient> ReadRecipientsFile(const std::string& Path);

// The recipients in Text, the contents of the file shown as Shown in messages.
std::vector<TRecipient> ParseRecipients(std::string_view Text, const std::string& Shown);

} // namespace brelvanto
