#include "SiteAddress.h"

#include <cstddef>

namespace brelvanto {

namespace {

char LowerAscii(char C) {
    return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
}

bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}

bool IsHexDigit(char C) {
    return IsDigit(C) || (C >= 'a' && C <= 'f');
}

// Labels of letters, digits and hyphens, none empty, none starting or ending with a hyphen:
// a domain name, or the four numbers of an IPv4 address, which are labels of digits.
bool IsHostName(const std::string& Host) {
    if (Host.empty() || Host.size() > 253) {
        return false;
    }
    std::size_t Start = 0;
    for (std::size_t I = 0; I <= Host.size(); ++I) {
        if (I < Host.size() && Host[I] != '.') {
            const char C = Host[I];
            if (!IsDigit(C) && !(C >= 'a' && C <= 'z') && C != '-') {
                return false;
            }
            continue;
        }
        const std::size_t Length = I - Start;
        if (Length == 0 || Length > 63 || Host[Start] == '-' || Host[I - 1] == '-') {
            return false;
        }
        Start = I + 1;
    }
    return true;
}

// What stands between the brackets of an IPv6 host: hex digits and colons, with dots for an
// embedded IPv4 address. PHP reads the browser's Origin with the same rule, so a spelling the
// browser never sends simply never matches; the brackets are what matter here.
bool IsBracketedAddress(const std::string& Host) {
    if (Host.size() < 4 || Host.front() != '[' || Host.back() != ']') {
        return false;
    }
    for (std::size_t I = 1; I + 1 < Host.size(); ++I) {
        if (!IsHexDigit(Host[I]) && Host[I] != ':' && Host[I] != '.') {
            return false;
        }
    }
    return Host.find(':') != std::string::npos;
}

} // namespace

std::optional<std::string> SiteOrigin(const std::string& Address) {
    std::string Text;
    Text.reserve(Address.size());
    for (const char C : Address) {
        Text += LowerAscii(C);
    }
    std::string Scheme;
    std::string DefaultPort;
    if (Text.rfind("https://", 0) == 0) {
        Scheme = "https";
        DefaultPort = "443";
    } else if (Text.rfind("http://", 0) == 0) {
        Scheme = "http";
        DefaultPort = "80";
    } else {
        return std::nullopt;
    }
    std::string Authority = Text.substr(Scheme.size() + 3);
    if (!Authority.empty() && Authority.back() == '/') {
        Authority.pop_back();
    }
    // The port comes after the last colon, unless that colon is inside an IPv6 address.
    std::string Host = Authority;
    std::string Port;
    const std::size_t Colon = Authority.rfind(':');
    if (Colon != std::string::npos && Authority.find(']', Colon) == std::string::npos) {
        Host = Authority.substr(0, Colon);
        Port = Authority.substr(Colon + 1);
        if (Port.empty() || Port.size() > 5 || Port.front() == '0') {
            return std::nullopt;
        }
        for (const char C : Port) {
            if (!IsDigit(C)) {
                return std::nullopt;
            }
        }
        if (std::stoi(Port) > 65535) {
            return std::nullopt;
        }
    }
    if (!IsHostName(Host) && !IsBracketedAddress(Host)) {
        return std::nullopt;
    }
    std::string Origin = Scheme + "://" + Host;
    if (!Port.empty() && Port != DefaultPort) {
        Origin += ":" + Port;
    }
    return Origin;
}

} // namespace brelvanto
