#pragma once

#include "BuildSettings.h"

// The credentials file of a script that sends through a mail server: a PHP file that returns
// the password, so that the script itself holds none and a server asked for the file shows
// nothing.
namespace brelvanto {

// Where the credentials file sits on the server when the settings leave it empty: one folder
// up from the script, named after it ("../contact-smtp.php" for "contact.php").
std::string SmtpDefaultCredentialsPath(const std::string& ScriptFileName);

// The settings' path on the server, or the default one for the script.
std::string SmtpCredentialsServerPath(const TBuildSettings& S, const std::string& ScriptFileName);

// Where the build writes the file: beside the script, under the file name of its server path.
std::string SmtpCredentialsLocalPath(const std::string& ScriptPath, const std::string& ServerPath);

// A script with a login to its mail server has a credentials file; one without, none.
bool HasSmtpCredentials(const TBuildSettings& S);

inline constexpr const char* kCredentialsOverScriptMessage =
    "The credentials file would be written over the script itself: give it a name of its own";

// The file's lines, the password among them.
TTextLines BuildSmtpCredentials(const TBuildSettings& S, const std::string& ScriptFileName);

// Writes the lines with CR LF, whole or not at all, readable and writable by the owner alone
// (mode 0600). Throws TFileError as SaveScriptFile does.
void SaveSmtpCredentials(const TTextLines& Lines, const std::string& Path);

} // namespace brelvanto
