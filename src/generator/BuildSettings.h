#pragma once

// How data flows through Brelvanto
// --------------------------------
// The operator's choices (where mail goes, which visitor fields must be filled, the subject
// prefix) are gathered into one TBuildSettings when Build is pressed. RunBuild then:
//   1. clears the snippet view,
//   2. runs CheckBuildSettings; a refusal is shown through the host and ends the build,
//   3. asks the host for the script's path (a cancel ends on the result tab),
//   4. writes the form snippet (BuildFormSnippet) from the settings and the path's file name
//      and hands it to the host to show,
//   5. assembles the PHP mail handler (BuildMailScript) and writes it with SaveScriptFile,
//      which replaces the file whole or not at all and throws TFileError on failure,
//   6. brings the result tab forward.
// Every value the operator typed reaches the two outputs through Escaping.h only. The windows
// and the command-line companion are two TBuildHost implementations over this same library.

#include <optional>
#include <string>
#include <vector>

namespace brelvanto {

// Text is UTF-8, byte for byte; a list of lines carries no line ends of its own.
using TTextLines = std::vector<std::string>;

enum class TRecipientMode { rmSingleAddress, rmChoiceOfAddresses };

struct TRecipient {
    std::string Name;    // shown to the visitor in the form's choice and posted back as "sendto"
    std::string Address; // only ever written into the script, never into the snippet
};

struct TBuildSettings {
    TRecipientMode RecipientMode = TRecipientMode::rmSingleAddress;
    std::string SingleAddress;
    std::vector<TRecipient> Recipients;
    bool RequireName = true;
    bool RequireEmail = true;
    bool RequireSubject = true;
    bool RequireMessage = true;
    std::string SubjectPrefix = "[webform]";
};

inline constexpr const char* kEmptyRecipientListMessage =
    "You have chossen to use a list of emails, but havn't put any emails in the list";
inline constexpr const char* kNoValidationMessage =
    "You must have at least one 'validation' ticked, preferbly there email address";

// The message of the first check that refuses the settings, or nothing when both pass.
std::optional<std::string> CheckBuildSettings(const TBuildSettings& Settings);

} // namespace brelvanto
