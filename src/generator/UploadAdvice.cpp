/*
 * Turns the build's settings and paths into plain sentences for the owner: the script and the
 * snippet first, then the copy file and the credentials file when the settings call for them. It
 * writes no file itself, though its sentences say files were saved, so the call belongs after the
 * saves.
 */
#include "UploadAdvice.h"

#include "FormSnippet.h"
#include "SmtpCredentials.h"

namespace brelvanto {

namespace {

// As the script judges it on the server: from the root, a Windows drive, or a share.
bool IsAbsoluteOnTheServer(const std::string& Path) {
    // One leading separator is enough, which covers a share such as "\\server\mail" too.
    if (!Path.empty() && (Path[0] == '/' || Path[0] == '\\')) {
        return true;
    }
    // The length test guards the three reads. "C:/mail/log.txt" passes; "C:log.txt" does not,
    // since Windows counts it from that drive's current folder.
    return Path.size() >= 3 && ((Path[0] >= 'A' && Path[0] <= 'Z') || (Path[0] >= 'a' && Path[0] <= 'z')) &&
           Path[1] == ':' && (Path[2] == '/' || Path[2] == '\\');
}

void DescribeCopyFile(TTextLines& Lines, const std::string& CopyFile) {
    const std::size_t Slash = CopyFile.find_last_of("/\\");
    const std::string Kept = "Every message is kept in \"" + CopyFile + "\"";
    if (IsAbsoluteOnTheServer(CopyFile)) {
        // An absolute path holds a separator, so Slash is a real position here. For "/log.txt" it
        // is 0, and keeping one character names the root "/" instead of an empty folder;
        // "/var/mail/log.txt" gives "/var/mail".
        Lines.push_back(Kept + ": on the server, the folder \"" +
                        CopyFile.substr(0, Slash == 0 ? 1 : Slash) +
                        "\" must exist and the web server must be able to write to it.");
        Lines.push_back("Keep that folder outside the web root, where no visitor can fetch it.");
    } else if (Slash == std::string::npos) {
        const std::string Better = "../private/" + CopyFile;
        Lines.push_back(Kept + ", in the script's own folder on the server, which the web "
                               "server must be able to write to.");
        Lines.push_back("A visitor could fetch it from there: better a folder outside the web "
                        "root, such as \"" +
                        Better + "\".");
    } else {
        // Relative paths with a folder end up here: "../private/log.txt" gives "../private".
        Lines.push_back(Kept + ": on the server, the folder \"" + CopyFile.substr(0, Slash) +
                        "\", counted from the script's folder, must exist and the web server "
                        "must be able to write to it.");
        Lines.push_back("Keep that folder outside the web root, where no visitor can fetch it.");
    }
}

} // namespace

TTextLines DescribeUpload(const TBuildSettings& Settings, const std::string& ScriptPath) {
    const std::string FileName = ScriptFileName(ScriptPath);
    TTextLines Lines;
    Lines.push_back("Saved the mail handler script as \"" + ScriptPath + "\".");
    Lines.push_back("Upload \"" + FileName +
                    "\" to your web server, into the same folder as the page that is to hold "
                    "the form (the form posts to \"" +
                    FileName + "\").");
    Lines.push_back("Paste the form snippet into that page.");
    if (!Settings.CopyFile.empty()) {
        DescribeCopyFile(Lines, Settings.CopyFile);
    }
    if (HasSmtpCredentials(Settings)) {
        // The server path has to be known first, because its last part names the local file.
        const std::string ServerPath = SmtpCredentialsServerPath(Settings, FileName);
        const std::string Local = SmtpCredentialsLocalPath(ScriptPath, ServerPath);
        Lines.push_back("Saved the mail server's password in \"" + Local +
                        "\", readable by you alone; the script holds none.");
        Lines.push_back("Upload \"" + ScriptFileName(Local) + "\" to \"" + ServerPath +
                        "\", counted from the script's folder, outside the web root where it "
                        "can be, readable by the account PHP runs as.");
    }
    return Lines;
}

} // namespace brelvanto
