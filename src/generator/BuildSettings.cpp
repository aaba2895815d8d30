/*
 * Decides whether a build may go ahead and words the reason when it may not. CheckBuildSettings
 * runs its tests in a fixed order and returns the first refusal as text, or nothing when the
 * settings pass; the recipients and the mail server have helper checks that answer in the same
 * way. Because the first refusal ends the run, later tests lean on earlier ones, so moving a test
 * can change what another may assume. The tests look at the text of the settings alone and open no
 * file or connection.
 */
#include "BuildSettings.h"

#include "Escaping.h"
#include "SiteAddress.h"
#include "Utf8.h"

#include <array>
#include <cstddef>
#include <unordered_map>

namespace brelvanto {

namespace {

// Written out for ASCII so that the result does not hang on the locale and the bytes of UTF-8
// characters pass through unchanged.
char LowerAscii(char C) {
    return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
}

// Explicit ranges keep accented letters and other bytes above 0x7f out of addresses and host
// names, whatever the locale says about them.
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
            // The empty run is ruled out first, so Allowed receives at least one character and may
            // call front() and back().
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
    // The text must hold exactly one @, which makes the split below unambiguous. The limits of 254
    // for the whole, 64 for the part before the @ and 63 for a domain label are those of mail and
    // DNS, counted in bytes.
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
    // IsDottedRuns also lets _ + and = through, which suit the part before the @ but not a domain,
    // so each label is narrowed here to letters, digits and inner hyphens. No dot is required:
    // you@localhost passes.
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


bool HasControlCharacter(const std::string& Text) {
    for (char C : Text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and count as less than
        // 0x20; the cast keeps accented text from being refused.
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
    // "copy.php. " has ten characters; the loop steps back over the blank and the dot to End = 8,
    // which leaves copy.php. An empty path, or one of dots and blanks alone, ends at 0 and matches
    // no ending.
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
        // The size test comes first because the subtraction would wrap round for a name shorter
        // than the ending, and compare would then throw.
        if (Name.size() >= Ending.size() &&
            Name.compare(Name.size() - Ending.size(), Ending.size(), Ending) == 0) {
            return true;
        }
    }
    return false;
}

// This puts the rule of IsPlainAddress into words for the single address and the recipients.
// SenderAddressMessage spells out the same rule itself, so a change to the allowed characters has
// to reach both texts.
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
        // A length of 0 marks a byte that does not start a valid sequence. It is taken as one
        // character, so the loop still moves on: a, 0xFF, b shows as a, U+FFFD, b.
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

// Returns the first fault in list order. A name has passed the control character and UTF-8 tests
// before PostedOptionText turns it into the key for finding duplicates.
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
        // emplace leaves an existing entry alone, so for a repeated text New is false and Earlier
        // still holds the index of the first recipient that posts it. The map spares comparing
        // each name with all those before it, which counts in a list of thousands.
        const auto [Earlier, New] = FirstPosting.emplace(PostedOptionText(Recipient.Name), I);
        if (!New) {
            return DuplicateRecipientMessage(Recipients[Earlier->second].Name, Recipient.Name);
        }
    }
    return std::nullopt;
}

// A host name (letters, digits, dots, hyphens; an underscore, which some internal names hold)
// or an IPv4 or IPv6 address as it is written in a URL's host without brackets. Anything with
// a scheme, a port, a path, blanks or control characters is not one.
bool IsMailServerHost(const std::string& Host) {
    if (Host.empty() || Host.size() > 253) {
        return false;
    }
    // The number of colons picks the rule: none means a name or an IPv4 address, one means a host
    // with a port and is refused, two or more mean IPv6.
    std::size_t Colons = 0;
    for (char C : Host) {
        if (C == ':') {
            ++Colons;
        } else if (!IsAsciiLetterOrDigit(C) && C != '.' && C != '-' && C != '_') {
            return false;
        }
    }
    if (Colons == 0) {
        return Host.front() != '.' && Host.front() != '-' && Host.find("..") == std::string::npos;
    }
    // An IPv6 address: hex digits, colons and at most one IPv4 tail; "host:587" has one colon.
    if (Colons < 2) {
        return false;
    }
    // The first pass let through letters up to z, hyphens and underscores, which an IPv6 address
    // cannot hold. "fe80::1" passes this one, while "smtp::1" stops at the s.
    for (char C : Host) {
        const bool Hex = (C >= '0' && C <= '9') || (LowerAscii(C) >= 'a' && LowerAscii(C) <= 'f');
        if (!Hex && C != ':' && C != '.') {
            return false;
        }
    }
    return true;
}

// Exactly ".php", in lower case: many servers on Linux run only that ending, and would send
// "credentials.PHP" or "credentials.php." as plain text, password and all.
bool EndsInPhp(const std::string& Path) {
    // A bare ".php" is refused as having no name, and the size test also keeps the subtraction
    // from wrapping round.
    return Path.size() > 4 && Path.compare(Path.size() - 4, 4, ".php") == 0;
}

// An empty host means that no mail server is used, and then the login, password, files and paths
// must be empty too. The port and the plain text switch are not looked at in that case.
std::optional<std::string> CheckSmtpSettings(const TBuildSettings& S) {
    if (S.SmtpHost.empty()) {
        if (!S.SmtpLogin.empty() || !S.SmtpPassword.empty() || !S.SmtpCredentialsPath.empty() ||
            !S.SmtpCaFile.empty() || !S.SmtpPasswordFile.empty()) {
            return SmtpSettingsWithoutHostMessage();
        }
        return std::nullopt;
    }
    if (!IsMailServerHost(S.SmtpHost)) {
        return SmtpHostMessage(S.SmtpHost);
    }
    if (S.SmtpPort < 1 || S.SmtpPort > 65535) {
        return SmtpPortMessage(S.SmtpPort);
    }
    // CheckBuildSettings has already judged the form of a sender address that was given, so what
    // remains to test here is whether there is one.
    if (S.SenderAddress.empty()) {
        return SmtpWithoutSenderMessage(S.SmtpHost);
    }
    // This comes before the refusals that quote the login, so the text they show holds no control
    // character.
    if (HasControlCharacter(S.SmtpLogin)) {
        return SmtpLoginControlMessage();
    }
    if (HasControlCharacter(S.SmtpPassword)) {
        return SmtpPasswordControlMessage();
    }
    if (S.SmtpPlainText && !S.SmtpLogin.empty()) {
        return SmtpLoginWithoutTlsMessage(S.SmtpLogin);
    }
    if (S.SmtpPlainText && !IsLoopbackHost(S.SmtpHost)) {
        return SmtpPlainTextMessage(S.SmtpHost);
    }
    // This test and the next let login and password through only as a pair: both given or both
    // empty.
    if (!S.SmtpLogin.empty() && S.SmtpPassword.empty()) {
        return SmtpLoginWithoutPasswordMessage(S.SmtpLogin);
    }
    if (S.SmtpLogin.empty() && !S.SmtpPassword.empty()) {
        return SmtpPasswordWithoutLoginMessage();
    }
    if (HasControlCharacter(S.SmtpCredentialsPath)) {
        return SmtpCredentialsControlMessage(S.SmtpCredentialsPath);
    }
    // An empty path is allowed, and EndsInPhp would refuse it, hence the first condition.
    if (!S.SmtpCredentialsPath.empty() && !EndsInPhp(S.SmtpCredentialsPath)) {
        return SmtpCredentialsPathMessage(S.SmtpCredentialsPath);
    }
    if (HasControlCharacter(S.SmtpCaFile)) {
        return SmtpCaFileControlMessage(S.SmtpCaFile);
    }
    return std::nullopt;
}

} // namespace

// An empty address has its own wording, since quoting nothing would not tell the operator what to
// type.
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

// The position, counted from 1, finds the entry even when ShownName has had to replace much of the
// name.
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

// Names that differ as typed can still post the same text, and quoting them alone would puzzle the
// operator, so the second wording explains what a browser does with blanks.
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

// The endings are written out here and listed again in kPageEndings; a change to one list belongs
// in the other.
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

std::string SmtpWithoutSenderMessage(const std::string& Host) {
    return "Sending through the mail server \"" + Host +
           "\" needs a sender address (Send from): the server takes it as the envelope sender "
           "and the From of every mail";
}

std::string SmtpHostMessage(const std::string& Host) {
    return "The mail server \"" + Host +
           "\" is not a host name or IP address: give it without a scheme such as smtp://, "
           "without a port, blanks or control characters, such as smtp.example.com";
}

std::string SmtpPortMessage(int Port) {
    return "The mail server port " + std::to_string(Port) + " is not between 1 and 65535";
}

std::string SmtpSettingsWithoutHostMessage() {
    return "The mail server's login, password, credentials file and CA bundle need a mail "
           "server to send through";
}

std::string SmtpLoginWithoutTlsMessage(const std::string& Login) {
    return "The mail server login \"" + Login +
           "\" needs TLS: without it the password would cross the network as plain text";
}

std::string SmtpPlainTextMessage(const std::string& Host) {
    return "Plain text without TLS is only for a mail relay on the web server itself "
           "(127.0.0.1, ::1 or localhost), not for \"" +
           Host + "\"";
}

std::string SmtpLoginControlMessage() {
    return "The mail server login holds a control character";
}

// Leaves the password out of the text, because the message is shown on the screen.
std::string SmtpPasswordControlMessage() {
    return "The mail server password holds a control character";
}

std::string SmtpLoginWithoutPasswordMessage(const std::string& Login) {
    return "The mail server login \"" + Login + "\" has no password";
}

std::string SmtpPasswordWithoutLoginMessage() {
    return "A mail server password needs a login to go with it";
}

std::string SmtpCredentialsPathMessage(const std::string& Path) {
    return "The credentials file \"" + Path +
           "\" must end in .php, so that a web server asked for it runs it and shows nothing";
}

std::string SmtpCredentialsControlMessage(const std::string& Path) {
    return "The credentials file \"" + Path + "\" holds a control character";
}

std::string SmtpCaFileControlMessage(const std::string& Path) {
    return "The CA bundle \"" + Path + "\" holds a control character";
}

// Takes the values from a default-constructed TBuildSettings, so the defaults are not repeated
// here. A new mail server field needs a line of its own: a value left behind can make
// CheckSmtpSettings refuse settings that have no host. The sender address is kept, as it also
// serves without a mail server.
void ClearMailServer(TBuildSettings& Settings) {
    const TBuildSettings Off;
    Settings.SmtpHost = Off.SmtpHost;
    Settings.SmtpPort = Off.SmtpPort;
    Settings.SmtpPlainText = Off.SmtpPlainText;
    Settings.SmtpLogin = Off.SmtpLogin;
    Settings.SmtpPassword = Off.SmtpPassword;
    Settings.SmtpCredentialsPath = Off.SmtpCredentialsPath;
    Settings.SmtpCaFile = Off.SmtpCaFile;
    Settings.SmtpPasswordFile = Off.SmtpPasswordFile;
}

// Judges the text of the host without looking it up, so a name that merely resolves to this
// computer does not count, apart from localhost. Upper and lower case are treated alike.
bool IsLoopbackHost(const std::string& Host) {
    std::string Lower;
    for (char C : Host) {
        Lower += LowerAscii(C);
    }
    if (Lower == "localhost" || Lower == "::1") {
        return true;
    }
    // A dotted quad starting 127.
    if (Lower.compare(0, 4, "127.") != 0) {
        return false;
    }
    int Parts = 1;
    int Digits = 0;
    for (char C : Lower) {
        if (C == '.') {
            if (Digits == 0) {
                return false;
            }
            ++Parts;
            Digits = 0;
        } else if (C >= '0' && C <= '9' && Digits < 3) {
            ++Digits;
        } else {
            return false;
        }
    }
    // Digits is tested again because a closing dot starts a part that nothing fills: "127.0.0."
    // reaches Parts = 4 with Digits = 0.
    return Parts == 4 && Digits > 0;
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
    // CheckRecipients finds no fault in an empty list, as its loop never runs, so the empty list
    // has to be refused here.
    if (Settings.RecipientMode == TRecipientMode::rmChoiceOfAddresses &&
        Settings.Recipients.empty()) {
        return std::string(kEmptyRecipientListMessage);
    }
    if (!Settings.RequireName && !Settings.RequireEmail && !Settings.RequireSubject &&
        !Settings.RequireMessage) {
        return std::string(kNoValidationMessage);
    }
    // The single address and the recipients are judged only in the mode that uses them; what was
    // typed for the other mode does not stop a build.
    if (Settings.RecipientMode == TRecipientMode::rmSingleAddress &&
        !IsPlainAddress(Settings.SingleAddress)) {
        return SingleAddressMessage(Settings.SingleAddress);
    }
    if (Settings.RecipientMode == TRecipientMode::rmChoiceOfAddresses) {
        if (std::optional<std::string> Refusal = CheckRecipients(Settings.Recipients)) {
            return Refusal;
        }
    }
    // The sender and the site's address are optional, so empty text skips their tests. The sender
    // must be judged before CheckSmtpSettings, which asks only whether it is empty.
    if (!Settings.SenderAddress.empty() && !IsPlainAddress(Settings.SenderAddress)) {
        return SenderAddressMessage(Settings.SenderAddress);
    }
    if (!Settings.SiteAddress.empty() && !SiteOrigin(Settings.SiteAddress)) {
        return SiteAddressMessage(Settings.SiteAddress);
    }
    // A path such as copy.php followed by a line feed would get past the ending test, which strips
    // dots and blanks alone; this test refuses it first. An empty path passes both.
    if (HasControlCharacter(Settings.CopyFile)) {
        return CopyFileControlMessage(Settings.CopyFile);
    }
    if (EndsLikeAWebPage(Settings.CopyFile)) {
        return CopyFileAsPageMessage(Settings.CopyFile);
    }
    // With the other settings accepted, the answer of the mail server check, a refusal or nothing,
    // is the answer for the whole.
    return CheckSmtpSettings(Settings);
}

} // namespace brelvanto
