#pragma once

#include "BuildSettings.h"

#include <string>
#include <string_view>
#include <vector>

namespace brelvanto {

// A list of recipients kept in a file, for sites whose staff list is too long to type:
// one recipient per line, the name, one tab, the address, UTF-8. Blank lines and lines that
// start with "#" are skipped; a line may end in CR LF.

// Reads the recipients of the file at Path ("-": standard input). Throws TUsageError naming
// the file and the line of the first line that is not a recipient, or the system's reason
// when the file cannot be read.
std::vector<TRecipient> ReadRecipientsFile(const std::string& Path);

// The recipients in Text, the contents of the file shown as Shown in messages.
std::vector<TRecipient> ParseRecipients(std::string_view Text, const std::string& Shown);

} // namespace brelvanto
