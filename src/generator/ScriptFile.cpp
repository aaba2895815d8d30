#include "ScriptFile.h"

#include "WholeFile.h"

namespace brelvanto {

std::string JoinScriptLines(const TTextLines& Lines) {
    size_t Size = 0;
    for (const std::string& Line : Lines) {
        Size += Line.size() + 2;
    }
    std::string Bytes;
    Bytes.reserve(Size);
    for (const std::string& Line : Lines) {
        Bytes += Line;
        Bytes += "\r\n";
    }
    return Bytes;
}

void SaveScriptFile(TTextLines& Lines, const std::string& ScriptPath) {
    WriteWholeFile(ScriptPath, JoinScriptLines(Lines));
    Lines.clear();
}

} // namespace brelvanto
