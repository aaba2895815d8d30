#pragma once

#include <string>

namespace brelvanto {

// One message as a mail client shows it: the headers decoded (encoded-words undone, names
// and addresses as typed), the body as text whatever its transfer encoding, all in UTF-8,
// and the message as it came.
struct TCaughtMail {
    std::string From;
    std::string To;
    std::string ReplyTo;
    std::string Subject;
    std::string Date; // RFC 5322 form, as the message gives it; empty when it has none
    std::string Body; // lines ended with "\n"
    std::string Raw;
};

// Decodes a message with GMime. A message GMime cannot parse at all still gives its raw text.
TCaughtMail ReadCaughtMail(const std::string& Raw);

} // namespace brelvanto
