#pragma once

#include "BuildSettings.h"

#include <cstddef>
#include <stdexcept>
#include <string>

namespace brelvanto {

// A form file keeps every setting of one form between runs, so that an owner who comes back
// changes one recipient instead of typing the form again, and a deploy step rebuilds the
// script from it. The window saves and opens it; the companion reads it (--form). It is a small
// JSON document of ours:
//
//   {
//     "brelvanto-form": 1,
//     "recipient-mode": "single-address",          or "choice-of-addresses"
//     "single-address": "you@example.com",
//     "recipients": [{"name": "Sales", "address": "sales@example.com"}],
//     "require-name": true, ... "require-message": true,
//     "subject-prefix": "[webform]",
//     "bot-trap": false, "messages-per-hour": 0, "same-site-only": false,
//     "site-address": "", "sender-address": "", "copy-file": "",
//     "accessible-form": false,
//     "smtp-host": "", "smtp-port": 587, "smtp-plain-text": false, "smtp-login": "",
//     "smtp-password-file": "", "smtp-credentials-path": "", "smtp-ca-file": ""
//   }
//
// "brelvanto-form" is the version and must be there; a member left out takes the default of
// TBuildSettings. A form file never holds a password: "smtp-password-file" names the file on
// this computer whose first line is the mail server's password.

inline constexpr int kFormFileVersion = 1;

// The most a form file may hold: a list of thousands of recipients takes well under a MiB.
inline constexpr std::size_t kFormFileLimit = std::size_t{16} << 20;

// A form file that cannot be read, or whose text is not a form of this version. what() names
// the file and, where there is one, the member.
class TFormFileError : public std::runtime_error {
public:
    explicit TFormFileError(const std::string& Message) : std::runtime_error(Message) {}
};

// The document for these settings, every member written, in the order above. Throws
// TFormFileError when a text is not UTF-8, which JSON cannot hold; Shown names the file.
std::string FormFileText(const TBuildSettings& Settings, const std::string& Shown);

// The settings in a document; Shown names the file in messages. Throws TFormFileError.
TBuildSettings ParseFormFile(const std::string& Text, const std::string& Shown);

// Reads the form file at Path; throws TFormFileError.
TBuildSettings ReadFormFile(const std::string& Path);

// Writes the form file at Path whole or not at all (WriteWholeFile): throws TFormFileError
// for a text JSON cannot hold, before anything is written, and TFileError when the file
// cannot be written.
void WriteFormFile(const std::string& Path, const TBuildSettings& Settings);

} // namespace brelvanto
