// Starts PROGRAM with the given arguments followed by one argument per line of ARGUMENT_FILE.
//
//   bench_exec_args ARGUMENT_FILE PROGRAM [ARG...]
//
// hyperfine takes each command as one string, and the kernel refuses a single string of more
// than 128 KiB, which a command line with 5,000 recipients exceeds. Both brelvanto-build and
// its floor are started through this, so both pay for it alike.

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

int main(int Argc, char** Argv) {
    if (Argc < 3) {
        std::fputs("usage: bench_exec_args ARGUMENT_FILE PROGRAM [ARG...]\n", stderr);
        return 2;
    }
    std::ifstream File(Argv[1]);
    if (!File) {
        std::perror(Argv[1]);
        return 2;
    }
    std::vector<std::string> FromFile;
    for (std::string Line; std::getline(File, Line);) {
        FromFile.push_back(Line);
    }
    std::vector<char*> Arguments(Argv + 2, Argv + Argc);
    for (std::string& Argument : FromFile) {
        Arguments.push_back(Argument.data());
    }
    Arguments.push_back(nullptr);
    execv(Argv[2], Arguments.data());
    std::perror(Argv[2]);
    return 127;
}
