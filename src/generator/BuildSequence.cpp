#include "BuildSequence.h"

#include "BuildHost.h"
#include "FormSnippet.h"
#include "MailScript.h"
#include "ScriptFile.h"
#include "SmtpCredentials.h"

namespace brelvanto {

void RunBuild(const TBuildSettings& Settings, TBuildHost& Host) {
    Host.ClearSnippetView();
    if (const auto Refusal = CheckBuildSettings(Settings)) {
        Host.ShowError(*Refusal);
        return;
    }
    if (const auto ScriptPath = Host.ChooseScriptPath()) {
        const std::string FileName = ScriptFileName(*ScriptPath);
        if (!HasSmtpCredentials(Settings)) {
            Host.ShowSnippet(BuildFormSnippet(Settings, FileName));
            TTextLines ScriptBuffer = BuildMailScript(Settings);
            SaveScriptFile(ScriptBuffer, *ScriptPath);
        } else {
            // The script names its credentials file by the path it has on the server, and
            // the file is written first: a script is never left naming a file not written.
            const std::string ServerPath = SmtpCredentialsServerPath(Settings, FileName);
            const std::string LocalPath = SmtpCredentialsLocalPath(*ScriptPath, ServerPath);
            if (ScriptFileName(LocalPath) == FileName) {
                Host.ShowError(kCredentialsOverScriptMessage);
                Host.ShowResultTab();
                return;
            }
            Host.ShowSnippet(BuildFormSnippet(Settings, FileName));
            TBuildSettings WithPath = Settings;
            WithPath.SmtpCredentialsPath = ServerPath;
            SaveSmtpCredentials(BuildSmtpCredentials(WithPath, FileName), LocalPath);
            WithPath.SmtpPassword.clear();
            TTextLines ScriptBuffer = BuildMailScript(WithPath);
            SaveScriptFile(ScriptBuffer, *ScriptPath);
        }
    }
    Host.ShowResultTab();
}

} // namespace brelvanto
