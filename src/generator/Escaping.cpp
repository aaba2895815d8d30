/*
 * Turns operator values into PHP string contents, HTML text, form action URLs and the text a
 * browser posts for an option. The two Append functions do the escaping at the end of the caller's
 * string, and the returning functions wrap them with a buffer reserved a little larger than the
 * value. FormActionAttribute encodes for the URL first and for HTML second, because a browser
 * undoes the two layers in the opposite order.
 */
#include "Escaping.h"

#include <cstring>

namespace brelvanto {

// Both escapers copy the runs between special characters whole, found with strcspn: most
// values hold none. strcspn also stops at a NUL byte, which is copied as it is.
void AppendPhpDoubleQuoted(std::string& Out, const std::string& Value) {
    const char* Run = Value.c_str();
    const char* const End = Run + Value.size();
    for (;;) {
        const char* Stop = Run + std::strcspn(Run, "\\\"$");
        Out.append(Run, Stop);
        // Only the terminator that c_str() adds lies at End, so a NUL inside the value does not
        // end the loop.
        if (Stop == End) {
            return;
        }
        if (*Stop != '\0') {
            Out += '\\';
        }
        Out += *Stop;
        Run = Stop + 1;
    }
}

std::string PhpDoubleQuoted(const std::string& Value) {
    std::string Out;
    Out.reserve(Value.size() + 8);
    AppendPhpDoubleQuoted(Out, Value);
    return Out;
}

void AppendHtmlEscaped(std::string& Out, const std::string& Value) {
    const char* Run = Value.c_str();
    const char* const End = Run + Value.size();
    for (;;) {
        const char* Stop = Run + std::strcspn(Run, "&<>\"");
        Out.append(Run, Stop);
        if (Stop == End) {
            return;
        }
        switch (*Stop) {
        case '&':
            Out += "&amp;";
            break;
        case '<':
            Out += "&lt;";
            break;
        case '>':
            Out += "&gt;";
            break;
        case '"':
            Out += "&quot;";
            break;
        default:
            Out += *Stop;
            break;
        }
        Run = Stop + 1;
    }
}

std::string HtmlEscaped(const std::string& Value) {
    std::string Out;
    Out.reserve(Value.size() + 16);
    AppendHtmlEscaped(Out, Value);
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
    size_t I = 0;
    while (I < Name.size()) {
        while (I < Name.size() && IsHtmlWhitespace(Name[I])) {
            ++I;
        }
        const size_t Word = I;
        while (I < Name.size() && !IsHtmlWhitespace(Name[I])) {
            ++I;
        }
        if (I > Word) {
            if (!Out.empty()) {
                Out += ' ';
            }
            Out.append(Name, Word, I - Word);
        }
    }
    return Out;
}

std::string FormActionAttribute(const std::string& FileName) {
    std::string Url;
    Url.reserve(FileName.size());
    for (char C : FileName) {
        switch (C) {
        // A name that already holds "%23" becomes "%2523", which the browser decodes back to the
        // same name.
        case '%':
            Url += "%25";
            break;
        case '#':
            Url += "%23";
            break;
        case '?':
            Url += "%3F";
            break;
        default:
            Url += C;
            break;
        }
    }
    return HtmlEscaped(Url);
}

} // namespace brelvanto
