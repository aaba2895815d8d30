#include "Escaping.h"

namespace brelvanto {

std::string PhpDoubleQuoted(const std::string& Value) {
    std::string Out;
    Out.reserve(Value.size() + 8);
    for (char C : Value) {
        if (C == '\\' || C == '"' || C == '$') {
            Out += '\\';
        }
        Out += C;
    }
    return Out;
}

std::string HtmlEscaped(const std::string& Value) {
    std::string Out;
    Out.reserve(Value.size() + 16);
    for (char C : Value) {
        switch (C) {
        case '&': Out += "&amp;"; break;
        case '<': Out += "&lt;"; break;
        case '>': Out += "&gt;"; break;
        case '"': Out += "&quot;"; break;
        default: Out += C; break;
        }
    }
    return Out;
}

namespace {
bool IsHtmlWhitespace(char C) {
    return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\f';
}
} // namespace

std::string PostedOptionText(const std::string& Name) {
    std::string Out;
    Out.reserve(Name.size());
    bool PendingBlank = false;
    for (char C : Name) {
        if (IsHtmlWhitespace(C)) {
            PendingBlank = !Out.empty();
            continue;
        }
        if (PendingBlank) {
            Out += ' ';
            PendingBlank = false;
        }
        Out += C;
    }
    return Out;
}

std::string FormActionAttribute(const std::string& FileName) {
    std::string Url;
    Url.reserve(FileName.size());
    for (char C : FileName) {
        switch (C) {
        case '%': Url += "%25"; break;
        case '#': Url += "%23"; break;
        case '?': Url += "%3F"; break;
        default: Url += C; break;
        }
    }
    return HtmlEscaped(Url);
}

} // namespace brelvanto
