#pragma once

#include "TextLines.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brelvanto {

enum class TRecipientMode { rmSingleAddress, rmChoiceOfAddresses };

struct TRecipient {
    std::string Name;    // shown to the visitor in the form's choice and posted back as "sendto"
    std::string Address; // only ever written into the script, never into the snippet
};

inline constexpr int kSmtpSubmissionPort = 587;
inline constexpr int kSmtpImplicitTlsPort = 465;

struct TBuildSettings {
    TRecipientMode RecipientMode = TRecipientMode::rmSingleAddress;
    std::string SingleAddress;
    std::vector<TRecipient> Recipients;
    bool RequireName = true;
    bool RequireEmail = true;
    bool RequireSubject = true;
    bool RequireMessage = true;
    std::string SubjectPrefix = "[webform]";

    // Protections against bots and floods; all off leaves the script and snippet unchanged.
    bool BotTrap = false;      // a field people never see; a post that fills it is dropped
    int MessagesPerHour = 0;   // per visitor address and rolling hour; 0 means no limit
    bool SameSiteOnly = false; // refuse posts whose Origin/Referer names another host
    // With SameSiteOnly, the one origin posts are taken from ("https://www.example.com");
    // empty: the scheme, host and port the script is served from.
    std::string SiteAddress;

    // Delivery; empty leaves the script unchanged.
    std::string SenderAddress; // From: and the envelope sender (-f) of every mail
    std::string CopyFile;      // on the server: every message is appended here before sending

    // The accessible, modern form and pages instead of the classic ones.
    bool AccessibleForm = false;

    // Sending through a mail server over SMTP instead of mail(); off while SmtpHost is empty.
    std::string SmtpHost;
    int SmtpPort = kSmtpSubmissionPort; // STARTTLS; kSmtpImplicitTlsPort: TLS from the start
    bool SmtpPlainText = false; // no TLS at all: only to a relay on the web server itself
    std::string SmtpLogin;
    // Held for the build and written only into the credentials file, never into the script.
    std::string SmtpPassword;
    // Where the credentials file sits on the server, from the script's folder; empty is
    // SmtpDefaultCredentialsPath's.
    std::string SmtpCredentialsPath;
    std::string SmtpCaFile; // a CA bundle on the server, for a relay with a private CA
    // The file on this computer whose first line is the password, when it came from one: a
    // form file names it instead of holding the password. The build never reads it.
    std::string SmtpPasswordFile;
};

// Every value of the settings lands on one line of the script or the snippet, inside a PHP
// string or an HTML tag, and a line break would split that line. No value may hold one: the
// companion refuses such a value, the windows drop the breaks as they come in. These two are
// the one definition of a line break both go by.
constexpr bool IsLineBreak(char32_t Character) {
    return Character == U'\r' || Character == U'\n';
}
bool HoldsLineBreak(std::string_view Value);

inline constexpr const char* kEmptyRecipientListMessage =
    "You have chossen to use a list of emails, but havn't put any emails in the list";
inline constexpr const char* kNoValidationMessage =
    "You must have at least one 'validation' ticked, preferbly there email address";

// Every address that receives mail is one plain address by the sender's rule: anything else
// (a blank, a typo such as "help at example", or a list "a@example.com, b@evil.test") would
// send the visitor's message nowhere, or to an address the operator never meant.
std::string SingleAddressMessage(const std::string& Address);
std::string RecipientAddressMessage(const TRecipient& Recipient);
// A browser posts an option's text, stripped and with its runs of blanks joined; the script
// finds the recipient by that text. A name that posts as another's, or that a browser cannot
// post as it stands, names an entry no visitor could choose. Position counts from 1.
std::string RecipientNameControlMessage(std::size_t Position, const std::string& Name);
std::string RecipientNameNotUtf8Message(std::size_t Position, const std::string& Name);
std::string DuplicateRecipientMessage(const std::string& First, const std::string& Second);

// The sender address reaches the sendmail command line, so only a plain address, local part @
// domain, is taken.
std::string SenderAddressMessage(const std::string& Address);
// A copy file the web server would run or serve as a page would publish every message.
std::string CopyFileAsPageMessage(const std::string& Path);
std::string CopyFileControlMessage(const std::string& Path);
// The site's address is compared with what browsers send as Origin, so it must be one.
std::string SiteAddressMessage(const std::string& Address);

// Sending through a mail server.
std::string SmtpWithoutSenderMessage(const std::string& Host);
std::string SmtpHostMessage(const std::string& Host);
std::string SmtpPortMessage(int Port);
std::string SmtpSettingsWithoutHostMessage();
std::string SmtpLoginWithoutTlsMessage(const std::string& Login);
std::string SmtpPlainTextMessage(const std::string& Host);
std::string SmtpLoginControlMessage();
std::string SmtpPasswordControlMessage();
std::string SmtpLoginWithoutPasswordMessage(const std::string& Login);
std::string SmtpPasswordWithoutLoginMessage();
std::string SmtpCredentialsPathMessage(const std::string& Path);
std::string SmtpCredentialsControlMessage(const std::string& Path);
std::string SmtpCaFileControlMessage(const std::string& Path);

// Every mail server setting back to off, the password included: for settings kept after the
// build, or a trial that must send nothing.
void ClearMailServer(TBuildSettings& Settings);

// 127.0.0.1 (or any of 127.0.0.0/8), ::1 and localhost: a relay on the web server itself.
bool IsLoopbackHost(const std::string& Host);

// The message of the first check that refuses the settings, or nothing when all pass.
std::optional<std::string> CheckBuildSettings(const TBuildSettings& Settings);

} // namespace brelvanto
