#pragma once

#include "BuildSettings.h"

namespace brelvanto {

// The bytes of a script file: every line followed by CR LF, the last one included.
std::string JoinScriptLines(const TTextLines& Lines);

// Writes the script to ScriptPath whole or not at all (see WriteWholeFile) and empties Lines,
// the script buffer, once the file is written. Throws TFileError; Lines then keeps its lines.
void SaveScriptFile(TTextLines& Lines, const std::string& ScriptPath);

} // namespace brelvanto
