#include "MailCatcher.h"

#include "FileError.h"
#include "WholeFile.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <ostream>

namespace brelvanto {

int CatchMail(const std::string& Folder, std::istream& In, std::ostream& Err) {
    const std::string Message{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    if (In.bad()) {
        Err << "brelvanto: the mail could not be read from standard input\n";
        return 1;
    }
    // Nanoseconds since the epoch, zero-padded so that the names sort as the times do, and the
    // process number for two messages in the same nanosecond.
    const auto Now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    char Name[64];
    std::snprintf(Name, sizeof Name, "%020lld-%d", static_cast<long long>(Now),
                  static_cast<int>(getpid()));
    try {
        // Written whole and renamed into place, so a reader never finds half a message.
        WriteWholeFile(Folder + "/" + Name + kCaughtMailSuffix, Message);
    } catch (const TFileError& Error) {
        Err << "brelvanto: the mail could not be stored: " << Error.what() << '\n';
        return 1;
    }
    return 0;
}

} // namespace brelvanto
