/*
 * Runs a program as a child process and collects its exit code and what it writes to standard
 * output and standard error. RunCompanion puts the companion's path in front of the arguments and
 * hands over to RunProgram, which opens the descriptors, forks, drains the pipes and only then
 * reaps the child. ExitCode stays -1 when no child could be started. ScriptBytes and SnippetText
 * start no process: they compute the expected output here, to compare with a run.
 */
#include "CompanionProcess.h"

#include "FormSnippet.h"
#include "MailScript.h"
#include "ScriptFile.h"
#include "TextLines.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brelvanto::test {

namespace {

// Reads both pipes to their end at once, so that neither can fill up and stall the child.
void Drain(int OutFd, int ErrFd, std::string& Out, std::string& Err) {
    pollfd Fds[2] = {{OutFd, POLLIN, 0}, {ErrFd, POLLIN, 0}};
    std::string* Sinks[2] = {&Out, &Err};
    // With StdoutFile set, OutFd is -1: the count starts at 1, and poll skips the negative entry.
    int Open = (OutFd >= 0) + (ErrFd >= 0);
    while (Open > 0) {
        if (poll(Fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        for (int I = 0; I < 2; ++I) {
            // Any event counts, not just POLLIN: a closed write end may report only POLLHUP, and
            // the read that follows then gives 0.
            if (Fds[I].fd < 0 || Fds[I].revents == 0) {
                continue;
            }
            char Buffer[65536];
            const ssize_t Got = read(Fds[I].fd, Buffer, sizeof Buffer);
            if (Got > 0) {
                Sinks[I]->append(Buffer, static_cast<size_t>(Got));
            } else if (Got == 0 || errno != EINTR) {
                close(Fds[I].fd);
                Fds[I].fd = -1;
                --Open;
            }
        }
    }
}

} // namespace

std::string CompanionPath() {
    const char* FromEnvironment = std::getenv("BRELVANTO_COMPANION");
    return FromEnvironment != nullptr ? FromEnvironment : BRELVANTO_COMPANION;
}

TCompanionRun RunCompanion(const std::vector<std::string>& Args, const TCompanionOptions& Options) {
    std::vector<std::string> Argv{CompanionPath()};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    return RunProgram(std::move(Argv), Options);
}

TCompanionRun RunProgram(std::vector<std::string> Strings, const TCompanionOptions& Options) {
    TCompanionRun Run;
    // These pointers borrow the buffers of Strings, which must stay unchanged until execvp.
    std::vector<char*> Argv;
    for (std::string& S : Strings) {
        Argv.push_back(S.data());
    }
    Argv.push_back(nullptr);

    int OutPipe[2] = {-1, -1};
    int ErrPipe[2];
    if (pipe2(ErrPipe, O_CLOEXEC) != 0) {
        return Run;
    }
    int StdoutFd = -1;
    if (Options.StdoutFile) {
        StdoutFd = open(Options.StdoutFile->c_str(), O_WRONLY | O_CLOEXEC);
    } else if (pipe2(OutPipe, O_CLOEXEC) == 0) {
        StdoutFd = OutPipe[1];
    }
    if (StdoutFd < 0) {
        return Run;
    }
    int StdinFd = -1;
    if (Options.StdinFile) {
        StdinFd = open(Options.StdinFile->c_str(), O_RDONLY | O_CLOEXEC);
        if (StdinFd < 0) {
            for (const int Fd : {StdoutFd, OutPipe[0], ErrPipe[0], ErrPipe[1]}) {
                if (Fd >= 0) {
                    close(Fd);
                }
            }
            return Run;
        }
    }

    const pid_t Child = fork();
    if (Child == 0) {
        if (Options.Umask) {
            umask(*Options.Umask);
        }
        if (StdinFd >= 0) {
            dup2(StdinFd, STDIN_FILENO);
        }
        dup2(StdoutFd, STDOUT_FILENO);
        dup2(ErrPipe[1], STDERR_FILENO);
        for (const std::string& Variable : Options.Environment) {
            putenv(const_cast<char*>(Variable.c_str()));
        }
        // Groups and group ID go first, since setuid gives up the right to change them.
        if (Options.User && (setgroups(0, nullptr) != 0 || setgid(*Options.User) != 0 ||
                             setuid(*Options.User) != 0)) {
            const char Message[] = "cannot change to the test's user\n";
            (void)!write(STDERR_FILENO, Message, sizeof Message - 1);
            _exit(126);
        }
        execvp(Argv[0], Argv.data());
        // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    // Our copies of the write ends must go before Drain, which would otherwise never see the end
    // of the pipes.
    close(StdoutFd);
    close(ErrPipe[1]);
    if (StdinFd >= 0) {
        close(StdinFd);
    }
    if (Child < 0) {
        if (OutPipe[0] >= 0) {
            close(OutPipe[0]);
        }
        close(ErrPipe[0]);
        return Run;
    }
    // Waiting first could hang: a child blocked on a full pipe never ends.
    Drain(OutPipe[0], ErrPipe[0], Run.Out, Run.Err);

    int Status = 0;
    while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by signal 9 gives 128 + 9 = 137.
    Run.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    return Run;
}

std::string ScriptBytes(const TBuildSettings& Settings) {
    return JoinScriptLines(BuildMailScript(Settings));
}

std::string SnippetText(const TBuildSettings& Settings, const std::string& FileName) {
    return JoinLines(BuildFormSnippet(Settings, FileName), "\n");
}

} // namespace brelvanto::test
