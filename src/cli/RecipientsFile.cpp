#include "RecipientsFile.h"

#include "CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace brelvanto {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(std::string_view Line) {
    return Line.find_first_not_of(" \t") == std::string_view::npos;
}

[[noreturn]] void RefuseLine(const std::string& Shown, size_t Number, const std::string& What) {
    throw TUsageError(Shown + ":" + std::to_string(Number) + ": " + What);
}

// What Fd gives until its end, or until one byte more than kRecipientsFileLimit has come, so
// that an endless input such as /dev/zero ends too; false with errno set when a read fails.
bool ReadAll(int Fd, std::string& Text) {
    char Buffer[65536];
    for (;;) {
        const ssize_t Got = read(Fd, Buffer, sizeof Buffer);
        if (Got > 0) {
            Text.append(Buffer, static_cast<size_t>(Got));
            if (Text.size() > kRecipientsFileLimit) {
                return true;
            }
        } else if (Got == 0) {
            return true;
        } else if (errno != EINTR) {
            return false;
        }
    }
}

} // namespace

std::vector<TRecipient> ParseRecipients(std::string_view Text, const std::string& Shown) {
    // Editors on some systems start a UTF-8 file with a byte-order mark; it is no part of the
    // first name.
    if (Text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        Text.remove_prefix(kByteOrderMark.size());
    }
    std::vector<TRecipient> Recipients;
    Recipients.reserve(static_cast<size_t>(std::count(Text.begin(), Text.end(), '\n')) + 1);
    size_t Number = 0;
    while (!Text.empty()) {
        ++Number;
        const size_t End = Text.find('\n');
        std::string_view Line = Text.substr(0, End);
        Text.remove_prefix(End == std::string_view::npos ? Text.size() : End + 1);
        if (!Line.empty() && Line.back() == '\r') {
            Line.remove_suffix(1);
        }
        if (IsBlank(Line) || Line.front() == '#') {
            continue;
        }
        if (Line.find('\0') != std::string_view::npos) {
            RefuseLine(Shown, Number, "holds a NUL byte");
        }
        // The line's own end is gone, so a line break still in it is a carriage return.
        if (HoldsLineBreak(Line)) {
            RefuseLine(Shown, Number, "holds a carriage return");
        }
        const size_t Tab = Line.find('\t');
        if (Tab == std::string_view::npos) {
            RefuseLine(Shown, Number, "no tab between the name and the address");
        }
        if (Line.find('\t', Tab + 1) != std::string_view::npos) {
            RefuseLine(Shown, Number, "more than one tab (give the name, one tab, the address)");
        }
        if (Tab == 0) {
            RefuseLine(Shown, Number, "empty name");
        }
        if (Tab + 1 == Line.size()) {
            RefuseLine(Shown, Number, "empty address");
        }
        Recipients.push_back({std::string(Line.substr(0, Tab)), std::string(Line.substr(Tab + 1))});
    }
    return Recipients;
}

std::vector<TRecipient> ReadRecipientsFile(const std::string& Path) {
    const bool Stdin = Path == "-";
    const std::string Shown = Stdin ? "(standard input)" : Path;
    const int Fd = Stdin ? STDIN_FILENO : open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string Text;
    const bool Read = Fd >= 0 && ReadAll(Fd, Text);
    const int Error = errno;
    if (Fd >= 0 && !Stdin) {
        close(Fd);
    }
    const std::string Named = Stdin ? Shown : "\"" + Path + "\"";
    if (!Read) {
        throw TUsageError("--recipients: cannot read " + Named + ": " + std::strerror(Error));
    }
    if (Text.size() > kRecipientsFileLimit) {
        throw TUsageError("--recipients: " + Named + " is larger than " +
                          std::to_string(kRecipientsFileLimit >> 20) +
                          " MiB, far more than a list of recipients");
    }
    return ParseRecipients(Text, Shown);
}

} // namespace brelvanto
