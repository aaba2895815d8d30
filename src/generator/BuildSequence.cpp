#include "BuildSequence.h"

#include "BuildHost.h"
#include "FormSnippet.h"
#include "MailScript.h"
#include "ScriptFile.h"

namespace brelvanto {

void RunBuild(const TBuildSettings& Settings, TBuildHost& Host) {
    Host.ClearSnippetView();
    if (const auto Refusal = CheckBuildSettings(Settings)) {
        Host.ShowError(*Refusal);
        return;
    }
    if (const auto ScriptPath = Host.ChooseScriptPath()) {
        Host.ShowSnippet(BuildFormSnippet(Settings, ScriptFileName(*ScriptPath)));
        TTextLines ScriptBuffer = BuildMailScript(Settings);
        SaveScriptFile(ScriptBuffer, *ScriptPath);
    }
    Host.ShowResultTab();
}

} // namespace brelvanto
