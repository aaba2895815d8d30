/*
 * Turns the script buffer into CR LF text and a file, clearing it only after the write returns.
 */
#include "ScriptFile.h"

#include "TextLines.h"
#include "WholeFile.h"

namespace brelvanto {

std::string JoinScriptLines(const TTextLines& Lines) {
    return JoinLines(Lines, "\r\n");
}

void SaveScriptFile(TTextLines& Lines, const std::string& ScriptPath) {
    WriteWholeFile(ScriptPath, JoinScriptLines(Lines));
    Lines.clear();
}

} // namespace brelvanto
