// BuildMailScript plus BuildFormSnippet for RECIPIENTS recipients, and the floor that copies the
// finished lines, each run ROUNDS times in functions of their own, so that
//
//   valgrind --tool=callgrind --toggle-collect='GenerateOnce*' --toggle-collect='CopyOnce*' ...
//
// counts the instructions of each alone. bench/run-all.sh does that and prints the ratio.
//
//   bench_generator_count [RECIPIENTS [ROUNDS]]

#include "FormSnippet.h"
#include "MailScript.h"
#include "Recipients.h"

#include <cstdio>
#include <cstdlib>

using namespace brelvanto;

namespace {

// Keeps the compiler from dropping work whose result nothing reads.
void Keep(const TTextLines& Lines) {
    asm volatile("" : : "r"(Lines.data()) : "memory");
}

} // namespace

__attribute__((noinline)) void GenerateOnce(const TBuildSettings& Settings) {
    const TTextLines Script = BuildMailScript(Settings);
    const TTextLines Snippet = BuildFormSnippet(Settings, "contact.php");
    Keep(Script);
    Keep(Snippet);
}

__attribute__((noinline)) void CopyOnce(const TTextLines& ScriptLines,
                                        const TTextLines& SnippetLines) {
    const TTextLines Script = ScriptLines;
    const TTextLines Snippet = SnippetLines;
    Keep(Script);
    Keep(Snippet);
}

int main(int Argc, char** Argv) {
    const int Recipients = Argc > 1 ? std::atoi(Argv[1]) : 10000;
    const int Rounds = Argc > 2 ? std::atoi(Argv[2]) : 5;
    const TBuildSettings Settings = bench::SettingsWithRecipients(Recipients);
    const TTextLines ScriptLines = BuildMailScript(Settings);
    const TTextLines SnippetLines = BuildFormSnippet(Settings, "contact.php");
    for (int Round = 0; Round < Rounds; ++Round) {
        GenerateOnce(Settings);
        CopyOnce(ScriptLines, SnippetLines);
    }
    std::printf("%d rounds of %d recipients\n", Rounds, Recipients);
    return 0;
}
