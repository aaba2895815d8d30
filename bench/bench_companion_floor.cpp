// The floor for a whole run of brelvanto-build: a process that only writes bytes a run has
// already produced, the script to its file and the snippet to standard output.
//
//   bench_companion_floor [--durable] SCRIPT_BYTES SNIPPET_BYTES SCRIPT [ARG...]
//
// SCRIPT_BYTES and SNIPPET_BYTES hold the bytes; SCRIPT is written over. Further arguments are
// ignored: they let the floor receive the same command line as the run it stands beside. Only
// "--recipients FILE" among them is acted on: FILE is read whole, as a run must read it.
// With --durable the script is written the way brelvanto-build must write it, whole or not at
// all: a new file beside it, flushed to disk, renamed over it, the folder flushed too.

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ReadAll(const char* Path) {
    std::string Bytes;
    const int Fd = open(Path, O_RDONLY | O_CLOEXEC);
    struct stat Info {};
    if (Fd < 0 || fstat(Fd, &Info) != 0) {
        std::perror(Path);
        std::exit(2);
    }
    Bytes.resize(static_cast<size_t>(Info.st_size));
    size_t Done = 0;
    while (Done < Bytes.size()) {
        const ssize_t Got = read(Fd, Bytes.data() + Done, Bytes.size() - Done);
        if (Got <= 0) {
            std::perror(Path);
            std::exit(2);
        }
        Done += static_cast<size_t>(Got);
    }
    close(Fd);
    return Bytes;
}

void WriteAll(int Fd, const std::string& Bytes, const char* What) {
    size_t Done = 0;
    while (Done < Bytes.size()) {
        const ssize_t Put = write(Fd, Bytes.data() + Done, Bytes.size() - Done);
        if (Put <= 0) {
            std::perror(What);
            std::exit(1);
        }
        Done += static_cast<size_t>(Put);
    }
}

} // namespace

int main(int Argc, char** Argv) {
    const bool Durable = Argc > 1 && std::string(Argv[1]) == "--durable";
    if (Durable) {
        --Argc;
        ++Argv;
    }
    if (Argc < 4) {
        std::fputs("usage: bench_companion_floor [--durable] SCRIPT_BYTES SNIPPET_BYTES SCRIPT "
                   "[ARG...]\n",
                   stderr);
        return 2;
    }
    const std::string Script = ReadAll(Argv[1]);
    const std::string Snippet = ReadAll(Argv[2]);
    const std::string Path = Argv[3];
    for (int I = 4; I + 1 < Argc; ++I) {
        if (std::string(Argv[I]) == "--recipients") {
            ReadAll(Argv[I + 1]);
        }
    }
    if (Durable) {
        const std::string Temporary = Path + ".new";
        const int Fd = open(Temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (Fd < 0) {
            std::perror(Temporary.c_str());
            return 1;
        }
        WriteAll(Fd, Script, Temporary.c_str());
        if (fsync(Fd) != 0 || close(Fd) != 0 || rename(Temporary.c_str(), Path.c_str()) != 0) {
            std::perror(Path.c_str());
            return 1;
        }
        const auto Slash = Path.find_last_of('/');
        const std::string Folder = Slash == std::string::npos ? "." : Path.substr(0, Slash + 1);
        const int FolderFd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (FolderFd >= 0) {
            fsync(FolderFd);
            close(FolderFd);
        }
    } else {
        const int Fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (Fd < 0) {
            std::perror(Path.c_str());
            return 1;
        }
        WriteAll(Fd, Script, Path.c_str());
        close(Fd);
    }
    WriteAll(STDOUT_FILENO, Snippet, "standard output");
    return 0;
}
