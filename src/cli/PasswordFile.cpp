/*
 * Fetches the password from a file or from standard input, one byte per read call. A single loop
 * gathers the line and records in Error how it ended. The descriptor is closed before that outcome
 * becomes a TUsageError or the returned line, so a throw leaks nothing.
 */
#include "PasswordFile.h"

#include "CommandLine.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace brelvanto {

std::string ReadPasswordFile(const std::string& Path) {
    const bool Stdin = Path == "-";
    const std::string Named = Stdin ? std::string("standard input") : "\"" + Path + "\"";
    const int Fd = Stdin ? STDIN_FILENO : open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) {
        throw TUsageError("--smtp-password-file: cannot read " + Named + ": " +
                          std::strerror(errno));
    }
    // Read a byte at a time up to the first line end: standard input may hold more after it,
    // and nothing beyond the password is taken from it.
    std::string Line;
    // 0 after a line was read, a positive errno after a failed read, -1 for a line given up as too
    // long.
    int Error = 0;
    for (;;) {
        char Byte;
        const ssize_t Got = read(Fd, &Byte, 1);
        if (Got < 0 && errno == EINTR) {
            continue;
        }
        if (Got < 0) {
            Error = errno;
            break;
        }
        if (Got == 0 || Byte == '\n') {
            break;
        }
        // One byte over the limit is let in, since it may be the CR of a CR LF: 1024 characters
        // and a CR make 1025 and pass once the CR is dropped.
        if (Line.size() == kPasswordLineLimit + 1) {
            Error = -1;
            break;
        }
        Line += Byte;
    }
    if (!Stdin) {
        close(Fd);
    }
    if (Error == 0 && !Line.empty() && Line.back() == '\r') {
        Line.pop_back();
    }
    if (Error > 0) {
        throw TUsageError("--smtp-password-file: cannot read " + Named + ": " +
                          std::strerror(Error));
    }
    if (Error < 0 || Line.size() > kPasswordLineLimit) {
        throw TUsageError("--smtp-password-file: the first line of " + Named +
                          " is longer than " + std::to_string(kPasswordLineLimit) +
                          " characters, so it is not a password");
    }
    return Line;
}

} // namespace brelvanto
