/*
 * Decides which of the program's jobs to do: catch one mail, serve a trial, or build the script
 * and hand out its snippet. Paths that would overwrite each other are refused before the build
 * starts. An ordinary build goes through TCommandLineHost, which keeps the refusal and the snippet
 * until main reads them. Whatever goes wrong ends as a message on standard error and a nonzero
 * exit code.
 */
#include "BuildSequence.h"
#include "CommandLine.h"
#include "CommandLineHost.h"
#include "FileError.h"
#include "MailCatcher.h"
#include "SameFile.h"
#include "TextLines.h"
#include "TrialRun.h"
#include "UploadAdvice.h"
#include "WholeFile.h"

#include <iostream>
#include <string_view>

using namespace brelvanto;

namespace {

constexpr int kExitRefused = 1;
// Kept apart from 1 so that a calling script can tell an unusable command line from a refused or
// failed build.
constexpr int kExitUsage = 2;

} // namespace

int main(int Argc, char** Argv) {
    // PHP's sendmail for a tried form: the program itself, so nothing runs in a shell
    // language. PHP adds sendmail's own arguments (-t, -i, -f ADDRESS), which are not needed.
    if (Argc >= 3 && std::string_view(Argv[1]) == kCatchMailOption) {
        return CatchMail(Argv[2], std::cin, std::cerr);
    }
    // Has to come before the first use of the standard streams, as its effect is not defined by
    // the standard afterwards.
    std::ios::sync_with_stdio(false);
    std::optional<TCommandLine> Command;
    try {
        Command = ParseCommandLine(Argc, Argv, std::cout);
    } catch (const TUsageError& Error) {
        std::cerr << "brelvanto-build: " << Error.what() << " (see brelvanto-build --help)\n";
        return kExitUsage;
    }
    // Help or version was printed, which counts as success.
    if (!Command) {
        return 0;
    }

    // Refused before anything is written: the second file written would replace the first.
    if (Command->SnippetPath && NameTheSameFile(*Command->SnippetPath, Command->ScriptPath)) {
        std::cerr << "brelvanto-build: --snippet \"" << *Command->SnippetPath
                  << "\" names the same file as SCRIPT \"" << Command->ScriptPath
                  << "\"; the snippet would overwrite the script\n";
        return kExitRefused;
    }

    if (Command->Try) {
        return RunTrial(*Command);
    }
    if (Command->FormPath && NameTheSameFile(*Command->FormPath, Command->ScriptPath)) {
        std::cerr << "brelvanto-build: SCRIPT \"" << Command->ScriptPath
                  << "\" names the same file as --form \"" << *Command->FormPath
                  << "\"; the script would overwrite the form\n";
        return kExitRefused;
    }
    if (Command->FormPath && Command->SnippetPath &&
        NameTheSameFile(*Command->FormPath, *Command->SnippetPath)) {
        std::cerr << "brelvanto-build: --snippet \"" << *Command->SnippetPath
                  << "\" names the same file as --form \"" << *Command->FormPath
                  << "\"; the snippet would overwrite the form\n";
        return kExitRefused;
    }

    TCommandLineHost Host(Command->ScriptPath);
    try {
        RunBuild(Command->Settings, Host);
        // A refusal arrives through the host, not as an exception. Tested before the snippet is
        // written, so a refused build leaves an existing snippet file as it was.
        if (Host.Refusal()) {
            std::cerr << *Host.Refusal() << '\n';
            return kExitRefused;
        }
        const std::string& Snippet = Host.Snippet();
        if (Command->SnippetPath) {
            WriteWholeFile(*Command->SnippetPath, Snippet);
        } else {
            // Flushed here so that a failed write, such as to a full disk, already shows in the
            // stream's state when it is tested below.
            std::cout << Snippet << std::flush;
        }
    } catch (const TFileError& Error) {
        std::cerr << Error.what() << '\n';
        return kExitRefused;
    }
    if (!std::cout) {
        std::cerr << kStreamWriteError << '\n';
        return kExitRefused;
    }
    if (!Command->Quiet) {
        TTextLines Said = DescribeUpload(Command->Settings, Command->ScriptPath);
        if (Command->SnippetPath) {
            // Goes in as the second line, which needs DescribeUpload to have given at least one.
            Said.insert(Said.begin() + 1,
                        "Saved the form snippet as \"" + *Command->SnippetPath + "\".");
        }
        // On standard error, so that standard output holds the snippet alone and can be redirected
        // into a file.
        std::cerr << JoinLines(Said, "\n") << std::flush;
    }
    return 0;
}
