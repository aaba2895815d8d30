/*
 * Works out where the mail password's file lies on the server and beside the built script, and
 * produces its PHP text. The server path comes first, from the settings or from the script's name;
 * the local path then borrows only its last part. BuildSmtpCredentials makes lines in memory, and
 * SaveSmtpCredentials writes them to disk.
 */
#include "SmtpCredentials.h"

#include "Escaping.h"
#include "FormSnippet.h"
#include "ScriptFile.h"
#include "WholeFile.h"

namespace brelvanto {

namespace {

std::string LastPathPart(const std::string& Path) {
    const auto Separator = Path.find_last_of("/\\");
    return Separator == std::string::npos ? Path : Path.substr(Separator + 1);
}

} // namespace

std::string SmtpDefaultCredentialsPath(const std::string& ScriptFileName) {
    const auto Dot = ScriptFileName.find_last_of('.');
    // A dot in first place does not count as the start of an extension: ".php" stays whole, while
    // "contact.php" becomes "contact".
    const std::string Stem =
        (Dot == std::string::npos || Dot == 0) ? ScriptFileName : ScriptFileName.substr(0, Dot);
    return "../" + Stem + "-smtp.php";
}

std::string SmtpCredentialsServerPath(const TBuildSettings& S, const std::string& ScriptFileName) {
    return S.SmtpCredentialsPath.empty() ? SmtpDefaultCredentialsPath(ScriptFileName)
                                         : S.SmtpCredentialsPath;
}

std::string SmtpCredentialsLocalPath(const std::string& ScriptPath, const std::string& ServerPath) {
    const auto Slash = ScriptPath.find_last_of('/');
    const std::string Name = LastPathPart(ServerPath);
    // Slash + 1 keeps the separator: "out/contact.php" with "../contact-smtp.php" gives
    // "out/contact-smtp.php".
    return Slash == std::string::npos ? Name : ScriptPath.substr(0, Slash + 1) + Name;
}

bool HasSmtpCredentials(const TBuildSettings& S) {
    return !S.SmtpHost.empty() && !S.SmtpLogin.empty();
}

TTextLines BuildSmtpCredentials(const TBuildSettings& S, const std::string& ScriptFileName) {
    TTextLines L;
    L.push_back("<?php");
    L.push_back("// The password " + ScriptFileName + " logs in to its mail server with, written by "
                "Brelvanto.");
    L.push_back("// Upload it outside the web root, readable only by the account PHP runs as;");
    L.push_back("// a web server asked for it runs it and shows nothing.");
    // Inside double quotes PHP would end the string at a quote and read a dollar sign as a
    // variable, hence the escaping.
    L.push_back("return array(\"password\" => \"" + PhpDoubleQuoted(S.SmtpPassword) + "\");");
    return L;
}

void SaveSmtpCredentials(const TTextLines& Lines, const std::string& Path) {
    WriteWholePrivateFile(Path, JoinScriptLines(Lines));
}

} // namespace brelvanto
