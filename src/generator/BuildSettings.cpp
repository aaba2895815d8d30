#include "BuildSettings.h"

#include "Escaping.h"
#include "SiteAddress.h"
#include "Utf8.h"

#include <array>
#include <cstddef>
#include <unordered_map>

namespace brelvanto {

namespace {

bool IsAsciiLetterOrDigit(char C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9');
}

// Dot-separated runs of allowed characters: no empty run, so no leading, trailing or double dot.
template <typename TAllowed> bool IsDottedRuns(const std::string& Text, TAllowed Allowed) {
    if (Text.empty()) {
        return false;
    }
    std::size_t RunStart = 0;
    for (std::size_t I = 0; I <= Text.size(); ++I) {
        if (I == Text.size() || Text[I] == '.') {
            if (I == RunStart || !Allowed(Text.substr(RunStart, I - RunStart))) {
                return false;
            }
            RunStart = I + 1;
        } else if (!IsAsciiLetterOrDigit(Text[I]) && Text[I] != '-' && Text[I] != '_' &&
                   Text[I] != '+' && Text[I] != '=') {
            return false;
        }
    }
    return true;
}

// Deliberately narrower than RFC 5322: the address goes into a From: header and onto the
// sendmail command line as -f, so quoting, comments, blanks, shell characters, a leading '-'
// (an option to sendmail) and address literals are all refused.
bool IsPlainAddress(const std::string& Address) {
    const std::size_t At = Address.find('@');
    if (At == std::string::npos || Address.find('@', At + 1) != std::string::npos ||
        Address.size() > 254) {
        return false;
    }
    const std::string Local = Address.substr(0, At);
    const std::string Domain = Address.substr(At + 1);
    if (Local.empty() || Local.size() > 64 || Local.front() == '-') {
        return false;
    }
    const bool LocalOk = IsDottedRuns(Local, [](const std::string&) { return true; });
    const bool DomainOk = IsDottedRuns(Domain, [](const std::string& Label) {
        if (Label.size() > 63 || Label.front() == '-' || Label.back() == '-') {
            return false;
        }
        for (char C : Label) {
            if (!IsAsciiLetterOrDigit(C) && C != '-') {
                return false;
            }
        }
        return true;
    });
    return LocalOk && DomainOk;
}

char LowerAscii(char C) {
    return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
}

bool HasControlCharacter(const std::string& Text) {
    for (char C : Text) {
        const auto Byte = static_cast<unsigned char>(C);
        if (Byte < 0x20 || Byte == 0x7f) {
            return true;
        }
    }
    return false;
}

// Windows file systems drop trailing dots and blanks, so "copy.php. " is copy.php there; a
// name is judged by what is left once they are gone.
bool EndsLikeAWebPage(const std::string& Path) {
    std::size_t End = Path.size();
    while (End > 0 && (Path[End - 1] == '.' || Path[End - 1] == ' ')) {
        --End;
    }
    std::string Name;
    Name.reserve(End);
    for (std::size_t I = 0; I < End; ++I) {
        Name += LowerAscii(Path[I]);
    }
    static const std::array<std::string, 6> kPageEndings{".php",  ".phtml", ".phar",
                                                         ".html", ".htm",   ".shtml"};
    for (const std::string& Ending : kPageEndings) {
        if (Name.size() >= Ending.size() &&
            Name.compare(Name.size() - Ending.size(), Ending.size(), Ending) == 0) {
            return true;
        }
    }
    return false;
}

const char* const kPlainAddressRule =
    "(letters, digits and . _ + - = before the @, a domain name after it, no blanks, quotes or "
    "brackets)";

// A name as a message can show it: each control character and each byte that is not part of
// UTF-8 text shows as U+FFFD, so the message box shows where the fault is.
std::string ShownName(const std::string& Name) {
    std::string Shown;
    Shown.reserve(Name.size());
    std::size_t At = 0;
    while (At < Name.size()) {
        const std::size_t Length = Utf8SequenceLength(Name, At);
        const std::string_view Character(Name.data() + At, Length == 0 ? 1 : Length);
        if (Length == 0 || HoldsControlCharacter(Character)) {
            Shown += "\xef\xbf\xbd";
        } else {
            Shown += Character;
        }
        At += Character.size();
    }
    return Shown;
}

std::optional<std::string> CheckRecipients(const std::vector<TRecipient>& Recipients) {
    // By the text a browser posts: the entry that posts a text first is the one the script
    // finds for it.
    std::unordered_map<std::string, std::size_t> FirstPosting;
    FirstPosting.reserve(Recipients.size());
    for (std::size_t I = 0; I < Recipients.size(); ++I) {
        const TRecipient& Recipient = Recipients[I];
        if (HoldsControlCharacter(Recipient.Name)) {
            return RecipientNameControlMessage(I + 1, Recipient.Name);
        }
        if (!IsUtf8(Recipient.Name)) {
            return RecipientNameNotUtf8Message(I + 1, Recipient.Name);
        }
        if (!IsPlainAddress(Recipient.Address)) {
            return RecipientAddressMessage(Recipient);
        }
        const auto [Earlier, New] = FirstPosting.emplace(PostedOptionText(Recipient.Name), I);
        if (!New) {
            return DuplicateRecipientMessage(Recipients[Earlier->second].Name, Recipient.Name);
        }
    }
    return std::nullopt;
}

} // namespace

std::string SingleAddressMessage(const std::string& Address) {
    if (Address.empty()) {
        return "The address that gets every message is empty: type one email address such as "
               "you@example.com";
    }
    return "The address \"" + Address +
           "\" is not one plain email address such as you@example.com " + kPlainAddressRule;
}

std::string RecipientAddressMessage(const TRecipient& Recipient) {
    return "The address \"" + Recipient.Address + "\" of recipient \"" +
           ShownName(Recipient.Name) + "\" is not one plain email address such as " +
           "sales@example.com " + kPlainAddressRule;
}

std::string RecipientNameControlMessage(std::size_t Position, const std::string& Name) {
    return "Recipient " + std::to_string(Position) + ", \"" + ShownName(Name) +
           "\", has a control character in its name: a browser would not post it back as "
           "typed, so no visitor could choose this recipient";
}

std::string RecipientNameNotUtf8Message(std::size_t Position, const std::string& Name) {
    return "Recipient " + std::to_string(Position) + ", \"" + ShownName(Name) +
           "\", has a name that is not UTF-8 text: a browser would not post it back as typed, "
           "so no visitor could choose this recipient";
}

std::string DuplicateRecipientMessage(const std::string& First, const std::string& Second) {
    if (First == Second) {
        return "Two recipients are named \"" + First +
               "\", so the second could never be chosen: give each its own name";
    }
    return "The recipients \"" + First + "\" and \"" + Second +
           "\" look the same to a browser, which drops the blanks at the ends of a name and "
           "joins runs of blanks, so the second could never be chosen: give each its own name";
}

std::string SenderAddressMessage(const std::string& Address) {
    return "The sender address \"" + Address +
           "\" is not one plain email address such as forms@example.com (letters, digits and "
           ". _ + - = before the @, a domain name after it, no blanks, quotes or brackets)";
}

std::string CopyFileAsPageMessage(const std::string& Path) {
    return "The copy file \"" + Path +
           "\" ends like a web page (.php, .phtml, .phar, .html, .htm or .shtml), so the web "
           "server could run it or show every message; choose a name such as messages.log, "
           "outside the web root";
}

std::string CopyFileControlMessage(const std::string& Path) {
    return "The copy file \"" + Path + "\" holds a control character";
}

std::string SiteAddressMessage(const std::string& Address) {
    return "The site's address \"" + Address +
           "\" is not a web address such as https://www.example.com (http or https, the host "
           "name and, when it is not the usual one, the port; no path)";
}

bool HoldsLineBreak(std::string_view Value) {
    // One plain pass: the companion runs this for every value, and a list can hold thousands.
    for (const char Character : Value) {
        if (IsLineBreak(static_cast<unsigned char>(Character))) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> CheckBuildSettings(const TBuildSettings& Settings) {
    if (Settings.RecipientMode == TRecipientMode::rmChoiceOfAddresses &&
        Settings.Recipients.empty()) {
        return std::string(kEmptyRecipientListMessage);
    }
    if (!Settings.RequireName && !Settings.RequireEmail && !Settings.RequireSubject &&
        !Settings.RequireMessage) {
        return std::string(kNoValidationMessage);
    }
    if (Settings.RecipientMode == TRecipientMode::rmSingleAddress &&
        !IsPlainAddress(Settings.SingleAddress)) {
        return SingleAddressMessage(Settings.SingleAddress);
    }
    if (Settings.RecipientMode == TRecipientMode::rmChoiceOfAddresses) {
        if (std::optional<std::string> Refusal = CheckRecipients(Settings.Recipients)) {
            return Refusal;
        }
    }
    if (!Settings.SenderAddress.empty() && !IsPlainAddress(Settings.SenderAddress)) {
        return SenderAddressMessage(Settings.SenderAddress);
    }
    if (!Settings.SiteAddress.empty() && !SiteOrigin(Settings.SiteAddress)) {
        return SiteAddressMessage(Settings.SiteAddress);
    }
    if (HasControlCharacter(Settings.CopyFile)) {
        return CopyFileControlMessage(Settings.CopyFile);
    }
    if (EndsLikeAWebPage(Settings.CopyFile)) {
        return CopyFileAsPageMessage(Settings.CopyFile);
    }
    return std::nullopt;
}

} // namespace brelvanto
